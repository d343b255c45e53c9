#pragma once
// Pages stacked in one place, one shown at a time; with their tabs hidden only code
// chooses the page.
#include <QTabBar>
#include <QTabWidget>

namespace ui {

class PageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit PageControl(QWidget* parent = nullptr);

  bool tabsVisible() const { return !tabBar()->isHidden(); }
  void setTabsVisible(bool visible) { tabBar()->setHidden(!visible); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
