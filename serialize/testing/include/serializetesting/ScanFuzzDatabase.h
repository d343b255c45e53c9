#pragma once
// The project database of an input of the index's fuzz target. The input is lines: "T"
// starts from the delivered template instead of an old database, "V<text>" stores <text> as
// the schema version, and a line "<table letter><values>" adds a row, its values separated
// by '|' ("~" for Null): R RawtblDoc, D tblDoc, r RawDataSets, d DataSets,
// g CompositionGroups, p PeakList, a Annotations.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "serializetesting/FuzzRows.h"
#include "serializetesting/LegacyDatabase.h"

namespace serialize::fuzz {

inline const Table scanTables[] = {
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

// The files an input's database is copied from: the template, and an old database (none:
// each old database is made anew from the old tables).
struct ScanBases {
  std::filesystem::path templateFile;
  std::filesystem::path oldFile{};
};

// Writes the input's database as `file`, replacing what was there.
inline void writeScanDatabase(dao::DBEngine& engine, const std::filesystem::path& file, std::string_view input,
                              const ScanBases& bases) {
  const std::vector<std::string_view> lines = split(input, '\n');
  std::filesystem::remove(file);
  std::shared_ptr<dao::Database> db;
  if (!lines.empty() && lines[0] == "T") {
    std::filesystem::copy_file(bases.templateFile, file);
    db = engine.OpenDatabase(file.string());
  } else if (!bases.oldFile.empty()) {
    std::filesystem::copy_file(bases.oldFile, file);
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
  addRows(*db, scanTables, lines);
  db->Close();
}

inline void writeScanDatabase(dao::DBEngine& engine, const std::filesystem::path& file, std::string_view input,
                              const std::filesystem::path& templateFile) {
  writeScanDatabase(engine, file, input, ScanBases{templateFile});
}

}  // namespace serialize::fuzz
