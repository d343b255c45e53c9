/*
 * Paints the chart from two cached pixmaps and hands Qt's mouse and key events to it. The
 * constructor gives the chart three callbacks: a plain repaint goes straight to update(), an
 * animation frame to repaint(), and a change to repaintChanges(), which may hold it back with a
 * timer. paintEvent() draws the layers again only when they are out of date or the wrong size.
 * drawLayers() times itself and sets layersDueAt_, which repaintChanges() reads for the next
 * change.
 */
#include "chart/ChartWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "chart/QtCanvas.h"
#include "kernel/Clock.h"
#include "ui/Timer.h"

namespace chart {

namespace {

// The control's cursor numbers.
Qt::CursorShape cursorShape(int number) {
  switch (number) {
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -7: return Qt::SizeVerCursor;
    case -9: return Qt::SizeHorCursor;
    case -11: return Qt::WaitCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

PointF at(QMouseEvent* event) { return {event->position().x(), event->position().y()}; }

}  // namespace

int buttonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return 0;
  }
}

int shiftNumber(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? ssShift : 0) | (modifiers & Qt::ControlModifier ? ssCtrl : 0) |
         (modifiers & Qt::AltModifier ? ssAlt : 0);
}

ChartWidget::ChartWidget(QWidget* parent) : ChartWidget(std::make_shared<Chart>(), parent) {}

ChartWidget::ChartWidget(std::shared_ptr<Chart> chart, QWidget* parent) : QWidget(parent), chart_(std::move(chart)) {
  // Without tracking Qt sends moves only while a button is held, and a tracker would stand still.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  chart_->setRepaintRequest([this] { update(); });
  chart_->setChangeRepaintRequest([this] { repaintChanges(); });
  // repaint() paints before it returns; update() waits for the event loop and merges with others.
  chart_->setAnimationFrame([this] { repaint(); });
}

ChartWidget::~ChartWidget() {
  // The chart is shared and may outlive the widget, while the callbacks hold `this`.
  chart_->setRepaintRequest({});
  chart_->setChangeRepaintRequest({});
  chart_->setAnimationFrame({});
}

void ChartWidget::paintEvent(QPaintEvent*) {
  Chart::DrawScope scope(*chart_);
  setCursor(cursorShape(chart_->interaction->cursor));
  const qreal ratio = devicePixelRatioF();
  const bool current = chart_->layersCurrent();
  if (!current || below_.size() != size() * ratio) drawLayers(ratio);
  QPainter painter(this);
  painter.drawPixmap(0, 0, below_);
  QtCanvas canvas(painter);
  if (chart_->liveSeries()) {
    chart_->drawLive(canvas);
    painter.drawPixmap(0, 0, above_);
  }
  chart_->drawOverlay(canvas);
}

void ChartWidget::repaintChanges() {
  const std::uint64_t now = kernel::clock().now();
  // With valid layers a paint costs only the live series and the overlay, so it need not wait.
  if (chart_->layerValid() || now >= layersDueAt_) {
    update();
    return;
  }
  if (!pacer_) {
    pacer_ = std::make_unique<ui::Timer>();
    // A drawing since the timer was set may have put the time off again.
    pacer_->onTimer = [this] {
      // Zero marks the timer as idle, so repaintChanges() can set it again if the time has moved
      // on.
      pacer_->setInterval(0);
      repaintChanges();
    };
  }
  // A running timer is left alone, or a steady stream of changes would put it off for ever. `now`
  // is below layersDueAt_ here, so the difference is at least 1 and cannot wrap.
  if (pacer_->interval() == 0) pacer_->setInterval(static_cast<unsigned>(layersDueAt_ - now));
}

void ChartWidget::drawLayers(qreal ratio) {
  const std::uint64_t start = kernel::clock().now();
  // Layers of the widget's size are cleared and drawn again in place.
  if (below_.size() != size() * ratio || below_.devicePixelRatio() != ratio) {
    below_ = QPixmap(size() * ratio);
    below_.setDevicePixelRatio(ratio);
    above_ = QPixmap(size() * ratio);
    above_.setDevicePixelRatio(ratio);
  }
  below_.fill(Qt::transparent);
  above_.fill(Qt::transparent);
  QPainter belowPainter(&below_);
  QPainter abovePainter(&above_);
  QtCanvas below(belowPainter);
  QtCanvas above(abovePainter);
  chart_->drawLayers(below, above, RectF{0, 0, static_cast<double>(width()), static_cast<double>(height())});
  ++layerDraws_;
  const std::uint64_t end = kernel::clock().now();
  // A drawing from 1000 to 1040 makes the next one due at 1080; a change at 1050 then waits 30.
  layersDueAt_ = end + (end - start);
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  chart_->modified();
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  chart_->mouseDown(buttonNumber(event->button()), shiftNumber(event->modifiers()), at(event));
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) { chart_->mouseMove(shiftNumber(event->modifiers()), at(event)); }

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  chart_->mouseUp(buttonNumber(event->button()), shiftNumber(event->modifiers()), at(event));
}

void ChartWidget::keyPressEvent(QKeyEvent* event) {
  constexpr double kZoomStep = 2;
  const RectF& frame = chart_->chartRect();
  PointF from = chart_->mousePosition();
  // Outside the frame the first arrow starts from the middle, so the pointer enters the plot at
  // once.
  if (!frame.contains(from)) from = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
  auto moveBy = [&](double dx, double dy) {
    chart_->mouseMove(shiftNumber(event->modifiers()), {from.x + dx, from.y + dy});
  };
  switch (event->key()) {
    case Qt::Key_Left: return moveBy(-1, 0);
    case Qt::Key_Right: return moveBy(1, 0);
    case Qt::Key_Up: return moveBy(0, -1);
    case Qt::Key_Down: return moveBy(0, 1);
    case Qt::Key_Plus:
    // The equals key counts as plus, since many keyboards need Shift for the plus sign.
    case Qt::Key_Equal: return chart_->zoomBy(kZoomStep);
    case Qt::Key_Minus: return chart_->zoomBy(1 / kZoomStep);
    case Qt::Key_Escape: return chart_->undoZoom();
    default: QWidget::keyPressEvent(event);
  }
}

}  // namespace chart
