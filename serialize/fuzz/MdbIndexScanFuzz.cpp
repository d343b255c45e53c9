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

#include "../tests/LegacyDatabase.h"
#include "MdbIndexObject.h"
#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "testing/TempMachineRoot.h"

namespace {

namespace stdfs = std::filesystem;

struct Table {
  char letter;
  const char* name;
  std::vector<const char*> fields;
};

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

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1))
    parts.push_back(text.substr(0, end));
  parts.push_back(text);
  return parts;
}

// Adds the row; the engine refuses what does not fit its fields.
void addRow(dao::Database& db, const Table& table, std::string_view line) {
  try {
    auto rs = db.OpenRecordset(table.name, dao::dbOpenTable);
    rs->AddNew();
    auto values = split(line, '|');
    for (std::size_t i = 0; i < values.size() && i < table.fields.size(); ++i)
      rs->Fields(table.fields[i])->Value(values[i] == "~" ? com::Variant::null() : com::Variant(values[i]));
    rs->Update();
  } catch (const std::exception&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static dao::DBEngine engine;
  const std::vector<std::string_view> lines = split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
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
      if (line.empty()) continue;
      if (line[0] == 'V') {
        try {
          db->Properties().Append(db->CreateProperty("CorvaneDataVersion", dao::dbText, com::Variant(line.substr(1))));
        } catch (const std::exception&) {}
      }
      for (const Table& table : tables)
        if (line[0] == table.letter) addRow(*db, table, line.substr(1));
    }
    db->Close();
  }
  auto index = com::make<serialize::MdbIndexObject>();
  com::ComPtr<_MdbIndex> scanner(index.get());
  scanner->ScanFile(com::Bstr(file.string()));
  com::takeErrorInfo();
  return 0;
}
