// Vorncap: the acquisition program. Its main window starts the program when it loads.
#include <QApplication>

#include "MoldedMain.h"
#include "RunEngineStandIn.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "ui/Forms.h"
#include "ui/QtDialogs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ui::setApplicationTitle("Vorn Capture");
  ui::QtDialogs dialogs;
  ui::ensureMessagePump();
  vorncap::RunEngineStandIn run;
  ui::forms().define("MoldedMain", [&run] { return new vorncap::MoldedMain(run); });
  try {
    ui::forms().load("MoldedMain");
  } catch (const std::exception& failure) {
    ui::msgBox(std::string("An error occured during the program load.  The error was: ") + failure.what());
    return 1;
  }
  ui::Form* window = ui::forms().find("MoldedMain");
  if (!window) return 1;
  window->showMaximized();
  return application.exec();
}
