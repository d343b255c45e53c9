/*
 * Each maker creates a Qt widget under the given parent, which then owns and deletes it, and
 * passes it through one shared template for its name and place.
 */
#pragma once
// Controls of a form made in code, each named and placed in pixels.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "ui/TextBox.h"

namespace ui::controls {

// Returns the pointer in the control's own type, so the combo box maker can go on filling it
// without a cast.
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
inline TextBox* textBox(QWidget* parent, const char* name, QRect place) {
  return placed(new TextBox(parent), name, place);
}
inline QCheckBox* checkBox(QWidget* parent, const char* name, const char* text, QRect place) {
  return placed(new QCheckBox(text, parent), name, place);
}
// A list of fixed entries, none selected.
inline QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items, QRect place) {
  auto* box = placed(new QComboBox(parent), name, place);
  box->addItems(items);
  // Must come after the items: Qt selects entry 0 when an empty box gets its first items.
  box->setCurrentIndex(-1);
  return box;
}

}  // namespace ui::controls
