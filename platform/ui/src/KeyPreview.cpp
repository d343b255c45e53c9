/*
 * Lets a form see key presses and releases before the control that has the focus. An
 * application-wide event filter picks the keys aimed at the form or its descendants, translates
 * them to virtual key codes and calls the handler. The handler swallows a key by setting its code
 * to 0.
 */
#include "ui/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>

namespace ui {

int virtualKeyCode(int qtKey) {
  // Qt's codes for digits and capital letters are their ASCII values, as virtual key codes are.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
  // F5, for example, gives 112 + 4 = 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

// Adds 1 for Shift, 2 for Ctrl and 4 for Alt, so Shift with Alt gives 5.
int shiftMask(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

KeyPreview::KeyPreview(QWidget& form, Handler keyDown, Handler keyUp)
    : QObject(&form), form_(form), keyDown_(std::move(keyDown)), keyUp_(std::move(keyUp)) {
  qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() { qApp->removeEventFilter(this); }

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  const bool down = event->type() == QEvent::KeyPress;
  if (!down && event->type() != QEvent::KeyRelease) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  // isNewKey stands last because it changes state: it must see only targets that belong to the
  // form.
  if (!target || (target != &form_ && !form_.isAncestorOf(target)) || !isNewKey(target, event)) return false;
  const Handler& handler = down ? keyDown_ : keyUp_;
  if (!handler) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  int keyCode = virtualKeyCode(key->key());
  int shift = shiftMask(key->modifiers());
  if (keyCode == 0) return false;
  handler(keyCode, shift);
  // Unmapped keys returned above, so 0 here can only come from the handler.
  return keyCode == 0;
}

// A key ignored by a control goes on to its parents: the form sees it once, at its first target.
bool KeyPreview::isNewKey(QWidget* target, const QEvent* event) {
  const bool passedOn =
      event == lastEvent_ && lastTarget_ && target != lastTarget_ && target->isAncestorOf(lastTarget_);
  lastEvent_ = event;
  // The first target is kept while the key climbs, so that a grandparent is still recognised as
  // its ancestor.
  if (!passedOn) lastTarget_ = target;
  return !passedOn;
}

}  // namespace ui
