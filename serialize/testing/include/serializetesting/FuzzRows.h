#pragma once
// Rows that a fuzz input puts into a project database: one line per row, its values
// separated by '|' ("~" for Null), the table named by the line's first letter.
#include <cstddef>
#include <string_view>
#include <vector>

#include "dao/Database.h"

namespace serialize::fuzz {

struct Table {
  char letter;
  const char* name;
  std::vector<const char*> fields;
};

inline std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1))
    parts.push_back(text.substr(0, end));
  parts.push_back(text);
  return parts;
}

// Adds the row; the engine refuses what does not fit its fields.
inline void addRow(dao::Database& db, const Table& table, std::string_view line) {
  try {
    auto rs = db.OpenRecordset(table.name, dao::dbOpenTable);
    rs->AddNew();
    auto values = split(line, '|');
    for (std::size_t i = 0; i < values.size() && i < table.fields.size(); ++i)
      rs->Fields(table.fields[i])->Value(values[i] == "~" ? com::Variant::null() : com::Variant(values[i]));
    rs->Update();
  } catch (const std::exception&) {}
}

// Adds a row for each line whose first letter names one of the tables.
template <std::size_t N>
void addRows(dao::Database& db, const Table (&tables)[N], const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines)
    for (const Table& table : tables)
      if (!line.empty() && line[0] == table.letter) addRow(db, table, line.substr(1));
}

}  // namespace serialize::fuzz
