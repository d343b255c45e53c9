/*
 * Puts a watched widget's key events to the handlers before the widget sees them, key down first,
 * then key press for printable text, and returns true to stop an event.
 */
#include "grid/KeyRouter.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "ui/KeyPreview.h"

namespace ui::grid {

KeyRouter::KeyRouter(KeyHandler keyDown, CharHandler keyPress, KeyHandler keyUp, QObject* parent)
    : QObject(parent), keyDown_(std::move(keyDown)), keyPress_(std::move(keyPress)), keyUp_(std::move(keyUp)) {}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
  if (forwarding_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  int code = virtualKeyCode(key->key());
  int shift = shiftMask(key->modifiers());
  if (event->type() == QEvent::KeyRelease) return code != 0 && keyUp_(code, shift) == 0;
  if (code != 0 && keyDown_(code, shift) == 0) return true;
  QString text = key->text();
  if (text.isEmpty() || !text[0].isPrint()) return false;
  int typed = text[0].unicode();
  int kept = keyPress_(typed);
  if (kept == typed) return false;
  if (kept != 0) {
    QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString(QChar(kept)));
    // The event sent below passes through this filter again; the flag lets it by, since otherwise
    // an 'a' changed to 'A' would be put to the handlers a second time.
    forwarding_ = true;
    QCoreApplication::sendEvent(watched, &changed);
    forwarding_ = false;
  }
  return true;
}

}  // namespace ui::grid
