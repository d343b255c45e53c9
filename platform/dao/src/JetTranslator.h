#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ColumnNames.h"
#include "JetAst.h"
#include "JetSchema.h"

namespace dao {

// A parameter of a translated statement; its SQL number is its position + 1.
struct ParameterInfo {
  std::string name;
  DataTypeEnum type = dbText;
  bool declared = false;
  int positional = -1;  // index of a ? argument, -1 for a named parameter
  int field = -1;       // criteria only: index of the recordset field it reads
};

struct ColumnOrigin {
  std::string table;
  std::string column;
};

// One column of a translated SELECT.
struct ResultColumn {
  std::string name;                    // field name; "alias.name" when several columns share a name
  std::string plainName;               // field name without the qualifier
  std::string source;                  // alias of the FROM source it came from, empty for an expression
  std::optional<ColumnOrigin> origin;  // the base column when the column is a plain column
  DataTypeEnum type = dbText;
  bool typeKnown = false;
  long size = 0;
  std::string baseColumn;  // column of the base table it writes, empty when read-only
};

struct Translation {
  ast::Statement::Kind kind = ast::Statement::Kind::Select;
  std::string sql;
  std::vector<ParameterInfo> parameters;
  std::vector<ResultColumn> columns;  // SELECT only
  std::string baseTable;    // SELECT: set when rows can be written back; the SQL then ends with the rowid column
  std::string targetTable;  // INSERT, UPDATE, DELETE: the table written
  std::shared_ptr<ColumnNames> names;  // SELECT kept for recordsets: the columns by field name
};

// Translates Jet SQL into SQLite SQL against one database's schema.
class JetTranslator {
 public:
  explicit JetTranslator(const SchemaLookup& schema) : schema_(schema) {}

  Translation translate(std::string_view sql) const;

  // A find criterion over the fields of a recordset, as "SELECT <0 or 1>".
  Translation translateCriteria(std::string_view criteria, const std::vector<ResultColumn>& fields) const;

  // The SQL of a field's default value expression (a leading '=' is allowed).
  std::string translateDefault(std::string_view expression) const;
  // Whether a default value is the same at every use: a value, or an expression without calls.
  bool defaultIsFixed(std::string_view expression) const;

 private:
  const SchemaLookup& schema_;
};

// The identifier in double quotes, for SQLite.
std::string quoteIdentifier(std::string_view name);

// The text as an SQL string literal, in single quotes.
std::string quoteString(std::string_view text);

}  // namespace dao
