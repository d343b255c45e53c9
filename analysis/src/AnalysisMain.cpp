// analysis: the off-line analysis program. "--screenshot FILE" saves the window with the
// demonstration's analysis loaded and quits. Without a display its boxes answer themselves and become trace lines.
#include <QApplication>
#include <QScreen>
#include <memory>

#include "CommandLine.h"
#include "DemoPicture.h"
#include "frmPlotwise.h"
#include "jetimport/ConversionWindow.h"
#include "jetimport/WindowsDatabases.h"
#include "ui/QtDialogs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ui::setApplicationTitle("analysis");
  std::unique_ptr<ui::QtDialogs> dialogs;
  if (ui::hasDisplay()) dialogs = std::make_unique<ui::QtDialogs>();
  serialize::installWindowsDatabaseConversion(serialize::windowsDatabaseProgress);
  const analysis::CommandLine line = analysis::ParseCommandLine(argc, argv);
  analysis::frmPlotwise window(line.projectPath);
  if (!window.Load()) return 1;
  // Without a window manager maximising does nothing: the window takes the screen's size first.
  window.resize(window.screen()->availableGeometry().size());
  window.showMaximized();
  if (!line.screenshot.empty()) analysis::SaveDemoPicture(window, QString::fromStdString(line.screenshot));
  if (!line.quickPrint.empty()) analysis::SaveQuickPrintDemo(window, QString::fromStdString(line.quickPrint));
  if (!line.layoutor.empty()) analysis::SaveLayoutorDemo(window, QString::fromStdString(line.layoutor));
  return application.exec();
}
