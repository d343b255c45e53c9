#pragma once
// Controls placed from design twips keep their whole texts in the fonts the machine has: a
// label, button, option or group box narrower than its text widens, the controls to its
// right move along by as much, and the container and window holding them grow to keep them.
#include <QString>
#include <QWidget>

namespace ui {

// The text as the control shows it (mnemonic marks taken out); empty for a control whose
// text is not measured here.
QString shownText(const QWidget& control);
// How many pixels the control lacks to show its whole text; 0 when it fits.
int textShortfall(const QWidget& control);
// Grows what lacks room in the window and moves its neighbours.
void fitToTexts(QWidget& window);

}  // namespace ui
