#pragma once
// What a person could not read on a window: a label, button, option or group box showing less
// than its text (its text's width in its font against the room it has, less what its container
// cuts off), a tab or column heading cut, and a window lying partly outside a 1280 x 800 screen.
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

namespace ui::testing {

// One line per cut text: the control's class, name and whole text.
std::vector<std::string> cutTexts(const QWidget& window);
// Empty when the window lies wholly on the screen, else where it lies.
std::string offScreen(const QWidget& window, const QRect& screen = {0, 0, 1280, 800});

}  // namespace ui::testing
