#include "DemoPicture.h"

#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "frmPlotwise.h"
#include "ui/SlotGuard.h"

namespace analysis {
namespace {

using com::getProperty;
using com::Variant;

QTreeWidgetItem* demoAnalysis(QTreeWidget& tree) {
  tree.expandAll();
  for (auto* unit : tree.findItems("Experiment: C O survey", Qt::MatchExactly | Qt::MatchRecursive))
    for (int i = 0; i < unit->childCount(); ++i)
      if (unit->child(i)->text(0) == "DR1") return unit->child(i);
  return tree.topLevelItemCount() ? tree.topLevelItem(0) : nullptr;
}

void load(frmPlotwise& window) {
  auto* tree = window.findChild<QTreeWidget*>();
  QTreeWidgetItem* item = tree ? demoAnalysis(*tree) : nullptr;
  if (!item) return;
  tree->setCurrentItem(item);
  emit tree->itemClicked(item, 0);
  for (auto* button : window.findChildren<QPushButton*>())
    if (button->text() == "&Load Data") button->click();
}

void showCarbon(frmPlotwise& window) {
  IDispatch* doc = getProperty(window.ViewCtl1(), "cdoc").pdispVal;
  if (!doc) return;
  IDispatch* datasets = getProperty(doc, "Datasets").pdispVal;
  Variant carbon;
  for (LONG i = 1; i <= getProperty(datasets, "Count").toLong(); ++i) {
    Variant spectrum = com::callMethod(datasets, "Item", {Variant(i)});
    const bool isCarbon = getProperty(spectrum.pdispVal, "Name").toString() == "C 1s";
    com::putProperty(spectrum.pdispVal, "Visible", Variant(isCarbon));
    if (isCarbon) carbon = spectrum;
  }
  if (!carbon.pdispVal) return;
  com::callMethod(window.ViewCtl1(), "HookupSpec");
  com::invokeByName(window.ViewCtl1(), "CSpectrum", DISPATCH_PROPERTYPUTREF, {carbon});
  // The composition table on its sheet of fitted peaks.
  for (auto* tabs : window.findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == "Peaks") tabs->setCurrentIndex(i);
}

}  // namespace

void SaveDemoPicture(frmPlotwise& window, const QString& file) {
  QTimer::singleShot(800, &window, ui::guarded([&window] {
                       load(window);
                       showCarbon(window);
                     }));
  QTimer::singleShot(2000, &window, ui::guarded([&window, file] {
                       window.grab().save(file);
                       window.close();
                     }));
}

}  // namespace analysis
