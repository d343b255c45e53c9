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

std::vector<long> AnalysisTest::saveRawUnit(const std::string& path, const std::string& project,
                                            const std::string& experiment, int count, long group) {
  // Hosted, as a control lives: its window goes with the host.
  ui::ControlHost host("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>());
  com::ComPtr<IDispatch> viewer(host.control());
  putProperty(viewer.get(), "docPrefix", Variant("RAW"));
  callMethod(viewer.get(), "NewDocObj", {Variant(path), Variant(project), Variant(experiment), Variant("")});
  std::vector<long> ids;
  for (int i = 0; i < count; ++i) {
    callMethod(viewer.get(), "NewSpectrum");
    IDispatch* spectrum = getProperty(viewer.get(), "CSpectrum").pdispVal;
    std::vector<LONG> counts(101);
    for (std::size_t p = 0; p < counts.size(); ++p) counts[p] = 1000 + static_cast<LONG>((p * 37 + i * 11) % 97);
    putProperty(spectrum, "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
    putProperty(viewer.get(), "project", Variant(project));
    putProperty(viewer.get(), "experiment", Variant(experiment));
    putProperty(viewer.get(), "LowBE", Variant(280.0 + 10 * i));
    putProperty(viewer.get(), "WindowWidth", Variant(20.0));
    putProperty(viewer.get(), "EvStep", Variant(0.2));
    putProperty(viewer.get(), "RegName", Variant("Region" + std::to_string(i + 1)));
    putProperty(viewer.get(), "Method", Variant("HiRes"));
    putProperty(viewer.get(), "GroupID", Variant(group));
    putProperty(spectrum, "ScriptLineNumber", Variant(static_cast<LONG>(i + 1)));
    putProperty(spectrum, "SOperator", Variant("Ann"));
    putProperty(spectrum, "XRayType", Variant("1"));
    putProperty(spectrum, "NScans", Variant(LONG{4}));
    putProperty(spectrum, "DwellMs", Variant(LONG{50}));
    putProperty(viewer.get(), "IsTemp", Variant(false));
    callMethod(viewer.get(), "SaveCDocINPlace", {Variant(true)});
    ids.push_back(getProperty(spectrum, "ID").toLong());
  }
  return ids;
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
