#include "AnalysisTest.h"

#include <QCoreApplication>
#include <cstdlib>
#include <fstream>

#include "analysistesting/Workstation.h"

#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "uitesting/UiTest.h"

namespace analysis::test {
namespace {

// The workstation's screen, 1280 x 800, for the program's application, made by the first test.
void useWorkstationScreen(const std::filesystem::path& folder) {
  if (QCoreApplication::instance()) return;
  const auto config = folder / "screen.json";
  std::ofstream(config) << R"({"screens": [{"name": "workstation", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
}

}  // namespace

AnalysisTest::AnalysisTest() {
  useWorkstationScreen(root.path());
  ui::testing::application();
  testing::setUpWorkstation();
}

AnalysisTest::~AnalysisTest() { window.reset(); }

frmPlotwise& AnalysisTest::start(const std::string& commandLine) {
  window = std::make_unique<frmPlotwise>(commandLine);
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
