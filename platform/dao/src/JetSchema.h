#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "dao/Constants.h"

namespace dao {

// What the SQL translator needs to know of a table's columns.
struct ColumnInfo {
  std::string name;
  DataTypeEnum type = dbText;
  long size = 0;
  long attributes = 0;
  bool required = false;
  bool allowZeroLength = false;
  std::string defaultValue;    // Jet expression text, empty when none
  bool storedDefault = false;  // the table itself gives the column a value when an insert leaves it out

  bool isCounter() const { return (attributes & dbAutoIncrField) != 0; }
};

struct TableInfo {
  std::string name;
  std::vector<ColumnInfo> columns;

  const ColumnInfo* column(std::string_view name) const;
};

// Tables and stored queries of one database, looked up without regard to case.
class SchemaLookup {
 public:
  virtual ~SchemaLookup() = default;
  virtual const TableInfo* table(std::string_view name) const = 0;
  // The SQL of a stored query and its stored name, or nullptr.
  virtual const std::string* storedQuery(std::string_view name, std::string* storedName) const = 0;
};

}  // namespace dao
