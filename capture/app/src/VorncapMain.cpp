// Vorncap: the acquisition program. Its main window starts the program when it loads.
#include <QApplication>

#include "MoldedMain.h"
#include "jetimport/ConversionWindow.h"
#include "jetimport/WindowsDatabases.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "ui/QtDialogs.h"
#include "vorncore/ProgramDatabase.h"
#include "vornrun/RunEngineHost.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ui::setApplicationTitle("Vorn Capture");
  ui::QtDialogs dialogs;
  ui::ensureMessagePump();
  serialize::installWindowsDatabaseConversion(serialize::windowsDatabaseProgress);
  vornrun::RunEngineHost run;
  vorncap::MoldedMain* window = vorncap::LoadMainWindow(run);
  if (!window) return 1;
  window->attachRunEngine(run);
  window->showMaximized();
  const int code = application.exec();
  // The databases close while the engine is still there.
  vorncore::programDatabases() = {};
  return code;
}
