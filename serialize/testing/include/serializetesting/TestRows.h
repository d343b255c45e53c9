#pragma once
// Rows written straight into a project database's tables.
#include <initializer_list>
#include <string>
#include <utility>

#include "dao/Database.h"

namespace serialize::test {

// Adds a row with the values given to an open table; its key as the engine assigned it.
inline long addRow(dao::Recordset& rs, std::initializer_list<std::pair<const char*, com::Variant>> values,
                   const char* key = "ID") {
  rs.AddNew();
  for (const auto& [field, value] : values) rs.Fields(field)->Value(value);
  long id = rs.Fields(key)->Value().toLong();
  rs.Update();
  return id;
}

inline long addRow(dao::Database& db, const std::string& table,
                   std::initializer_list<std::pair<const char*, com::Variant>> values, const char* key = "ID") {
  return addRow(*db.OpenRecordset(table, dao::dbOpenTable), values, key);
}

}  // namespace serialize::test
