#pragma once
// The controls of the recipe dialogs, named and placed in pixels.
#include <QLabel>
#include <QPushButton>

#include "ui/TextBox.h"

namespace vorndialogs::controls {

template <class Control>
Control* placed(Control* control, const char* name, QRect place) {
  control->setObjectName(name);
  control->setGeometry(place);
  return control;
}

inline QLabel* label(QWidget* parent, const char* name, const char* text, QRect place) {
  return placed(new QLabel(text, parent), name, place);
}
inline QPushButton* button(QWidget* parent, const char* name, const char* text, QRect place) {
  return placed(new QPushButton(text, parent), name, place);
}
inline ui::TextBox* textBox(QWidget* parent, const char* name, QRect place) {
  return placed(new ui::TextBox(parent), name, place);
}

}  // namespace vorndialogs::controls
