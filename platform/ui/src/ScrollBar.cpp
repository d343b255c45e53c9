/*
 * Turns the slider's signals into scroll while the user drags and change once the value settles.
 */
#include "ui/ScrollBar.h"

namespace ui {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  connect(this, &QScrollBar::valueChanged, this, &ScrollBar::onValueChanged);
  connect(this, &QScrollBar::sliderMoved, this, &ScrollBar::scroll);
  connect(this, &QScrollBar::sliderPressed, this, [this] { pressedValue_ = value(); });
  connect(this, &QScrollBar::sliderReleased, this, &ScrollBar::onReleased);
}

void ScrollBar::onValueChanged() {
  if (!isSliderDown()) emit change();
}

void ScrollBar::onReleased() {
  // Dragging from 10 to 40 and back to 10 before release sends no change.
  if (value() != pressedValue_) emit change();
}

}  // namespace ui
