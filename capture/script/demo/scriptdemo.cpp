// The script object on a form carrying the main window's controls, over a recipe of three lines
// copied into the Normal working copy of a temporary machine root: the line buttons work, and
// the script object's events are written to stderr.
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "testing/TempMachineRoot.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornscripttesting/ScriptForm.h"

namespace {

namespace stdfs = std::filesystem;

// The run engine's values are kept by the recording host.
class PrintingHost : public vorncore::testing::RecordingScriptHost {
 public:
  void CancelScanRequest() override { std::fprintf(stderr, "CancelScanRequest\n"); }
  void onsetscanning(bool& scanning) override { std::fprintf(stderr, "onsetscanning %d\n", scanning); }
};

// Fills the program folder first, then makes demo.mdb from the template copied there and writes
// one recipe of three lines into it. Both folders are resolved through fs, so the temporary
// machine root must exist before the call. A second call on the same root would throw, because
// copy_file refuses an existing target.
std::string makeProject() {
  for (const char* name : {"programdb.mdb", "VornTemplate.mdb", "pencil.BMP"})
    stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / name, fs::programFolder() / name);
  const auto path = (fs::machineRoot() / "demo.mdb").string();
  stdfs::copy_file(fs::programFolder() / "VornTemplate.mdb", path);
  auto db = dao::DBEngine::instance().OpenDatabase(path);
  auto head = db->OpenRecordset("tblExperiment");
  head->AddNew();
  (*head)["project name"] = com::Variant("Steel");
  (*head)["experiment name"] = com::Variant("Depth");
  // Read while the added row is still in the edit buffer: in DAO, Update does not make the new row
  // current, so a later read would miss it. The lines below link to the head through this ID.
  const long id = (*head)["ID"].Value().toLong();
  head->Update();
  auto lines = db->OpenRecordset("tblExpList");
  const char* types[] = {"Survey", "ResHi", "Etch"};
  // Sort runs from 1 while the types are indexed from 0. The third line is "Etch" with an empty
  // funcName and the option "Time" at "30"; the first two name a template and have "Scans" at "10"
  // and "20".
  for (short sort = 1; sort <= 3; ++sort) {
    lines->AddNew();
    (*lines)["experimentlink"] = com::Variant(id);
    (*lines)["Sort"] = com::Variant(sort);
    (*lines)["funcType"] = com::Variant(types[sort - 1]);
    (*lines)["funcName"] = com::Variant(sort == 3 ? "" : "standard");
    (*lines)["o1"] = com::Variant(sort == 3 ? "Time" : "Scans");
    (*lines)["ov1"] = com::Variant(std::to_string(sort * 10));
    (*lines)["Cols"] = com::Variant(short{1});
    lines->Update();
  }
  db->Close();
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::TempMachineRoot root;
  const auto project = makeProject();
  auto programDb = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
  auto projectDb = dao::DBEngine::instance().OpenDatabase(project);

  // Destruction runs in reverse: the form goes first, then the script, whose QPointer members
  // clear themselves, and last the host the script holds by reference.
  PrintingHost host;
  vornscript::VornScript script(host);
  vornscript::testing::ScriptForm form;
  form.bind(script, programDb);
  // The template queries of a cell commit run on this database, so it is set before a cell can be
  // edited.
  script.RemoteDB(projectDb);
  script.Init();
  // The two names must match the head that makeProject wrote.
  script.LoadScriptType(project, "Steel", "Depth", true, std::nullopt, "Normal");
  script.ScriptState(true);
  script.EditingControl(true);
  script.LaunchControls(true);

  auto* layout = new QVBoxLayout(&form);
  // Created without a parent; addLayout below hands the row to the outer layout, which then owns
  // it and gives its widgets to the form.
  auto* buttons = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{&form.RunBtn, &form.RunFromBtn, &form.RunToEnd, &form.PauseBtn,
                                                    &form.Rewind, &form.cancelbtn, &form.DupBtn, &form.UpBtn,
                                                    &form.DownBtn, &form.NewBtn, &form.delBtn, &form.MUP, &form.MDN})
    buttons->addWidget(w);
  layout->addLayout(buttons);
  auto* views = new QHBoxLayout;
  for (QWidget* w :
       std::initializer_list<QWidget*>{form.RecipeView.option(0), form.RecipeView.option(1), form.Appendchk.option(0),
                                       form.Appendchk.option(1), form.ScriptTab, &form.ExperimentRS, &form.ExpListRS})
    views->addWidget(w);
  layout->addLayout(views);
  // None of these has a place in a layout, and an explicit hide keeps show() from bringing them up
  // with the form.
  for (QWidget* unbound :
       std::initializer_list<QWidget*>{&form.ToggleScriptBtn, &form.ExpNameLbl, &form.ScanComment, &form.ExpDesclbl,
                                       &form.ScanDescTxt, &form.ProjectLbl, &form.ProjectTxt})
    unbound->hide();
  layout->addWidget(&form.Xscript, 1);
  form.resize(1100, 600);
  form.setWindowTitle("Script grid");
  form.show();
  // With an image path, the window is saved there instead of being run.
  if (argc > 1) {
    // Lets the pending show, layout and paint events run, so that the grab sees the finished
    // window.
    app.processEvents();
    return form.grab().save(argv[1]) ? 0 : 1;
  }
  // The result is held so that both databases are closed before the temporary root, declared
  // earlier, is destroyed.
  const int result = app.exec();
  programDb->Close();
  projectDb->Close();
  return result;
}
