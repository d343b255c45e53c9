// Hostile project databases scanned by the index, with the upgrade and repair before it.
// The input is lines: "T" starts from the delivered template instead of an old database,
// "V<text>" stores <text> as the schema version, and a line "<table letter><values>" adds a
// row, its values separated by '|' ("~" for Null): R RawtblDoc, D tblDoc, r RawDataSets,
// d DataSets, g CompositionGroups, p PeakList, a Annotations.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "serializetesting/LegacyDatabase.h"
#include "FuzzRows.h"
#include "MdbIndexObject.h"
#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "testing/TempMachineRoot.h"

namespace {

namespace stdfs = std::filesystem;
using serialize::fuzz::Table;

const Table tables[] = {
    {'R', "RawtblDoc", {"DocDate", "Project", "Experiment", "DocDesc"}},
    {'D', "tblDoc", {"DocName", "ParentID", "Project", "Experiment", "DocDate"}},
    {'r',
     "RawDataSets",
     {"DocID", "name", "Project Name", "Experiment Name", "DocDate", "EndTime", "GroupID", "region", "npts",
      "obsolete"}},
    {'d',
     "DataSets",
     {"DocID", "name", "Project Name", "Experiment Name", "DocDate", "GroupID", "XRayType", "obsolete"}},
    {'g', "CompositionGroups", {"DatasetID", "XPSLine"}},
    {'p', "PeakList", {"PeakGroupID"}},
    {'a', "Annotations", {"Parent", "Annotationtype", "Caption"}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static dao::DBEngine engine;
  const std::vector<std::string_view> lines =
      serialize::fuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const stdfs::path file = machineRoot.path() / "scan.mdb";
  stdfs::remove(file);
  {
    std::shared_ptr<dao::Database> db;
    if (!lines.empty() && lines[0] == "T") {
      stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
      db = engine.OpenDatabase(file.string());
    } else {
      db = engine.CreateDatabase(file.string());
      dao::runDdl(*db, serialize::test::legacyDatabaseDdl());
    }
    for (std::string_view line : lines) {
      if (line.empty() || line[0] != 'V') continue;
      try {
        db->Properties().Append(db->CreateProperty("CorvaneDataVersion", dao::dbText, com::Variant(line.substr(1))));
      } catch (const std::exception&) {}
    }
    serialize::fuzz::addRows(*db, tables, lines);
    db->Close();
  }
  auto index = com::make<serialize::MdbIndexObject>();
  com::ComPtr<_MdbIndex> scanner(index.get());
  scanner->ScanFile(com::Bstr(file.string()));
  com::takeErrorInfo();
  return 0;
}
