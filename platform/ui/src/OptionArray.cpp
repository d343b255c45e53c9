/*
 * Numbers radio buttons and emits click for the one that becomes checked, also through setValue;
 * the toggle that unchecks the former button is dropped.
 */
#include "ui/OptionArray.h"

namespace ui {

OptionArray::OptionArray(QObject* parent) : QObject(parent) {
  connect(&group_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    if (checked) emit click(index);
  });
}

QRadioButton* OptionArray::add(int index, const QString& caption, QWidget* container) {
  auto* button = new QRadioButton(caption, container);
  group_.addButton(button, index);
  return button;
}

void OptionArray::setValue(int index) { option(index)->setChecked(true); }

}  // namespace ui
