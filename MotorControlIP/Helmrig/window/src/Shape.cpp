/*
 * Draws a round lamp of 20 x 20 pixels in a colour set from outside, asking for a repaint only
 * when that colour changes.
 */
#include "helmrigwindow/Shape.h"

#include <QPainter>

namespace helmrig {

Shape::Shape(const char* name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  setFixedSize(20, 20);
}

void Shape::setBrush(const QColor& colour) {
  if (colour == brush_) return;
  brush_ = colour;
  update();
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::black);
  painter.setBrush(brush_);
  // Drawn one pixel in, to keep the outline inside the widget.
  painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

}  // namespace helmrig
