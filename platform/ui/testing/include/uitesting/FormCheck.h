#pragma once
// What a person could not read on a window: a label, button, option or group box showing less
// than its text (its text's width in its font against the room it has, less what its container
// cuts off) or covered by a neighbour, a tab or column heading cut, and a window lying partly
// outside a 1280 x 800 screen.
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/FormList.h"

class QTimer;

namespace ui::testing {

// One line per cut text inside `window` (a window or a part of one) as it shows now: the
// control's class, name and whole text, and why it is cut.
std::vector<std::string> cutTexts(const QWidget& window);
// Empty when the window lies wholly on the screen, else where it lies.
std::string offScreen(const QWidget& window, const QRect& screen = {0, 0, 1280, 800});
// A place on the screen and what shows there.
struct ShownPlace {
  std::string name;
  QRect rect;
};
// Empty when the form named `form` is shown wholly on the screen with its top-left corner in
// `host` and clear of each of `served` (screen coordinates), else what is wrong.
std::string misplaced(const std::string& form, const QRect& host, const std::vector<ShownPlace>& served);
// The cut texts of the shown window with each page of its tab widgets shown in turn, and where
// it lies off the screen; each page is left as it was found.
std::vector<std::string> unreadable(QWidget& window);
// Every form of the list made, shown and checked as unreadable() does, each line after the
// form's name; a form that cannot be made tells why.
std::vector<std::string> unreadableForms(const ui::FormList& forms);
// The names of the list's forms.
std::vector<std::string> names(const ui::FormList& forms);

// While it lives, each message box that opens is checked as unreadable() does and then answered
// with its default button.
class BoxCheck {
 public:
  BoxCheck();
  ~BoxCheck();
  BoxCheck(const BoxCheck&) = delete;
  BoxCheck& operator=(const BoxCheck&) = delete;

  // The texts of the boxes seen, in order.
  const std::vector<std::string>& boxes() const { return boxes_; }
  // What was unreadable on them, each line after its box's text.
  const std::vector<std::string>& found() const { return found_; }

 private:
  void look();

  QTimer* timer_;
  std::vector<std::string> boxes_;
  std::vector<std::string> found_;
};

}  // namespace ui::testing
