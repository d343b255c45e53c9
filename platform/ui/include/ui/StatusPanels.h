#pragma once
// A status bar of panels reached by index from 1, each showing a text.
#include <QLabel>
#include <QStatusBar>
#include <vector>

namespace ui {

class StatusPanels : public QStatusBar {
  Q_OBJECT
 public:
  explicit StatusPanels(QWidget* parent = nullptr);

  // Adds a panel after the last one and answers its index.
  int addPanel(const QString& text = {}, const QString& toolTip = {});
  int panelCount() const { return static_cast<int>(panels_.size()); }
  // An index outside 1 to panelCount() is error 35600.
  QString panelText(int index) const;
  void setPanelText(int index, const QString& text);
  QString panelToolTip(int index) const;

 private:
  QLabel* panel(int index) const;

  std::vector<QLabel*> panels_;
};

}  // namespace ui
