// The export window on a sample document of two spectra, in a temporary machine root: the
// instrument dialog, the format dialog and the file dialog follow as on a fresh workstation.
// "--format" shows the format dialog alone and "--scofield" the cross-section table editor;
// "--screenshot file.png" saves the first window shown and quits.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "testing/TempMachineRoot.h"
#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"
#include "vornexport/frmExp.h"
#include "vornexport/frmScofield.h"
#include "vornexport/frmSourceInfo.h"
#include "vornexporttesting/SampleDocuments.h"

int main(int argc, char** argv) {
  // Static, so that the screenshot's exit removes it too.
  static const testing::TempMachineRoot root;
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  com::registerServerLibrary(SPECTREL_LIBRARY);
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "programdb.mdb",
                             fs::programFolder() / "programdb.mdb");
  auto doc = vornexport::testing::makeDocument("/data/Steel.mdb", "demo document");
  vornexport::testing::addDataset(doc.get(), {.name = "C 1s", .counts = {10, 40, 90, 40, 10}});
  vornexport::testing::addDataset(doc.get(), {.region = "O1s", .counts = {5, 25, 60, 25, 5}});

  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  if (shot >= 0 && shot + 1 < args.size())
    QTimer::singleShot(400, [&] {
      QWidget* shown =
          QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
      std::exit(shown && shown->grab().save(args[shot + 1]) ? 0 : 1);
    });
  if (args.contains("--format")) {
    auto* format = new vornexport::frmSourceInfo;
    format->prams("exit", "Steel", "Run7:Pos2", "demo document");
    format->show();
    QObject::connect(format->fraFormat, &QObject::destroyed, &app, &QApplication::quit);
    return app.exec();
  }
  if (args.contains("--scofield")) {
    auto* editor = &vornexport::frmScofield::Load();
    editor->show();
    QObject::connect(editor, &QObject::destroyed, &app, &QApplication::quit);
    return app.exec();
  }
  QTimer::singleShot(0, [&] {
    auto* form = new vornexport::frmExp;
    form->show();
    form->Parameters(doc.get(), "Steel", "Run7:Pos2", "demo document");
    app.quit();
  });
  return app.exec();
}
