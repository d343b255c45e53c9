// The import utility on the demo root when TARNEX_ROOT names one (scripts/demo-root.sh, seeded by
// analysisdemo), else on a temporary machine root with the libraries registered and the workgroup
// installed: the folder view shows the sample data file's folder, the destination is a project
// database made from the template, and the sample is imported once, as by a double click, so that
// the log shows its line. "--screenshot file.png" saves the window after the import and quits.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "MainForm.h"
#include "ShellViews.h"
#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "fs/TempMachineRoot.h"
#include "schema/InstalledWorkgroup.h"
#include "ui/QtDialogs.h"
#include "ui/SlotGuard.h"

namespace {

// A temporary root's libraries, workgroup and template.
void prepareTemporaryRoot() {
  for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY}) COM_CHECK(com::registerServerLibrary(library));
  serialize::installDemoWorkgroup();
  const auto vornTemplate = std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb";
  std::filesystem::copy_file(vornTemplate, fs::programFolder() / "VornTemplate.mdb");
}

// The destination: a new project database in the data folder, kept from an earlier run.
std::filesystem::path demoDatabase() {
  const auto path = fs::dataFolder() / "Legacin.mdb";
  if (!std::filesystem::exists(path)) std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", path);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::setApplicationTitle("Legacin");
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") screenshot = argv[i + 1];
  const char* demoRoot = std::getenv("TARNEX_ROOT");
  std::optional<fs::TempMachineRoot> temporaryRoot;
  if (!demoRoot || !*demoRoot) {
    temporaryRoot.emplace();
    prepareTemporaryRoot();
  }
  const auto destination = demoDatabase();
  ui::QtDialogs dialogs;
  // The form deletes itself when it is closed.
  auto* form = new legacin::MainForm(std::filesystem::path(SAMPLE_FILE).parent_path());
  form->findChild<QLineEdit*>("EdtDstPath")->setText(QString::fromStdString(destination.string()));
  form->show();
  QTimer::singleShot(300, form, ui::guarded([&] {
                       QListWidget* list = form->views().fileView();
                       auto found = list->findItems("sample.mrs", Qt::MatchExactly);
                       if (!found.isEmpty()) {
                         list->setCurrentItem(found.first());
                         emit list->itemDoubleClicked(found.first());
                       }
                       if (screenshot.empty()) return;
                       form->grab().save(QString::fromStdString(screenshot));
                       form->close();
                     }));
  return app.exec();
}
