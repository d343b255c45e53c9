/*
 * Drives the main window through its own tree, buttons and viewer to produce the demonstration
 * pictures and PDFs. The Save functions return at once, having queued two timed steps on the event
 * loop: at 800 ms the demo analysis is loaded and its C 1s spectrum made current, at 2000 ms the
 * output is written and the window closed. The second step works on whatever the first left in the
 * viewer and the composition table, so the delays must keep that order.
 */
#include "DemoPicture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "PrintTool.h"
#include "frmPlotwise.h"
#include "frmQPrntdlg.h"
#include "frmQprint.h"
#include "fs/MachineRoot.h"
#include "ui/Forms.h"
#include "ui/PrintService.h"
#include "ui/SlotGuard.h"

namespace analysis {
namespace {

using com::getProperty;
using com::Variant;

// Looks for the unit's exact text at any depth of the tree and takes its child "DR1". Without a
// match the first top-level item stands in, and an empty tree gives null, on which load() does
// nothing.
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
  // Selecting an item from code does not raise itemClicked, so the signal is emitted by hand to
  // run the handlers a mouse click would run.
  emit tree->itemClicked(item, 0);
  // A button's text keeps the ampersand of its shortcut, so it belongs in the comparison.
  for (auto* button : window.findChildren<QPushButton*>())
    if (button->text() == "&Load Data") button->click();
}

void showCarbon(frmPlotwise& window) {
  IDispatch* doc = getProperty(window.ViewCtl1(), "cdoc").pdispVal;
  if (!doc) return;
  IDispatch* datasets = getProperty(doc, "Datasets").pdispVal;
  Variant carbon;
  // The collection counts from 1. Every spectrum but C 1s is hidden on the way, and if several
  // carry that name the last one becomes current.
  for (LONG i = 1; i <= getProperty(datasets, "Count").toLong(); ++i) {
    Variant spectrum = com::callMethod(datasets, "Item", {Variant(i)});
    const bool isCarbon = getProperty(spectrum.pdispVal, "Name").toString() == "C 1s";
    com::putProperty(spectrum.pdispVal, "Visible", Variant(isCarbon));
    if (isCarbon) carbon = spectrum;
  }
  if (!carbon.pdispVal) return;
  com::callMethod(window.ViewCtl1(), "HookupSpec");
  // The spectrum is an object, so it is assigned by reference, like Set in Visual Basic.
  com::invokeByName(window.ViewCtl1(), "CSpectrum", DISPATCH_PROPERTYPUTREF, {carbon});
  // The composition table on its sheet of fitted peaks.
  for (auto* tabs : window.findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == "Peaks") tabs->setCurrentIndex(i);
}

// The designer open on the demo's page: its picture, the page printed without dialog, closed.
void printDesignedPage(const QString& folder) {
  // The designer is found among the open windows by its object name, since no pointer to it is at
  // hand here. The picture is taken before reject() closes it.
  for (QWidget* shown : QApplication::topLevelWidgets()) {
    auto* designer = qobject_cast<QDialog*>(shown);
    if (!designer || designer->objectName() != "Form1" || !designer->isVisible()) continue;
    designer->grab().save(folder + "/layoutor.png");
    if (auto* print = designer->findChild<QAction*>("PrintSheet")) print->trigger();
    designer->reject();
  }
}

}  // namespace

void LoadDemoAnalysis(frmPlotwise& window) {
  load(window);
  showCarbon(window);
}

void SaveDemoPicture(frmPlotwise& window, const QString& file) {
  QTimer::singleShot(800, &window, ui::guarded([&window] { LoadDemoAnalysis(window); }));
  // The file name is captured by value because this function has returned long before the timer
  // fires. The window is the timer's context object, so nothing runs once it is destroyed.
  QTimer::singleShot(2000, &window, ui::guarded([&window, file] {
                       window.grab().save(file);
                       window.close();
                     }));
}

void SaveQuickPrintDemo(frmPlotwise& window, const QString& folder) {
  QTimer::singleShot(800, &window, ui::guarded([&window] { LoadDemoAnalysis(window); }));
  QTimer::singleShot(2000, &window, ui::guarded([&window, folder] {
                       WritePrintFiles(window.ViewCtl1(), window.Comptbl1(), fs::programFolder());
                       auto& dialog = dynamic_cast<frmQPrntdlg&>(ui::forms().load("frmQPrntdlg"));
                       dialog.SetSettings({true, true, true, true, "Corvane Surface Laboratory", "XPS quick print",
                                           "Demonstration project"});
                       dialog.PrintBtn->click();
                       // The page form is looked up after the click on PrintBtn; if none is open,
                       // picture and PDF are skipped but the dialog and window still close.
                       if (auto* page = dynamic_cast<frmQprint*>(ui::forms().find("frmQprint"))) {
                         page->grab().save(folder + "/frmQprint.png");
                         QPrinter printer(QPrinter::HighResolution);
                         printer.setOutputFormat(QPrinter::PdfFormat);
                         printer.setOutputFileName(folder + "/quickprint.pdf");
                         ui::PrinterDevice device(printer);
                         ui::PrintJob job(device);
                         job.begin("Quick Print");
                         PrintQuickPage(job, page->Content());
                         job.end();
                         ui::forms().unload("frmQprint");
                       }
                       ui::forms().unload("frmQPrntdlg");
                       window.close();
                     }));
}

void SaveLayoutorDemo(frmPlotwise& window, const QString& folder) {
  QTimer::singleShot(800, &window, ui::guarded([&window] {
                       load(window);
                       showCarbon(window);
                     }));
  QTimer::singleShot(2000, &window, ui::guarded([&window, folder] {
                       // As if the print dialog had been answered with the folder's file.
                       ui::printService().choose({{}, (folder + "/layoutor.pdf").toStdString()});
                       // Queued ahead of the print hook so that it can fire from the event loop of
                       // a modal designer while RunPrintHook has not yet returned.
                       QTimer::singleShot(1500, &window, ui::guarded([folder] { printDesignedPage(folder); }));
                       WritePrintFiles(window.ViewCtl1(), window.Comptbl1(), fs::programFolder());
                       RunPrintHook(window.ViewCtl1(), window.Comptbl1());
                       window.close();
                     }));
}

}  // namespace analysis
