/*
 * Turns left-button drags on the box into new bounds in its parent. A press stores the edges under
 * the mouse, the global mouse point and the rectangle, and each later position is worked out from
 * those. With no edge, a rubber band follows the mouse and the box moves on release; from an edge,
 * the box is resized at once. Both ways end in SetBounds, which offers the proposal to the hook,
 * applies the result and then reports what changed.
 */
#include "PeakWindow.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>

#include "spectrelcore/ConsistencyCheck.h"
#include "ui/SlotGuard.h"

namespace spectrel::fitwindow {
namespace {

enum Edge { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

Qt::CursorShape cursorFor(int edges) {
  if (edges == (kLeft | kTop) || edges == (kRight | kBottom)) return Qt::SizeFDiagCursor;
  if (edges == (kRight | kTop) || edges == (kLeft | kBottom)) return Qt::SizeBDiagCursor;
  if (edges & (kLeft | kRight)) return Qt::SizeHorCursor;
  if (edges & (kTop | kBottom)) return Qt::SizeVerCursor;
  return Qt::DragMoveCursor;
}

}  // namespace

PeakWindow::PeakWindow(QWidget* parent) : QWidget(parent), dragFrame_(new QRubberBand(QRubberBand::Rectangle, parent)) {
  SPECTREL_CHECK(parent != nullptr);
  setObjectName("PeakWindow");
  setMouseTracking(true);
  setCursor(Qt::DragMoveCursor);
}

int PeakWindow::EdgesAt(QPoint point) const {
  int edges = 0;
  if (point.x() < kFrame) edges |= kLeft;
  if (point.x() >= width() - kFrame) edges |= kRight;
  if (point.y() < kFrame) edges |= kTop;
  if (point.y() >= height() - kFrame) edges |= kBottom;
  return edges;
}

QRect PeakWindow::Limited(QRect bounds) const {
  const QSize most = parentWidget()->size();
  // The inner std::max keeps the upper limit from falling below kLeast in a tiny parent, since
  // std::clamp needs ordered limits.
  bounds.setWidth(std::clamp(bounds.width(), kLeast, std::max(kLeast, most.width())));
  bounds.setHeight(std::clamp(bounds.height(), kLeast, std::max(kLeast, most.height())));
  return bounds;
}

void PeakWindow::SetBounds(QRect bounds) {
  if (OnWindowPosChanging) OnWindowPosChanging(*this, bounds);
  const QRect before = geometry();
  setGeometry(bounds);
  parentWidget()->update(before.united(bounds));
  // The comparison uses the bounds as the hook left them, so a proposal it puts back to the old
  // place reports nothing.
  if (bounds.topLeft() != before.topLeft() && OnMove) OnMove(*this);
  if (bounds.size() != before.size() && OnResize) OnResize(*this);
}

void PeakWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().windowText().color());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(palette().mid().color());
  painter.drawRect(rect().adjusted(kFrame - 1, kFrame - 1, -kFrame, -kFrame));
}

void PeakWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || dragging_) return;
  dragging_ = true;
  edges_ = EdgesAt(event->position().toPoint());
  // Global coordinates are needed because sizing from the left or top shifts the box's own origin
  // during the drag.
  startMouse_ = event->globalPosition().toPoint();
  startRect_ = currentRect_ = geometry();
  if (edges_ == 0) {
    dragFrame_->setGeometry(currentRect_);
    dragFrame_->show();
    dragFrame_->raise();
  }
}

void PeakWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return setCursor(cursorFor(EdgesAt(event->position().toPoint())));
  const QPoint shift = event->globalPosition().toPoint() - startMouse_;
  if (edges_ == 0) {
    currentRect_ = startRect_.translated(shift);
    dragFrame_->setGeometry(currentRect_);
    return;
  }
  QRect sized = startRect_;
  // Stopping the left edge at right - 9 leaves a width of 10, which is kLeast. Otherwise Limited
  // would restore the width by pushing the right edge along.
  if (edges_ & kLeft) sized.setLeft(std::min(sized.left() + shift.x(), sized.right() - 2 * kFrame - 1));
  if (edges_ & kRight) sized.setRight(sized.right() + shift.x());
  if (edges_ & kTop) sized.setTop(std::min(sized.top() + shift.y(), sized.bottom() - 2 * kFrame - 1));
  if (edges_ & kBottom) sized.setBottom(sized.bottom() + shift.y());
  ui::runGuarded([&] { SetBounds(Limited(sized)); });
}

void PeakWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  // Sizing was already applied during the moves; a moved box is still at its old place.
  if (edges_ != 0) return;
  dragFrame_->hide();
  ui::runGuarded([&] { SetBounds(currentRect_); });
}

void PeakWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (PopupMenu) ui::runGuarded([&] { PopupMenu(*this, event->globalPos()); });
}

}  // namespace spectrel::fitwindow
