#pragma once
// A round lamp filled with one colour.
#include <QColor>
#include <QWidget>

namespace helmrig {

class Shape : public QWidget {
 public:
  Shape(const char* name, QWidget* parent);

  QColor brush() const { return brush_; }
  void setBrush(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_ = Qt::green;
};

}  // namespace helmrig
