#pragma once
// A scroll bar with Value, Min, Max, SmallChange and LargeChange. Scroll fires while a
// person drags the box; Change fires once the value has changed, from code at once and
// from a drag when the box is let go.
#include <QScrollBar>

namespace ui {

class ScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  int value() const { return QScrollBar::value(); }
  void setValue(int value) { QScrollBar::setValue(value); }
  int min() const { return minimum(); }
  void setMin(int value) { setMinimum(value); }
  int max() const { return maximum(); }
  void setMax(int value) { setMaximum(value); }
  int smallChange() const { return singleStep(); }
  void setSmallChange(int value) { setSingleStep(value); }
  int largeChange() const { return pageStep(); }
  void setLargeChange(int value) { setPageStep(value); }

 signals:
  void change();
  void scroll();

 private:
  void onValueChanged();
  void onReleased();

  int pressedValue_ = 0;
};

}  // namespace ui
