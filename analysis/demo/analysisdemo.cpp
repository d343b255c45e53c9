// Seeds the machine root for a demonstration of the analysis program, once (`--reseed` starts
// again): the delivered databases and the workgroup (its account made with a random password
// when none is set up), the project database "Demo.mdb" of the data folder with the given
// old-format data file imported, and that project on the most-recent list. Prints its path.
// The machine root is the one TARNEX_ROOT names; without it nothing is seeded.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "MostRecent.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"

namespace {

using com::Variant;

void setUpWorkgroup() {
  const auto ini = fs::programFolder() / "Veltrane.ini";
  if (!std::filesystem::exists(ini)) {
    std::random_device random;
    std::ofstream(ini) << "[Workgroup]\nUserName=demo\nPassword=" << std::hex << random() << random() << "\n";
    ::chmod(ini.c_str(), 0600);
  }
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  serialize::installProgramDatabases(self.parent_path().parent_path() / "share" / "tarnex");
  serialize::installWorkgroupFile();
}

void importDataFile(const std::shared_ptr<dao::Database>& db, const std::string& file) {
  auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
  Variant doc = com::callMethod(reduction.get(), "ImportSpectra", {Variant(file), Variant(0)});
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  Variant message("");
  com::callMethod(serializer.get(), "SaveZuziviImport",
                  {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
}

void listAsMostRecent(dao::Workspace& workspace, const std::string& project) {
  auto programDb = workspace.OpenDatabase((fs::programFolder() / "programdb.mdb").string());
  auto recent = programDb->OpenRecordset("qryMostRecent");
  if (analysis::ProjectInMostRecent(*recent, project)) return;
  recent->AddNew();
  recent->Fields("ProjectName")->Value(Variant(project));
  recent->Update();
}

}  // namespace

int main(int argc, char** argv) {
  const bool reseed = argc > 1 && std::string(argv[1]) == "--reseed";
  if (argc != (reseed ? 3 : 2)) {
    std::fprintf(stderr, "usage: %s [--reseed] data-file\n", argv[0]);
    return 2;
  }
  // A demonstration never seeds the user's own machine root by default.
  const char* root = std::getenv("TARNEX_ROOT");
  if (!root || !*root) {
    std::fprintf(stderr, "analysisdemo: TARNEX_ROOT names no machine root to seed\n");
    return 2;
  }
  try {
    const auto project = fs::dataFolder() / "Demo.mdb";
    const auto marker = fs::dataFolder() / ".analysisdemo";
    if (reseed) {
      std::filesystem::remove(project);
      std::filesystem::remove(marker);
    }
    setUpWorkgroup();
    if (!std::filesystem::exists(marker)) {
      std::filesystem::create_directories(project.parent_path());
      if (!std::filesystem::exists(project))
        std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", project);
      auto account = serialize::installedWorkgroupAccount();
      auto& engine = dao::DBEngine::instance();
      engine.SystemDB(serialize::installedWorkgroupFile().value().string());
      auto workspace = engine.CreateWorkspace("Seed", account.value().userName, account.value().password);
      importDataFile(workspace->OpenDatabase(project.string()), argv[argc - 1]);
      listAsMostRecent(*workspace, project.string());
      workspace->Close();
      std::ofstream(marker) << "seeded\n";
    }
    std::printf("%s\n", project.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "analysisdemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
