/*
 * Builds the installation that the window tests run against, on disk and in the registry, and
 * fills its databases with rows. The constructor works in a fixed order: driver parameters,
 * controller, driver, component libraries, databases, workgroup, registry configuration. The
 * helpers open their databases by path, so they leave the process-wide `databases` object alone.
 * The destructor closes and empties that object.
 */
#include "MachineRoot.h"

#include "acqdrvtesting/FreshParameters.h"
#include "com/Module.h"
#include "controllercore/CoefficientRegistry.h"
#include "controllercore/ConfigurationReader.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "enginetesting/SimulatedDriver.h"
#include "uitesting/UiTest.h"
#include "serializetesting/TestWorkgroup.h"

namespace vorncap::test {

namespace {

// The program's controller lives as long as the process: so does the driver it reaches.
void loadDriver() {
  // A static local is initialised on the first call only, so a process that builds many roots
  // still has one driver.
  static const auto* driver = new controller::SimulatedDriver;
  (void)driver;
}

}  // namespace

InstalledRoot::InstalledRoot() {
  acqdrv_test::writeFreshParameters();
  controller::InitializeFromRegistry(true);
  controller::SaveDetectorCoefficients();
  loadDriver();
  for (const char* library : {SPECTREL_LIBRARY, VIEWER_LIBRARY, SERIALIZE_LIBRARY, CONTROLLER_LIBRARY})
    COM_CHECK(com::registerServerLibrary(library));
  serialize::installProgramDatabases(TARNEX_DATABASES);
  serialize::test::installTestWorkgroup("operator", "s3cret");
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
  configuration.writeString("InterfaceType", "None");
}

InstalledRoot::~InstalledRoot() {
  // The root folder is a member and goes after this body, so the databases are let go while it
  // still exists.
  if (databases.SecuredWorkspace) databases.SecuredWorkspace->Close();
  databases = {};
}

std::string InstalledRoot::newProject(const std::string& name) const {
  const auto path = fs::dataFolder() / name;
  // Without options `copy_file` throws when the target exists, so a name serves once per root.
  std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", path);
  return path.string();
}

void InstalledRoot::addRecentEntries(int count) const {
  auto db = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
  auto list = db->OpenRecordset("qrytblMostRecent", dao::dbOpenDynaset);
  for (int i = 1; i <= count; ++i) {
    list->AddNew();
    (*list)["ProjectName"] = com::Variant("/data/p" + std::to_string(i) + ".mdb");
    list->Update();
  }
}

long InstalledRoot::addRecipe(const std::string& path, const std::string& category, const std::string& name,
                              int lines) const {
  auto db = dao::DBEngine::instance().OpenDatabase(path);
  auto recipes = db->OpenRecordset("tblExperiment", dao::dbOpenDynaset);
  recipes->AddNew();
  (*recipes)["project name"] = com::Variant(category);
  (*recipes)["experiment name"] = com::Variant(name);
  // Once `Update` runs, a DAO recordset is back on the record that was current before `AddNew`, so
  // the new ID is read first.
  const long id = (*recipes)["ID"].Value().toLong();
  recipes->Update();
  auto rows = db->OpenRecordset("tblExpList", dao::dbOpenDynaset);
  // Two lines give L1 and L2 with Sort 1 and 2; zero lines leave a recipe without rows.
  for (int line = 1; line <= lines; ++line) {
    rows->AddNew();
    (*rows)["ExperimentLink"] = com::Variant(static_cast<LONG>(id));
    (*rows)["funcType"] = com::Variant("Label");
    (*rows)["funcName"] = com::Variant("L" + std::to_string(line));
    (*rows)["Sort"] = com::Variant(static_cast<short>(line));
    rows->Update();
  }
  db->Close();
  return id;
}

InstalledRootTest::InstalledRootTest() {
  ui::testing::useWorkstationScreen(rootPath());
  ui::testing::application();
}

}  // namespace vorncap::test
