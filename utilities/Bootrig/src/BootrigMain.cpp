// Bootrig: the start-up program of the instrument workstation. It has no window of its own;
// its message boxes ask a person when there is a display, and otherwise answer themselves
// and become trace lines.
#include <QApplication>
#include <filesystem>
#include <memory>

#include "Startup.h"
#include "jetimport/ConversionWindow.h"
#include "jetimport/WindowsDatabases.h"
#include "ui/QtDialogs.h"

int main(int argc, char** argv) {
  ui::setApplicationTitle("Bootrig");
  std::unique_ptr<QApplication> application;
  std::unique_ptr<ui::QtDialogs> dialogs;
  if (ui::hasDisplay()) {
    application = std::make_unique<QApplication>(argc, argv);
    dialogs = std::make_unique<ui::QtDialogs>();
  }
  serialize::installWindowsDatabaseConversion(serialize::windowsDatabaseProgress);
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  bootrig::Startup({self.parent_path()}).Main();
  return 0;
}
