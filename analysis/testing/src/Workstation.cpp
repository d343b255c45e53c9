/*
 * Prepares the machine, the project files and the raw data that tests work on. makeProject and
 * saveRawUnit create their objects by registered name, and the template comes from the program
 * folder, so setUpWorkstation has to run before them. saveRawUnit then writes into a project file
 * that makeProject has made.
 */
#include "analysistesting/Workstation.h"

#include <memory>

#include "com/Com.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "ui/HostedControls.h"
#include "serializetesting/TestWorkgroup.h"

namespace analysis::testing {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

void setUpWorkstation() {
  for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY, VIEWER_LIBRARY})
    COM_CHECK(com::registerServerLibrary(library));
  serialize::installProgramDatabases(TARNEX_DATABASES);
  serialize::test::installTestWorkgroup();
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
}

void makeProject(const std::filesystem::path& path, bool withSample) {
  std::filesystem::create_directories(path.parent_path());
  // copy_file neither creates folders nor overwrites by default: the parent is made first, and a
  // path that already exists throws.
  std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", path);
  if (!withSample) return;
  dao::DBEngine engine;
  auto db = engine.OpenDatabase(path.string());
  auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
  Variant doc = callMethod(reduction.get(), "ImportSpectra", {Variant(SAMPLE_FILE), Variant(0)});
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  // Needs a name because it is passed by reference; what the call leaves in it is not looked at.
  Variant message("");
  callMethod(serializer.get(), "SaveZuziviImport",
             {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
  db->Close();
}

std::vector<long> saveRawUnit(const std::string& path, const std::string& project, const std::string& experiment,
                              int count, long group) {
  // Hosted, as a control lives: its window goes with the host.
  ui::ControlHost host("VornViewer.ViewCtl", std::make_shared<ui::PropertyBag>());
  IDispatch* viewer = host.control();
  putProperty(viewer, "docPrefix", Variant("RAW"));
  callMethod(viewer, "NewDocObj", {Variant(path), Variant(project), Variant(experiment), Variant("")});
  std::vector<long> ids;
  for (int i = 0; i < count; ++i) {
    callMethod(viewer, "NewSpectrum");
    IDispatch* spectrum = getProperty(viewer, "CSpectrum").pdispVal;
    // A window of 20 in steps of 0.2 has 100 steps and so 101 points.
    std::vector<LONG> counts(101);
    // The counts are fixed by point and spectrum, so runs repeat exactly. They lie from 1000 to
    // 1096: the first spectrum begins 1000, 1037, 1074, 1014 and the second begins at 1011, which
    // keeps neighbours different.
    for (std::size_t p = 0; p < counts.size(); ++p) counts[p] = 1000 + static_cast<LONG>((p * 37 + i * 11) % 97);
    putProperty(spectrum, "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
    putProperty(viewer, "project", Variant(project));
    putProperty(viewer, "experiment", Variant(experiment));
    // Each region starts 10 higher than the last: 280, 290, 300.
    putProperty(viewer, "LowBE", Variant(280.0 + 10 * i));
    putProperty(viewer, "WindowWidth", Variant(20.0));
    putProperty(viewer, "EvStep", Variant(0.2));
    putProperty(viewer, "RegName", Variant("Region" + std::to_string(i + 1)));
    putProperty(viewer, "Method", Variant("HiRes"));
    putProperty(viewer, "GroupID", Variant(group));
    putProperty(spectrum, "ScriptLineNumber", Variant(static_cast<LONG>(i + 1)));
    putProperty(spectrum, "SOperator", Variant("Ann"));
    putProperty(spectrum, "XRayType", Variant("1"));
    putProperty(spectrum, "NScans", Variant(LONG{4}));
    putProperty(spectrum, "DwellMs", Variant(LONG{50}));
    putProperty(viewer, "IsTemp", Variant(false));
    callMethod(viewer, "SaveCDocINPlace", {Variant(true)});
    ids.push_back(getProperty(spectrum, "ID").toLong());
  }
  return ids;
}

}  // namespace analysis::testing
