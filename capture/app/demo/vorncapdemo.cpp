// Seeds the machine root for a demonstration of the acquisition program: the delivered databases
// and the workgroup (its account made with a random password when none is set up), a project
// database "Demo.mdb" with two categories of recipes, its first recipe as the script being
// edited, a flat detector signature and no stage motion control unless others are configured.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "vorncore/ProgramDatabase.h"
#include "vorndialogs/MotionConfiguration.h"
#include "vornscript/WorkingCopies.h"

namespace {

struct Recipe {
  const char* category;
  const char* name;
  const char* description;
  std::vector<std::pair<const char*, const char*>> lines;
};

const Recipe kRecipes[] = {
    {"Films",
     "Gold survey",
     "Survey and Au 4f of the gold film",
     {{"Label", "Start"}, {"Survey", "Survey"}, {"ResHi", "Au 4f"}, {"Label", "End"}}},
    {"Films", "Carbon check", "C 1s before and after etching", {{"ResHi", "C 1s"}, {"Etch", "30 s"}}},
    {"Oxides", "Alumina", "Al 2p and O 1s", {{"ResHi", "Al 2p"}, {"ResHi", "O 1s"}}},
};

void setUpWorkgroup() {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  serialize::installProgramDatabases(self.parent_path().parent_path() / "share" / "tarnex");
  serialize::installDemoWorkgroup();
}

void addRecipes(dao::Database& db) {
  auto recipes = db.OpenRecordset("tblExperiment", dao::dbOpenDynaset);
  auto lines = db.OpenRecordset("tblExpList", dao::dbOpenDynaset);
  for (const Recipe& recipe : kRecipes) {
    recipes->AddNew();
    (*recipes)["project name"] = com::Variant(recipe.category);
    (*recipes)["experiment name"] = com::Variant(recipe.name);
    (*recipes)["experiment desc"] = com::Variant(recipe.description);
    const com::Variant id = (*recipes)["ID"].Value();
    recipes->Update();
    short sort = 0;
    for (const auto& [type, name] : recipe.lines) {
      lines->AddNew();
      (*lines)["experimentlink"] = id;
      (*lines)["Sort"] = com::Variant(++sort);
      (*lines)["funcType"] = com::Variant(type);
      (*lines)["funcName"] = com::Variant(name);
      lines->Update();
    }
  }
}

}  // namespace

int main() {
  try {
    setUpWorkgroup();
    auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
    if (vorndialogs::storedInterfaceType(configuration.readString("InterfaceType").value_or("")).empty())
      configuration.writeString("InterfaceType", "None");
    if (!std::filesystem::exists(configuration.readString("SignatureFilePath").value_or(""))) {
      const auto signature = fs::programFolder() / "flat.sig";
      std::ofstream out(signature);
      for (int channel = 0; channel < 128; ++channel) out << "1.0\n";
      configuration.writeString("SignatureFilePath", signature.string());
    }
    const auto project = fs::dataFolder() / "Demo.mdb";
    if (std::filesystem::exists(project)) return 0;
    vorncore::ProgramDatabases databases;
    vorncore::OpenProgramDatabase(databases);
    std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", project);
    addRecipes(*databases.SecuredWorkspace->OpenDatabase(project.string()));
    vornscript::WorkingCopies(databases.ProgramDb)
        .load({project.string(), kRecipes[0].category, kRecipes[0].name, false, true, std::nullopt},
              vornscript::CopyType::Normal);
    databases.SecuredWorkspace->Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorncapdemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
