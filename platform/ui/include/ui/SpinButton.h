#pragma once
// A spin control of two arrows over a whole-number value between Min and Max. A press on
// an arrow moves the value by one, kept within the bounds, and fires SpinUp or SpinDown;
// every change of the value, also from code, fires Change.
#include <QToolButton>
#include <QWidget>

namespace ui {

class SpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit SpinButton(QWidget* parent = nullptr);

  int value() const { return value_; }
  // Kept within Min and Max.
  void setValue(int value);
  int min() const { return min_; }
  void setMin(int value);
  int max() const { return max_; }
  void setMax(int value);

  QToolButton* upArrow() const { return up_; }
  QToolButton* downArrow() const { return down_; }

 signals:
  void spinUp();
  void spinDown();
  void change();

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace ui
