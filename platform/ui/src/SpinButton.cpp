/*
 * Stacks two arrow buttons that step a bounded integer, with setValue as the one gate that clamps
 * and reports it.
 */
#include "ui/SpinButton.h"

#include <QVBoxLayout>
#include <algorithm>

namespace ui {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(up_);
  layout->addWidget(down_);
  connect(up_, &QToolButton::clicked, this, [this] {
    setValue(value_ + 1);
    // Sent even at the limit, where setValue finds nothing to change and change stays silent.
    emit spinUp();
  });
  connect(down_, &QToolButton::clicked, this, [this] {
    setValue(value_ - 1);
    emit spinDown();
  });
}

void SpinButton::setValue(int value) {
  // std::clamp needs ordered bounds: with min 5 and max 3 the upper bound becomes 5.
  value = std::clamp(value, min_, std::max(min_, max_));
  if (value == value_) return;
  value_ = value;
  emit change();
}

void SpinButton::setMin(int value) {
  min_ = value;
  setValue(value_);
}

void SpinButton::setMax(int value) {
  max_ = value;
  setValue(value_);
}

}  // namespace ui
