// Jet SQL statements, find criteria and field defaults through the lexer, the parser, the
// translator and the placeholder rewriting; what translates must be one statement that SQLite's
// parser takes.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "Catalog.h"
#include "JetTranslator.h"
#include "Placeholders.h"
#include "SqliteConnection.h"

namespace {

using namespace dao;

ColumnInfo column(const char* name, DataTypeEnum type, long size = 0) {
  ColumnInfo c;
  c.name = name;
  c.type = type;
  c.size = size;
  return c;
}

struct Schema {
  Schema() : db(":memory:", SqliteConnection::Mode::Create), catalog(db) {
    TableInfo t{
        "tblItem",
        {column("ID", dbLong), column("Name", dbText, 50), column("Flag", dbBoolean), column("Amount", dbDouble),
         column("When", dbDate), column("Note", dbMemo), column("Size Of", dbInteger)}};
    t.columns[0].attributes = dbAutoIncrField;
    catalog.createTable(t, {});
    catalog.createTable({"tblPart", {column("PartID", dbLong), column("ItemID", dbLong), column("Label", dbText, 20)}},
                        {});
    catalog.saveQuery("qryItems", "PARAMETERS nm Text ( 50 ); SELECT * FROM tblItem WHERE Name = [nm];");
    catalog.saveQuery(
        "qryParts", "SELECT tblPart.*, tblItem.Name FROM tblPart INNER JOIN qryItems ON tblPart.ItemID = qryItems.ID");
    fields = JetTranslator(catalog).translate("SELECT * FROM tblItem").columns;
  }
  SqliteConnection db;
  Catalog catalog;
  std::vector<ResultColumn> fields;
};

bool isSyntaxError(std::string_view message) {
  for (std::string_view start : {"near ", "unrecognized token", "incomplete input"})
    if (message.substr(0, start.size()) == start) return true;
  return false;
}

// SQL that the translator gave, with its placeholders made plain as the layer prepares it: SQLite
// may refuse it as too deep, never as malformed or as more than one statement, and it sees
// every plain placeholder.
void checkPrepares(sqlite3* db, const std::string& translated) {
  auto plain = plainPlaceholders(translated, sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  const std::string& sql = plain ? plain->sql : translated;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), &stmt, &tail);
  std::string message = sqlite3_errmsg(db);
  if (rc == SQLITE_OK && plain && sqlite3_bind_parameter_count(stmt) != static_cast<int>(plain->numbers.size()))
    std::abort();
  sqlite3_finalize(stmt);
  if (rc == SQLITE_OK && std::string_view(tail).find_first_not_of(" \t\r\n") != std::string_view::npos) std::abort();
  if (rc != SQLITE_OK && isSyntaxError(message)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Schema schema;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  JetTranslator translator(schema.catalog);
  try {
    checkPrepares(schema.db.handle(), translator.translate(text).sql);
  } catch (const std::exception&) {}
  try {
    checkPrepares(schema.db.handle(), translator.translateCriteria(text, schema.fields).sql);
  } catch (const std::exception&) {}
  try {
    checkPrepares(schema.db.handle(), "SELECT " + translator.translateDefault(text));
  } catch (const std::exception&) {}
  return 0;
}
