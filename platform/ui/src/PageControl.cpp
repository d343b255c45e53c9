/*
 * Keeps Ctrl+Tab and Ctrl+Shift+Tab from turning pages while the tabs are hidden; the ignored key
 * goes on to the parent.
 */
#include "ui/PageControl.h"

#include <QKeyEvent>

namespace ui {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {}

void PageControl::keyPressEvent(QKeyEvent* event) {
  bool turnsPage = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                   event->modifiers().testFlag(Qt::ControlModifier);
  if (turnsPage && !tabsVisible()) {
    event->ignore();
    return;
  }
  QTabWidget::keyPressEvent(event);
}

}  // namespace ui
