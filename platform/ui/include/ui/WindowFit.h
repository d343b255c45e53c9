#pragma once
// Every window of the program, as it is shown, gets its controls fitted to their texts
// (ui/TextFit.h) and is moved wholly onto its screen. Set up with the application.
#include <QWidget>

namespace ui {

// Moves a window that lies partly off its screen's free area onto it, where it fits there.
void keepOnScreen(QWidget& window);

}  // namespace ui
