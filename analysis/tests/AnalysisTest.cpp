#include "AnalysisTest.h"

#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "schema/ProgramDatabases.h"
#include "serializetesting/TestWorkgroup.h"
#include "uitesting/UiTest.h"

namespace analysis::test {

AnalysisTest::AnalysisTest() {
  ui::testing::application();
  for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY, VIEWER_LIBRARY})
    EXPECT_EQ(com::registerServerLibrary(library), S_OK);
  serialize::installProgramDatabases(TARNEX_DATABASES);
  serialize::test::installTestWorkgroup();
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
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
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file(programFolder() / "VornTemplate.mdb", path);
  if (withSample) {
    dao::DBEngine engine;
    auto db = engine.OpenDatabase(path.string());
    auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
    Variant doc = callMethod(reduction.get(), "ImportSpectra", {Variant(SAMPLE_FILE), Variant(0)});
    auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
    Variant message("");
    callMethod(serializer.get(), "SaveZuziviImport",
               {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
    db->Close();
  }
  return path.string();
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
