#pragma once
// What works a check box or button cell: a left-button release over it, or Space.
#include <QKeyEvent>
#include <QMouseEvent>

namespace ui::grid {

inline bool isCellPress(const QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease)
    return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
  return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Space;
}

}  // namespace ui::grid
