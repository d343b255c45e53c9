// Legacin: imports the data files of the older instrument data systems into project databases.
#include <QApplication>

#include "MainForm.h"
#include "fs/MachineRoot.h"
#include "jetimport/ConversionWindow.h"
#include "jetimport/WindowsDatabases.h"
#include "ui/QtDialogs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ui::setApplicationTitle("Legacin");
  ui::QtDialogs dialogs;
  serialize::installWindowsDatabaseConversion(serialize::windowsDatabaseProgress);
  auto* form = new legacin::MainForm(fs::dataFolder());
  form->show();
  return application.exec();
}
