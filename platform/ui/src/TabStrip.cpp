/*
 * Lets a changing handler veto a tab switch, and reports accepted ones as click.
 */
#include "ui/TabStrip.h"

namespace ui {

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
  connect(this, &QTabBar::currentChanged, this, &TabStrip::onCurrentChanged);
}

void TabStrip::select(int index) {
  if (index == currentIndex()) {
    // QTabBar sends no currentChanged for the tab already current.
    emit click();
  } else {
    setCurrentIndex(index);
  }
}

void TabStrip::onCurrentChanged(int index) {
  // Putting the old tab back re-enters here through currentChanged.
  if (reverting_) return;
  bool allow = true;
  if (shown_ >= 0) emit changing(shown_, index, allow);
  if (!allow) {
    reverting_ = true;
    setCurrentIndex(shown_);
    reverting_ = false;
    return;
  }
  shown_ = index;
  emit click();
}

}  // namespace ui
