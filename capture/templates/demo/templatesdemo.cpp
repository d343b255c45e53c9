// Opens a template editor (the depth-profile editor unless a window name is given, e.g. "Survey")
// over a demo project database with a few templates and regions. "--screenshot file.png" saves
// the window and quits; otherwise the program ends when the editor closes.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "ui/Fonts.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "ui/QtDialogs.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vorntemplates/EditorKind.h"
#include "vorntemplates/TemplateEditors.h"

namespace {

// Fills the tables directly, with just enough rows for the editors to have something to show. Only
// "Iron oxide" gets region rows; "Steel" has none, so moving between the two shows a filled and an
// empty region grid.
void addTemplates(dao::Database& db) {
  auto rows = db.OpenRecordset("tblTemplate");
  for (const char* name : {"Iron oxide", "Steel"}) {
    rows->AddNew();
    (*rows)["TemplateType"] = com::Variant("Depth Profile");
    (*rows)["templateName"] = com::Variant(name);
    // Slot numbers start at 1 because they build the field names: "Spot Size" goes to o1, its
    // value 400 to ov1 and its fixed flag to s1.
    int slot = 0;
    for (const auto& [caption, value] : std::vector<std::pair<const char*, const char*>>{
             {"Spot Size", "400"}, {"Etch", "0:30"}, {"Flood Gun", "off"}, {"Cycles", "10"}, {"Rotate", "no"}}) {
      ++slot;
      (*rows)["o" + std::to_string(slot)] = com::Variant(caption);
      (*rows)["ov" + std::to_string(slot)] = com::Variant(value);
      (*rows)["s" + std::to_string(slot)] = com::Variant(true);
    }
    rows->Update();
  }
  // These carry only a type and a name; their option fields are left unset.
  for (const auto& [type, name] :
       std::vector<std::pair<const char*, const char*>>{{"Survey", "Wide"}, {"Etch", "Slow"}}) {
    rows->AddNew();
    (*rows)["TemplateType"] = com::Variant(type);
    (*rows)["templateName"] = com::Variant(name);
    rows->Update();
  }
  auto regions = db.OpenRecordset("tblDepthProfile");
  for (const auto& [name, cbe, scanned] : std::vector<std::tuple<const char*, double, bool>>{
           {"Fe 2p", 710, true}, {"O 1s", 531, true}, {"C 1s", 285, false}}) {
    regions->AddNew();
    (*regions)["TableName"] = com::Variant("Iron oxide");
    (*regions)["RegionName"] = com::Variant(name);
    (*regions)["CBE"] = com::Variant(cbe);
    (*regions)["ScanType"] = com::Variant(scanned);
    (*regions)["WW"] = com::Variant(scanned ? 20.0 : 12.8);
    (*regions)["Scans/Time"] = com::Variant(scanned ? "5" : "1:00");
    (*regions)["Res#"] = com::Variant(2.0);
    // An unscanned region has no energy step, so C 1s leaves the field unset.
    if (scanned) (*regions)["EV/Step"] = com::Variant(0.1);
    regions->Update();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  // The folder is deleted with this object, so every run starts from a fresh copy of the template
  // database.
  QTemporaryDir folder;
  const std::string path = folder.filePath("demo.mdb").toStdString();
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
  auto db = dao::DBEngine::instance().OpenDatabase(path);
  addTemplates(*db);
  // The time converter below holds a reference to this object, so it must outlive the editor that
  // may call it.
  vorncore::testing::RecordingScriptHost host;
  vorntemplates::defineTemplateEditors(
      {[db] { return db; }, [&host](std::string& time, bool& error,
                                    std::string& message) { return host.Time_Sec_Convert(time, error, message); }});

  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  // A window name counts only as the first argument, as in "Survey --screenshot file.png"; with
  // the switch first, the default editor opens.
  const std::string name = args.size() > 1 && args[1] != "--screenshot" ? args[1].toStdString() : "frmDepthProfile";
  ui::Form& editor = ui::forms().load(vorntemplates::editorKind(name).form);
  editor.show();
  // Without a file name after the switch the program runs as usual. The 200 ms pass inside the
  // event loop, which gives the window time to paint; the exit code is 1 when the picture cannot
  // be saved.
  if (shot >= 0 && shot + 1 < args.size())
    QTimer::singleShot(200, [&] { app.exit(editor.grab().save(args[shot + 1]) ? 0 : 1); });
  else
    QObject::connect(&editor, &QObject::destroyed, &app, &QApplication::quit);
  const int result = app.exec();
  // Looks the editor up by name again because the reference is dangling if closing the window
  // ended the loop. After a screenshot the editor still exists and has to go before the locals
  // that its services use.
  ui::forms().unload(vorntemplates::editorKind(name).form);
  return result;
}
