#pragma once
// A tab strip: selecting a tab, from code or by a person, asks the changing listeners
// first (any may refuse) and then fires Click at once.
#include <QTabBar>

namespace ui {

class TabStrip : public QTabBar {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent = nullptr);

  int selected() const { return currentIndex(); }
  // Fires Click even when the tab is already selected.
  void select(int index);

 signals:
  void changing(int from, int to, bool& allow);
  void click();

 private:
  void onCurrentChanged(int index);

  int shown_ = -1;
  bool reverting_ = false;
};

}  // namespace ui
