// Seeds the machine root for a demonstration of the analysis program, once (`--reseed` starts
// again): the delivered databases and the workgroup (its account made with a random password
// when none is set up), the project database "Demo.mdb" of the data folder with the given
// old-format data file imported and a unit "Demo" / "C O survey" of model spectra (survey,
// C 1s, O 1s, acquired with the aluminium source) whose analysis "DR1" has the C 1s and O 1s peaks
// fitted and identified, and that project on the most-recent list. Prints its path.
// The machine root is the one TARNEX_ROOT names; without it nothing is seeded.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MostRecent.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "vb/Dates.h"

namespace {

using com::Variant;

void setUpWorkgroup() {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  serialize::installProgramDatabases(self.parent_path().parent_path() / "share" / "tarnex");
  serialize::installDemoWorkgroup();
}

void importDataFile(const std::shared_ptr<dao::Database>& db, const std::string& file) {
  auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
  Variant doc = com::callMethod(reduction.get(), "ImportSpectra", {Variant(file), Variant(0)});
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  Variant message("");
  com::callMethod(serializer.get(), "SaveZuziviImport",
                  {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
}

struct Line {
  const char* name;  // as the table "scofield" names it
  double be;
  double fwhm;
  double height;
};

struct Region {
  const char* name;
  double lowBe;
  double width;
  double step;
  std::vector<Line> lines;
};

const Region kRegions[] = {
    {"Survey", 0, 1100, 1, {{"C 1s", 284.8, 1.6, 2000}, {"O 1s", 531.5, 1.8, 5200}}},
    {"C 1s", 278, 16, 0.1, {{"C 1s", 284.8, 1.3, 9000}, {"C 1s", 288.6, 1.3, 4500}}},
    {"O 1s", 524, 16, 0.1, {{"O 1s", 531.5, 1.6, 14000}}},
};

// Counts of a model spectrum: the lines on a background that steps up below each of them.
std::vector<LONG> modelCounts(const Region& region) {
  const auto points = static_cast<std::size_t>(region.width / region.step + 0.5) + 1;
  std::vector<LONG> counts(points);
  for (std::size_t i = 0; i < points; ++i) {
    // Point 0 has the highest binding energy.
    const double be = region.lowBe + (points - 1 - i) * region.step;
    double value = 800 + 0.4 * be;
    for (const Line& line : region.lines) {
      const double x = (be - line.be) / (line.fwhm / 2.3548);
      value += line.height * std::exp(-0.5 * x * x) + 0.08 * line.height * (0.5 + 0.5 * std::erf(x / 1.4142));
    }
    counts[i] = static_cast<LONG>(value + 20 * std::sin(7.3 * static_cast<double>(i)));
  }
  return counts;
}

// A line of the cross-section table "scofield" as element identification reads it: its 0-based
// row, the atomic number and line energy (fields 1 and 2) and the cross-section (field 3).
struct TableLine {
  long row;
  std::string atomId;
  double crossSection;
};

std::map<std::string, TableLine> tableLines(dao::Database& programDb) {
  std::map<std::string, TableLine> lines;
  long row = 0;
  for (auto rs = programDb.OpenRecordset("scofield", dao::dbOpenSnapshot); !rs->Eof(); rs->MoveNext(), ++row) {
    const double crossSection = rs->Fields(3L)->Value().toDouble();
    lines.emplace(rs->Fields(0L)->Value().toString(),
                  TableLine{row, rs->Fields(1L)->Value().toString() + ":" + rs->Fields(2L)->Value().toString(),
                            crossSection == 0 ? 999 : crossSection});
  }
  return lines;
}

void setEntry(IDispatch* owner, const char* name, const Variant& value) {
  IDispatch* properties = com::getProperty(owner, "Properties").pdispVal;
  try {
    com::callMethod(properties, "Remove", {Variant(name)});
  } catch (const com::ComError&) {}
  com::callMethod(properties, "Add", {Variant(name), value});
}

// Fits the spectrum and identifies every peak with the line as element identification does.
void fitAndIdentify(IDispatch* spectrum, const std::string& name, const TableLine& line) {
  const LONG npts = com::getProperty(spectrum, "Npts").toLong();
  Variant found = com::callMethod(spectrum, "SearchForPeaks", {Variant(npts - 8), Variant(LONG{7}), Variant(false)});
  Variant group = com::callMethod(spectrum, "PeakFitFromDescriptors", {found});
  if (group.type() != VT_DISPATCH || !group.pdispVal) return;
  setEntry(group.pdispVal, "XPSLine", Variant(name));
  IDispatch* peaks = com::getProperty(group.pdispVal, "Peaks").pdispVal;
  for (LONG i = 1; i <= com::getProperty(peaks, "Count").toLong(); ++i) {
    IDispatch* peak = com::callMethod(peaks, "Item", {Variant(i)}).pdispVal;
    com::putProperty(peak, "ChemicalID", Variant(std::to_string(line.row)));
    com::putProperty(peak, "SensFactorExp", com::getProperty(spectrum, "SensFactorExp"));
    com::putProperty(peak, "SensitivityFactor", Variant(line.crossSection));
    com::putProperty(peak, "IsIncluded", Variant(true));
    setEntry(peak, "CrossSec", Variant(line.crossSection));
    setEntry(peak, "AtomID", Variant(line.atomId));
    setEntry(peak, "XPSLine", Variant(name));
  }
}

// The satellite-group text of the aluminium source, as an acquisition stores it with a spectrum.
std::string aluminiumSource() {
  auto engine = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
  Variant group = com::callMethod(engine.get(), "CreateBuiltinSatelliteGroup", {Variant(LONG{1})});
  return com::callMethod(group.pdispVal, "Serialize").toString();
}

void addDemoUnit(const std::shared_ptr<dao::Database>& db, dao::Database& programDb) {
  const auto lines = tableLines(programDb);
  const std::string source = aluminiumSource();
  auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
  com::putProperty(doc.get(), "DocPath", Variant("Demo/C O survey"));
  com::putProperty(doc.get(), "DocName", Variant("C O survey"));
  com::putProperty(doc.get(), "DocDescription", Variant("Model spectra of a carbon and oxygen surface"));
  IDispatch* datasets = com::getProperty(doc.get(), "Datasets").pdispVal;
  for (const Region& region : kRegions) {
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    com::putProperty(spectrum.get(), "Data",
                     Variant::fromArray(com::SafeArray::of(VT_I4, modelCounts(region)).Detach()));
    com::putProperty(spectrum.get(), "LowBe", Variant(region.lowBe));
    com::putProperty(spectrum.get(), "DBe", Variant(region.step));
    com::putProperty(spectrum.get(), "Name", Variant(region.name));
    com::putProperty(spectrum.get(), "Region", Variant(region.name));
    com::putProperty(spectrum.get(), "Method",
                     Variant(region.lines.size() > 1 && region.width > 100 ? "Survey" : "HiRes"));
    com::putProperty(spectrum.get(), "SOperator", Variant("demo"));
    com::putProperty(spectrum.get(), "NScans", Variant(LONG{4}));
    com::putProperty(spectrum.get(), "DwellMs", Variant(LONG{100}));
    com::putProperty(spectrum.get(), "XRayType", Variant(source));
    Variant now(vb::Now());
    now.vt = VT_DATE;
    com::putProperty(spectrum.get(), "EndTime", now);
    com::callMethod(datasets, "Add", {Variant(spectrum.get())});
    if (region.width < 100) {
      const std::string line = region.lines.front().name;
      fitAndIdentify(spectrum.get(), line, lines.at(line));
    }
  }
  Variant message("");
  com::callMethod(
      com::createObject<IDispatch>("Serdalon.EDocSerializer2").get(), "SaveZuziviImport",
      {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), Variant(doc.get()), Variant::byRef(&message)});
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
      auto db = workspace->OpenDatabase(project.string());
      importDataFile(db, argv[argc - 1]);
      addDemoUnit(db, *workspace->OpenDatabase((fs::programFolder() / "programdb.mdb").string()));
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
