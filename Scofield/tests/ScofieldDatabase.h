/*
 * Builds Jet test databases through DAO, so that a lookup can load tables with known content. The
 * writer creates the file, completes the field list, and only then appends the definition to the
 * database, since the recordset is opened on the finished table. The generator supplies rows whose
 * values follow from their position.
 */
#pragma once
// Jet databases holding a table "Scofield" with the nine fields in their order.
#include <string>
#include <vector>

#include "dao/Constants.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/TableDef.h"

struct ScofieldRecord {
  std::string line;
  long atomic;
  double energy, crossSection, lbe, ube;
  std::string symbol, name;
  bool principal;
};

inline void writeScofieldDatabase(const std::string& path, const std::vector<ScofieldRecord>& records) {
  dao::DBEngine engine;
  auto db = engine.CreateDatabase(path);
  auto table = db->CreateTableDef("Scofield");
  auto add = [&](const char* name, dao::DataTypeEnum type, long size = 0) {
    table->Fields().Append(table->CreateField(name, type, size));
  };
  add("Element", dao::dbText, 20);
  add("Atomic", dao::dbLong);
  add("TipicalEv", dao::dbDouble);
  add("CrossSec", dao::dbDouble);
  add("Lbe", dao::dbDouble);
  add("Ube", dao::dbDouble);
  add("Symol", dao::dbText, 4);
  add("Name", dao::dbText, 30);
  add("Principle", dao::dbBoolean);
  db->TableDefs().Append(table);
  auto rs = db->OpenRecordset("Scofield");
  // Each row needs its own AddNew and Update pair; an empty vector leaves a table without rows.
  for (const auto& r : records) {
    rs->AddNew();
    (*rs)["Element"] = com::Variant(r.line);
    (*rs)["Atomic"] = com::Variant(r.atomic);
    (*rs)["TipicalEv"] = com::Variant(r.energy);
    (*rs)["CrossSec"] = com::Variant(r.crossSection);
    (*rs)["Lbe"] = com::Variant(r.lbe);
    (*rs)["Ube"] = com::Variant(r.ube);
    (*rs)["Symol"] = com::Variant(r.symbol);
    (*rs)["Name"] = com::Variant(r.name);
    (*rs)["Principle"] = com::Variant(r.principal);
    rs->Update();
  }
  rs->Close();
  db->Close();
}

// n records "Xx 1s" with atomic number and energy counting up.
inline std::vector<ScofieldRecord> countingRecords(int n) {
  std::vector<ScofieldRecord> records;
  // For i = 3 this gives line "Xx 3s", atomic number 3, energy 103 and window 98 to 108; only row
  // 0 is principal.
  for (int i = 0; i < n; ++i)
    records.push_back({"Xx " + std::to_string(i) + "s", i, 100.0 + i, 1.0, 95.0 + i, 105.0 + i, "Xx", "test", i == 0});
  return records;
}
