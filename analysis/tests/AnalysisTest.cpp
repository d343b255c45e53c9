/*
 * Gives each test its own machine root and, on request, a main window and project files beneath
 * that root. The constructor prepares the screen, the Qt application and the workstation, so a
 * derived fixture can make projects even in its initialiser list. The remaining methods mostly
 * pass on to the shared helpers.
 */
#include "AnalysisTest.h"

#include "analysistesting/Workstation.h"

#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "uitesting/UiTest.h"

namespace analysis::test {

AnalysisTest::AnalysisTest() {
  ui::testing::useWorkstationScreen(root.path());
  ui::testing::application();
  testing::setUpWorkstation();
}

// The window closes while the scripted dialogs and the temporary root still exist.
AnalysisTest::~AnalysisTest() { window.reset(); }

frmPlotwise& AnalysisTest::start(const std::string& commandLine) {
  window = std::make_unique<frmPlotwise>(commandLine);
  // The window is returned even when Load answers false, so a test that needs it running checks
  // `started`.
  started = window->Load();
  return *window;
}

std::filesystem::path AnalysisTest::programFolder() const { return fs::programFolder(); }

std::string AnalysisTest::project(const std::string& name, bool withSample) {
  const auto path = root.path() / name;
  testing::makeProject(path, withSample);
  return path.string();
}

std::vector<long> AnalysisTest::saveRawUnit(const std::string& path, const std::string& project,
                                            const std::string& experiment, int count, long group) {
  return testing::saveRawUnit(path, project, experiment, count, group);
}

std::vector<std::string> AnalysisTest::mostRecent() {
  dao::DBEngine engine;
  auto db = engine.OpenDatabase((programFolder() / "programdb.mdb").string());
  std::vector<std::string> paths;
  for (auto rows = db->OpenRecordset("qryMostRecent", dao::dbOpenSnapshot); !rows->Eof(); rows->MoveNext())
    paths.push_back(rows->Fields("ProjectName")->Value().toString());
  return paths;
}

}  // namespace analysis::test
