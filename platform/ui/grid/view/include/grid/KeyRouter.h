#pragma once
// Key notices for a view and its cell editors: key down and key up with the key code and
// shift state, key press with the character. A handler that sets the code or character to
// 0 swallows the key; a changed character is typed instead of the one pressed.
#include <QObject>
#include <functional>

namespace ui::grid {

class KeyRouter : public QObject {
  Q_OBJECT
 public:
  // Each takes the key code (character) and gives it back as its handler left it.
  using KeyHandler = std::function<int(int keyCode, int shift)>;
  using CharHandler = std::function<int(int keyAscii)>;

  KeyRouter(KeyHandler keyDown, CharHandler keyPress, KeyHandler keyUp, QObject* parent);

  // Routes the keys of `widget` (a view or an editor).
  void watch(QObject& widget) { widget.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeyHandler keyDown_;
  CharHandler keyPress_;
  KeyHandler keyUp_;
  bool forwarding_ = false;
};

}  // namespace ui::grid
