// Seeds the machine root for a demonstration of the acquisition program: the delivered databases
// and the workgroup (its account made with a random password when none is set up), a project
// database "Demo.mdb" whose recipes use every kind of script row on the simulated instrument
// (with the function templates, depth-profile regions and position table they name), its first
// recipe as the script being edited, a flat detector signature, and the stage of the simulated
// motion controller sim6k4 (X, Y and R) unless another motion control is configured.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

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

using Options = std::vector<std::pair<const char*, const char*>>;

// A function template of the project and the captions and values it gives the rows that name it.
struct Template {
  const char* type;
  const char* name;
  Options options;
};

const Template kTemplates[] = {
    {"Survey",
     "Survey",
     {{"Scans/time", "1"}, {"LBE", "0"}, {"Window Width", "1100"}, {"Ev/Step", "1"}, {"Res#", "1"}}},
    {"ResHi", "Au 4f", {{"Scans/time", "1"}, {"CBE", "86"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
    {"ResHi", "C 1s", {{"Scans/time", "1"}, {"CBE", "285"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
    {"ResHi", "Al 2p", {{"Scans/time", "1"}, {"CBE", "74"}, {"Window Width", "14"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
    {"ResHi", "O 1s", {{"Scans/time", "1"}, {"CBE", "531"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
    {"Scanned",
     "C 1s scan",
     {{"Scans/time", "1"}, {"LBE", "275"}, {"Window Width", "20"}, {"Ev/Step", "0.1"}, {"Res#", "2"}}},
    {"UnScanned", "Cu 2p", {{"Scans/time", "00:00:05"}, {"CBE", "932.6"}, {"Res#", "2"}}},
    {"Etch", "30 s", {{"Etch", "00:00:30"}, {"Emission", "0"}, {"Energy", "0"}, {"Rotation", "No"}}},
    {"Depth Profile", "Layers profile", {{"Etch", "5"}, {"Cycles", "3"}, {"Rotate", "off"}}},
};

// A script row: its function type, the template (or label) it names, and its own captions and
// values where it has no template.
struct Line {
  const char* type;
  const char* name;
  Options options = {};
};

struct Recipe {
  const char* category;
  const char* name;
  const char* description;
  std::vector<Line> lines;
};

const Recipe kRecipes[] = {
    {"Films",
     "Gold survey",
     "Survey and Au 4f of the gold film",
     {{"Label", "Start"}, {"Survey", "Survey"}, {"ResHi", "Au 4f"}, {"Label", "End"}}},
    {"Films",
     "Carbon check",
     "C 1s before and after etching",
     {{"ResHi", "C 1s"}, {"Etch", "30 s"}, {"ResHi", "C 1s"}}},
    {"Oxides", "Alumina", "Al 2p and O 1s", {{"ResHi", "Al 2p"}, {"ResHi", "O 1s"}}},
    {"Oxides",
     "Copper oxide",
     "A scanned C 1s, an unscanned Cu 2p, and O 1s twice",
     {{"Scanned", "C 1s scan"},
      {"UnScanned", "Cu 2p"},
      {"Label", "Again"},
      {"ResHi", "O 1s"},
      {"BLoop", "Twice", {{"Label", "Again"}, {"Loop", "Count(2)"}}}}},
    {"Profiles", "Layers", "C 1s and O 1s over three cycles of 5 s etching", {{"Depth Profile", "Layers profile"}}},
    {"Stage", "C 1s spot", "C 1s at one spot", {{"Scanned", "C 1s scan"}}},
    {"Stage",
     "Wafer map",
     "C 1s at three spots of the stage",
     {{"PT M", "Wafer", {{"Recipe", ""}, {"Positions", "all"}}}}},
};

// The regions of the depth profile "Layers profile": name, centre, window width.
const std::tuple<const char*, double, double> kProfileRegions[] = {{"C 1s", 284.8, 20}, {"O 1s", 531, 20}};

// The position table "Wafer": three spots along X in motor steps, each running "Stage:C 1s spot".
const long kWaferSpots[] = {1000, 2000, 4000};

const Template* templateNamed(const char* name) {
  for (const Template& shape : kTemplates)
    if (std::string_view(shape.name) == name) return &shape;
  return nullptr;
}

// The template's captions and values, as the script editor gives them to a row that names it.
void putOptions(dao::Recordset& rows, const Options& options, const char* fixed) {
  int slot = 0;
  for (const auto& [caption, value] : options) {
    const std::string n = std::to_string(++slot);
    rows["o" + n] = com::Variant(caption);
    rows["ov" + n] = com::Variant(value);
    rows[fixed + n] = com::Variant(false);
  }
}

void setUpWorkgroup() {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  serialize::installProgramDatabases(self.parent_path().parent_path() / "share" / "tarnex");
  serialize::installDemoWorkgroup();
}

void addTemplates(dao::Database& db) {
  auto rows = db.OpenRecordset("tblTemplate", dao::dbOpenDynaset);
  for (const Template& shape : kTemplates) {
    rows->AddNew();
    (*rows)["TemplateType"] = com::Variant(shape.type);
    (*rows)["templateName"] = com::Variant(shape.name);
    putOptions(*rows, shape.options, "s");
    rows->Update();
  }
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
    for (const Line& line : recipe.lines) {
      lines->AddNew();
      (*lines)["experimentlink"] = id;
      (*lines)["Sort"] = com::Variant(++sort);
      (*lines)["funcType"] = com::Variant(line.type);
      (*lines)["funcName"] = com::Variant(line.name);
      const Template* shape = templateNamed(line.name);
      const Options options = shape                                    ? shape->options
                              : std::string_view(line.type) == "Label" ? Options{{"Label", line.name}}
                                                                       : line.options;
      putOptions(*lines, options, "P");
      (*lines)["Rows"] = com::Variant(short{2});
      (*lines)["Cols"] = com::Variant(static_cast<short>(options.size()));
      lines->Update();
    }
  }
}

void addProfileRegions(dao::Database& db) {
  auto regions = db.OpenRecordset("tblDepthProfile", dao::dbOpenDynaset);
  for (const auto& [name, centre, width] : kProfileRegions) {
    regions->AddNew();
    (*regions)["TableName"] = com::Variant("Layers profile");
    (*regions)["RegionName"] = com::Variant(name);
    (*regions)["CBE"] = com::Variant(centre);
    (*regions)["ScanType"] = com::Variant(true);
    (*regions)["WW"] = com::Variant(width);
    (*regions)["Scans/Time"] = com::Variant("1");
    (*regions)["Res#"] = com::Variant(2.0);
    (*regions)["EV/Step"] = com::Variant(0.1);
    regions->Update();
  }
}

void addPositionTable(dao::Database& db) {
  auto header = db.OpenRecordset("tblTemplate", dao::dbOpenDynaset);
  header->AddNew();
  (*header)["TemplateType"] = com::Variant("PT M");
  (*header)["templateName"] = com::Variant("Wafer");
  for (const char* axis : {"Xms", "Yms", "Zms"}) (*header)[axis] = com::Variant("RAW");
  (*header)["RMS"] = com::Variant("DEG");
  header->Update();
  auto spots = db.OpenRecordset("tblPositionTabls", dao::dbOpenDynaset);
  short sort = 0;
  for (long x : kWaferSpots) {
    spots->AddNew();
    (*spots)["TableName"] = com::Variant("Wafer");
    (*spots)["Sort"] = com::Variant(++sort);
    (*spots)["position"] = com::Variant("spot " + std::to_string(sort));
    (*spots)["Recipe"] = com::Variant("Stage:C 1s spot");
    (*spots)["x"] = com::Variant(static_cast<double>(x));
    for (const char* axis : {"y", "Z", "r"}) (*spots)[axis] = com::Variant(0.0);
    spots->Update();
  }
}

}  // namespace

int main() {
  // A demonstration never seeds the user's own machine root by default.
  const char* root = std::getenv("TARNEX_ROOT");
  if (!root || !*root) {
    std::fprintf(stderr, "vorncapdemo: TARNEX_ROOT names no machine root to seed\n");
    return 2;
  }
  try {
    setUpWorkgroup();
    auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
    if (vorndialogs::storedInterfaceType(configuration.readString("InterfaceType").value_or("")).empty())
      vorndialogs::WriteMotionConfiguration({"6K4", {true, true, false, true}});
    if (!std::filesystem::exists(configuration.readString("SignatureFilePath").value_or(""))) {
      const auto signature = fs::programFolder() / "flat.sig";
      std::ofstream out(signature);
      for (int channel = 0; channel < 128; ++channel) out << "1.0\n";
      configuration.writeString("SignatureFilePath", signature.string());
    }
    // The analysis program's demonstration may have made the project first.
    const auto project = fs::dataFolder() / "Demo.mdb";
    const auto marker = fs::dataFolder() / ".vorncapdemo";
    if (std::filesystem::exists(marker)) return 0;
    vorncore::ProgramDatabases databases;
    vorncore::OpenProgramDatabase(databases);
    if (!std::filesystem::exists(project))
      std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", project);
    auto db = databases.SecuredWorkspace->OpenDatabase(project.string());
    addTemplates(*db);
    addRecipes(*db);
    addProfileRegions(*db);
    addPositionTable(*db);
    vornscript::WorkingCopies(databases.ProgramDb)
        .load({project.string(), kRecipes[0].category, kRecipes[0].name, false, true, std::nullopt},
              vornscript::CopyType::Normal);
    databases.SecuredWorkspace->Close();
    std::ofstream(marker) << "seeded\n";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorncapdemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
