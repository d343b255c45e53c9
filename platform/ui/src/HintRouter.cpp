/*
 * Watches the whole application for the widget under the pointer and passes its hint, the tool tip
 * or else the status tip, to one handler. Events are only observed, so the filter returns false
 * throughout.
 */
#include "ui/HintRouter.h"

#include <QApplication>
#include <QEvent>
#include <utility>

namespace ui {
namespace {

QString hintOf(const QWidget* widget) {
  if (!widget) return {};
  return widget->toolTip().isEmpty() ? widget->statusTip() : widget->toolTip();
}

}  // namespace

HintRouter::HintRouter() { qApp->installEventFilter(this); }

HintRouter::~HintRouter() { qApp->removeEventFilter(this); }

// Returns the former handler, so that a caller can put it back.
HintRouter::Handler HintRouter::setHandler(Handler handler) { return std::exchange(handler_, std::move(handler)); }

bool HintRouter::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  switch (event->type()) {
    case QEvent::Enter: route(widget); break;
    case QEvent::Leave:
      // Qt sends the parent no Enter when the pointer moves back from a child, so the parent's
      // hint is restored here.
      if (widget == hovered_) route(widget->parentWidget());
      break;
    case QEvent::ToolTipChange:
      if (widget == hovered_) route(widget);
      break;
    default: break;
  }
  return false;
}

void HintRouter::route(QWidget* widget) {
  hovered_ = widget;
  hint_ = hintOf(widget);
  if (handler_) handler_(hint_);
}

}  // namespace ui
