#pragma once
// The controls of the motion windows, named and placed in pixels.
#include <QPushButton>
#include <QRect>

namespace vornmotion::controls {

template <class Control>
Control* placed(Control* control, QWidget* parent, const char* name, QRect place, const char* tip = nullptr) {
  control->setParent(parent);
  control->setObjectName(name);
  control->setGeometry(place);
  if (tip) control->setToolTip(tip);
  return control;
}

inline QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect place,
                           const char* tip = nullptr) {
  return placed(new QPushButton(caption), parent, name, place, tip);
}

}  // namespace vornmotion::controls
