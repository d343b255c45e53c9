#pragma once
// Every window of the program, as it is shown, gets its controls fitted to their texts
// (ui/TextFit.h) and is moved wholly onto its screen. Set up with the application.
#include <QWidget>

namespace ui {

// Moves a window that lies partly off its screen's free area onto it, where it fits there.
void keepOnScreen(QWidget& window);
// Moves a window beside what `shown` takes on the screen (right of it, else left, above or below)
// where it fits wholly on the screen there; else over the middle of it, on the screen.
void placeBeside(QWidget& window, const QWidget& shown);

}  // namespace ui
