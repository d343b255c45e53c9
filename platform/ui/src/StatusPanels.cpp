/*
 * Keeps status bar labels as panels numbered from 1, each looked up through the one range check in
 * panel().
 */
#include "ui/StatusPanels.h"

#include "com/ComError.h"

namespace ui {

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) {}

int StatusPanels::addPanel(const QString& text, const QString& toolTip) {
  auto* label = new QLabel(text, this);
  label->setToolTip(toolTip);
  addPermanentWidget(label, 1);
  panels_.push_back(label);
  // The new count is also the new panel's index.
  return panelCount();
}

QString StatusPanels::panelText(int index) const { return panel(index)->text(); }

void StatusPanels::setPanelText(int index, const QString& text) { panel(index)->setText(text); }

QString StatusPanels::panelToolTip(int index) const { return panel(index)->toolTip(); }

QLabel* StatusPanels::panel(int index) const {
  // With two panels, 0 and 3 throw, while 2 reads panels_[1].
  if (index < 1 || index > panelCount()) throw com::vbError(35600, "StatusBar", "Index out of bounds");
  return panels_[index - 1];
}

}  // namespace ui
