/*
 * Keeps the Jet view of an SQLite file: tables and stored queries are cached by folded name, while
 * indexes, relations and properties are read from the MSys tables at each call. A change works
 * inside a Savepoint on the SQLite schema and the MSys rows together, has rebuildTriggers() renew
 * the rule triggers where rules are touched, and ends with release() and changed(). changed()
 * raises user_version, by which refresh() on another connection learns that it must reload. load()
 * replaces both maps, so pointers and references from table(), existingTable() and storedQuery()
 * do not outlive it.
 */
#include "Catalog.h"

#include <algorithm>
#include <unordered_map>

#include "JetText.h"
#include "JetTranslator.h"
#include "dao/JetError.h"

namespace dao {
namespace {

// IF NOT EXISTS lets this run again before each change, but a column added here does not reach a
// file that already has the table. The INSERT statements below name no columns, so their values
// must follow this order and number. The name columns use SQLite's default binary comparison, so a
// row is found only by its exact stored spelling.
constexpr const char* systemTables =
    "CREATE TABLE IF NOT EXISTS MSysFields(tbl TEXT NOT NULL, fld TEXT NOT NULL, ordinal INTEGER, type INTEGER,"
    " size INTEGER, attributes INTEGER, required INTEGER, allowzerolength INTEGER, defaultvalue TEXT,"
    " PRIMARY KEY(tbl, fld));"
    "CREATE TABLE IF NOT EXISTS MSysIndexes(tbl TEXT NOT NULL, name TEXT NOT NULL, sqlname TEXT, isprimary INTEGER,"
    " isunique INTEGER, required INTEGER, ignorenulls INTEGER, PRIMARY KEY(tbl, name));"
    "CREATE TABLE IF NOT EXISTS MSysIndexFields(tbl TEXT NOT NULL, idx TEXT NOT NULL, ordinal INTEGER NOT NULL,"
    " fld TEXT NOT NULL, descending INTEGER, PRIMARY KEY(tbl, idx, ordinal));"
    "CREATE TABLE IF NOT EXISTS MSysRelations(name TEXT PRIMARY KEY, tbl TEXT NOT NULL, foreigntbl TEXT NOT NULL,"
    " attributes INTEGER);"
    "CREATE TABLE IF NOT EXISTS MSysRelationFields(relation TEXT NOT NULL, ordinal INTEGER NOT NULL, fld TEXT,"
    " foreignfld TEXT, PRIMARY KEY(relation, ordinal));"
    "CREATE TABLE IF NOT EXISTS MSysQueries(name TEXT PRIMARY KEY, sql TEXT);"
    "CREATE TABLE IF NOT EXISTS MSysProps(container TEXT NOT NULL, object TEXT NOT NULL, field TEXT NOT NULL,"
    " name TEXT NOT NULL, type INTEGER, value, PRIMARY KEY(container, object, field, name));";

// The catalog's own tables and SQLite's; other names beginning with MSys are ordinary tables.
bool isSystemName(std::string_view name) {
  for (const char* table : {"MSysFields", "MSysIndexes", "MSysIndexFields", "MSysRelations", "MSysRelationFields",
                            "MSysQueries", "MSysProps"})
    if (jettext::equal(name, table)) return true;
  // For a name shorter than seven characters substr() gives the whole name, which cannot equal the
  // prefix.
  return jettext::fold(name.substr(0, 7)) == "sqlite_";
}

// The values a number field holds, as SQL; beyond them a value is a numeric field overflow.
struct NumberRange {
  DataTypeEnum type;
  const char* low;
  const char* high;
};

constexpr NumberRange numberRanges[] = {
    {dbByte, "0", "255"},
    {dbInteger, "-32768", "32767"},
    {dbLong, "-2147483648", "2147483647"},
    {dbSingle, "-3.402823466e38", "3.402823466e38"},
    {dbCurrency, "-922337203685477.5808", "922337203685477.5807"},
};

// Null for a type without a range, such as dbDouble; rebuildTriggers() then writes no range check
// for the column.
const NumberRange* numberRange(DataTypeEnum type) {
  for (const NumberRange& r : numberRanges)
    if (r.type == type) return &r;
  return nullptr;
}

SqlValue text(std::string_view s) { return SqlValue::text(std::string(s)); }
SqlValue number(std::int64_t v) { return SqlValue::integer(v); }

// Groups schema changes so that a failure leaves nothing half done; what the catalog
// read meanwhile is read again.
class Savepoint {
 public:
  // Outside a transaction SQLite starts one for the savepoint and commits it at RELEASE. Inside
  // one the savepoint nests, and the changes still depend on the outer commit.
  Savepoint(SqliteConnection& db, Catalog& catalog) : db_(db), catalog_(catalog) { db_.exec("SAVEPOINT jet_catalog"); }
  // Undoes everything since the constructor unless release() completed; a RELEASE that throws
  // leaves released_ false and is rolled back here too. ROLLBACK TO keeps the savepoint open,
  // hence the RELEASE after it. Errors are swallowed because this may run while another exception
  // is on its way.
  ~Savepoint() {
    if (released_) return;
    try {
      db_.exec("ROLLBACK TO jet_catalog; RELEASE jet_catalog");
    } catch (...) {}
    // load() may have run inside the savepoint, so the maps can describe a schema that has just
    // been undone.
    catalog_.invalidate();
  }
  void release() {
    db_.exec("RELEASE jet_catalog");
    released_ = true;
  }

 private:
  SqliteConnection& db_;
  Catalog& catalog_;
  bool released_ = false;
};

// Derives a field type from the declared SQL type. The order of the tests matters, int coming
// first as in SQLite's affinity rules: FLOATING POINT contains int and gives dbLong, VARCHAR(20)
// gives dbMemo, NUMERIC matches nothing and gives dbDouble. counter needs both pk and exactly
// INTEGER; an INT key stays a plain dbLong, since SQLite makes only INTEGER PRIMARY KEY an alias
// of the rowid.
DataTypeEnum inferredType(std::string_view declared, bool& counter, bool pk) {
  std::string d = jettext::fold(declared);
  counter = false;
  if (d.find("int") != std::string::npos) {
    counter = pk && d == "integer";
    return dbLong;
  }
  if (d.find("char") != std::string::npos || d.find("text") != std::string::npos) return dbMemo;
  if (d.find("real") != std::string::npos || d.find("floa") != std::string::npos || d.find("doub") != std::string::npos)
    return dbDouble;
  if (d.find("blob") != std::string::npos || d.empty()) return dbLongBinary;
  return dbDouble;
}

}  // namespace

Catalog::Catalog(SqliteConnection& db) : db_(db) { load(); }

// Throws jetInvalidName for a name that cannot be used. The limit of 64 counts bytes, so accented
// letters in UTF-8 reach it with fewer characters. The cast matters where char is signed: bytes
// from 128 up would be negative and count as control characters.
void Catalog::checkName(std::string_view name) {
  bool bad = name.empty() || name.size() > 64 || name.front() == ' ';
  for (char c : name)
    if (c == '.' || c == '!' || c == '`' || c == '[' || c == ']' || static_cast<unsigned char>(c) < 32) bad = true;
  if (bad) throwJetError(jetInvalidName, {name});
}

// The pointer leads into tables_ and is dead after the next load(), which is why the changing
// methods copy the names they still need later.
const TableInfo* Catalog::table(std::string_view name) const {
  auto it = tables_.find(jettext::fold(name));
  return it == tables_.end() ? nullptr : &it->second;
}

// Returns the SQL text, or null. storedName receives the spelling under which the query was saved
// and is left alone when nothing is found; saveQuery() relies on that to keep the caller's name
// for a new query.
const std::string* Catalog::storedQuery(std::string_view name, std::string* storedName) const {
  auto it = queries_.find(jettext::fold(name));
  if (it == queries_.end()) return nullptr;
  if (storedName) *storedName = it->second.first;
  return &it->second.second;
}

const TableInfo& Catalog::existingTable(std::string_view name) const {
  const TableInfo* t = table(name);
  if (!t) throwJetError(jetInputTableNotFound, {name});
  return *t;
}

// The order is that of the folded keys, not the order in which the tables were made.
std::vector<std::string> Catalog::tableNames() const {
  std::vector<std::string> out;
  for (const auto& [key, t] : tables_) out.push_back(t.name);
  return out;
}

std::vector<std::string> Catalog::queryNames() const {
  std::vector<std::string> out;
  for (const auto& [key, q] : queries_) out.push_back(q.first);
  return out;
}

// Reloads when another connection changed the schema or the catalog, and returns whether it did.
// data_version moves with commits of other connections, so an equal value ends the test early. If
// they changed only ordinary rows, schema_version and user_version are still the noted ones and
// the maps stay. This connection's own changes are noted by changed().
bool Catalog::refresh() {
  std::int64_t dv = db_.dataVersion();
  if (dv == dataVersion_) return false;
  dataVersion_ = dv;
  auto versions = db_.query(
      "SELECT (SELECT schema_version FROM pragma_schema_version), "
      "(SELECT user_version FROM pragma_user_version)");
  if (versions[0][0].asInteger() == schemaVersion_ && versions[0][1].asInteger() == userVersion_) return false;
  load();
  return true;
}

// Builds both maps aside and moves them in at the end, so a query that throws leaves the old ones
// in place. Columns come from SQLite's schema with inferred types first; MSysFields then overrides
// those it describes. A file without the catalog tables keeps the inferred types.
void Catalog::load() {
  std::map<std::string, TableInfo> tables;
  std::map<std::string, std::pair<std::string, std::string>> queries;
  // Testing one table is enough, since ensureSystemTables() makes the whole set together.
  bool meta = !db_.query("SELECT 1 FROM sqlite_master WHERE type='table' AND name='MSysFields'").empty();
  // Every table's columns in one statement, table by table in the order they were made.
  TableInfo* t = nullptr;
  for (const auto& c :
       db_.query("SELECT m.name, c.name, c.type, c.pk, c.dflt_value IS NOT NULL FROM sqlite_master AS m, "
                 "pragma_table_info(m.name) AS c WHERE m.type = 'table' ORDER BY m.rowid, c.cid")) {
    const std::string& name = c[0].asText();
    if (isSystemName(name)) continue;
    // The ORDER BY keeps the rows of a table together, so a new name starts the next table. t
    // stays valid because std::map does not move its elements when others are inserted.
    if (!t || t->name != name) {
      t = &tables[jettext::fold(name)];
      t->name = name;
    }
    ColumnInfo col;
    col.name = c[1].asText();
    bool counter = false;
    col.type = inferredType(c[2].isText() ? c[2].asText() : std::string(), counter, c[3].asInteger() == 1);
    if (counter) col.attributes = dbAutoIncrField | dbFixedField;
    col.storedDefault = c[4].asInteger() != 0;
    col.allowZeroLength = true;
    t->columns.push_back(std::move(col));
  }
  if (meta) {
    // Each column under its table's folded name and its own name as stored.
    std::unordered_map<std::string, ColumnInfo*> columns;
    // The pointers hold because no column is added after this point. The zero byte keeps the two
    // names apart: without it, table ab with column c and table a with column bc would share the
    // key abc.
    for (auto& [key, t] : tables)
      for (ColumnInfo& c : t.columns) columns.emplace(key + '\0' + c.name, &c);
    for (const auto& r : db_.query("SELECT tbl, fld, type, size, attributes, required, allowzerolength, "
                                   "defaultvalue FROM MSysFields")) {
      // The table name is matched folded, the column name in its exact spelling. A row without
      // such a column is skipped.
      auto it = columns.find(jettext::fold(r[0].asText()) + '\0' + r[1].asText());
      if (it == columns.end()) continue;
      ColumnInfo& c = *it->second;
      c.type = static_cast<DataTypeEnum>(r[2].asInteger());
      c.size = static_cast<long>(r[3].asInteger());
      c.attributes = static_cast<long>(r[4].asInteger());
      c.required = r[5].asInteger() != 0;
      c.allowZeroLength = r[6].asInteger() != 0;
      // A null default is read as an empty string, which insertColumnRow() turns back into null.
      c.defaultValue = r[7].isText() ? r[7].asText() : std::string();
    }
    for (const auto& r : db_.query("SELECT name, sql FROM MSysQueries"))
      queries[jettext::fold(r[0].asText())] = {r[0].asText(), r[1].asText()};
  }
  tables_ = std::move(tables);
  queries_ = std::move(queries);
  noteVersions();
}

// Records the state of the file that the maps now match, for refresh() to compare with.
// generation_ rises at each call, also when tables and queries stayed the same, as after
// setProperty().
void Catalog::noteVersions() {
  auto versions = db_.query(
      "SELECT (SELECT schema_version FROM pragma_schema_version), "
      "(SELECT user_version FROM pragma_user_version), "
      "(SELECT data_version FROM pragma_data_version)");
  schemaVersion_ = versions[0][0].asInteger();
  userVersion_ = versions[0][1].asInteger();
  dataVersion_ = versions[0][2].asInteger();
  ++generation_;
}

void Catalog::changed(Cached cached) {
  db_.exec("PRAGMA user_version = " + std::to_string(userVersion_ + 1));
  if (cached == Cached::Stale)
    load();
  else
    noteVersions();
}

void Catalog::ensureSystemTables() { db_.exec(systemTables); }

// Gives only name, storage type and collation. Required, size, range and zero-length rules are
// left to the triggers of rebuildTriggers(), and the default value to MSysFields. A connection
// must have the JETTEXT collation registered before it can compare or index the text columns.
std::string Catalog::columnDefinition(const ColumnInfo& c) const {
  std::string def = quoteIdentifier(c.name);
  if (c.isCounter()) return def + " INTEGER PRIMARY KEY AUTOINCREMENT";
  switch (c.type) {
    case dbText:
    case dbMemo:
    case dbGUID: return def + " TEXT COLLATE JETTEXT";
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong: return def + " INTEGER";
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate: return def + " REAL";
    case dbBinary:
    case dbLongBinary: return def + " BLOB";
    default: throwJetError(jetInvalidFieldType);
  }
}

// Replaces the row with the same table and column, so updateColumn() can use it too. A text field
// without a size gets 255, which becomes the limit in its length check. The table must come in its
// stored spelling, or a second row would arise beside the first.
void Catalog::insertColumnRow(const std::string& table, const ColumnInfo& c, int ordinal) {
  long size = c.size;
  if (c.type == dbText && size <= 0) size = 255;
  db_.query("INSERT OR REPLACE INTO MSysFields VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {text(table), text(c.name), number(ordinal), number(c.type), number(size), number(c.attributes),
             number(c.required), number(c.allowZeroLength),
             c.defaultValue.empty() ? SqlValue::null() : text(c.defaultValue)});
}

// Checks the names and fields before it writes anything. load() must come before the indexes,
// because createSqlIndex() looks the table up in the maps, and rebuildTriggers() after them,
// because index fields can be required.
void Catalog::createTable(const TableInfo& t, const std::vector<IndexInfo>& indexes) {
  checkName(t.name);
  // Tables and queries share one set of names, so a stored query blocks a table too.
  if (table(t.name) || storedQuery(t.name, nullptr) || isSystemName(t.name)) throwJetError(jetTableExists, {t.name});
  if (t.columns.empty()) throwJetError(jetNoFieldDefined);
  int counters = 0;
  std::string definition;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const ColumnInfo& c = t.columns[i];
    checkName(c.name);
    for (std::size_t j = 0; j < i; ++j)
      if (jettext::equal(t.columns[j].name, c.name)) throwJetError(jetFieldDefinedTwice);
    // A counter becomes INTEGER PRIMARY KEY, and SQLite allows one primary key per table.
    if (c.isCounter() && ++counters > 1) throwJetError(jetInvalidOperation);
    definition += (i ? ", " : "") + columnDefinition(c);
  }
  Savepoint sp(db_, *this);
  ensureSystemTables();
  db_.exec("CREATE TABLE " + quoteIdentifier(t.name) + " (" + definition + ")");
  for (std::size_t i = 0; i < t.columns.size(); ++i) insertColumnRow(t.name, t.columns[i], static_cast<int>(i));
  load();
  for (const IndexInfo& idx : indexes) createSqlIndex(t.name, idx);
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

// Refused while a relation names the table on either side. SQLite drops the table's own indexes
// and triggers with it, which leaves the catalog rows to delete; they are matched by the stored
// spelling, whatever the caller wrote.
void Catalog::dropTable(std::string_view name) {
  std::string stored = existingTable(name).name;
  for (const RelationInfo& r : relations())
    if (jettext::equal(r.table, stored) || jettext::equal(r.foreignTable, stored)) throwJetError(jetPartOfRelation);
  Savepoint sp(db_, *this);
  ensureSystemTables();
  db_.exec("DROP TABLE " + quoteIdentifier(stored));
  for (const char* sql :
       {"DELETE FROM MSysFields WHERE tbl = ?", "DELETE FROM MSysIndexes WHERE tbl = ?",
        "DELETE FROM MSysIndexFields WHERE tbl = ?", "DELETE FROM MSysProps WHERE container = 'Tables' AND object = ?"})
    db_.query(sql, {text(stored)});
  sp.release();
  changed();
}

// The catalog refers to tables by name, so the rows for fields, indexes, properties and both sides
// of relations are rewritten along with the table. load() must precede rebuildTriggers(), which
// takes the table names from the maps.
void Catalog::renameTable(std::string_view from, std::string_view to) {
  std::string stored = existingTable(from).name;
  checkName(to);
  if ((table(to) && !jettext::equal(from, to)) || storedQuery(to, nullptr) || isSystemName(to))
    throwJetError(jetTableExists, {to});
  Savepoint sp(db_, *this);
  ensureSystemTables();
  // Trigger names and texts contain the table's name. They go before ALTER TABLE, which would
  // otherwise rewrite their text, and rebuildTriggers() makes them again under the new name. The
  // pattern takes in the triggers of other tables as well, because a relation's triggers name two
  // tables.
  for (const auto& r : db_.query("SELECT name FROM sqlite_master WHERE type='trigger' AND name LIKE 'jet.%'"))
    db_.exec("DROP TRIGGER " + quoteIdentifier(r[0].asText()));
  db_.exec("ALTER TABLE " + quoteIdentifier(stored) + " RENAME TO " + quoteIdentifier(to));
  std::vector<SqlValue> args = {text(to), text(stored)};
  for (const char* sql :
       {"UPDATE MSysFields SET tbl = ? WHERE tbl = ?", "UPDATE MSysIndexes SET tbl = ? WHERE tbl = ?",
        "UPDATE MSysIndexFields SET tbl = ? WHERE tbl = ?", "UPDATE MSysRelations SET tbl = ? WHERE tbl = ?",
        "UPDATE MSysRelations SET foreigntbl = ? WHERE foreigntbl = ?",
        "UPDATE MSysProps SET object = ? WHERE container = 'Tables' AND object = ?"})
    db_.query(sql, args);
  load();
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

// A counter is refused because SQLite's ADD COLUMN accepts no PRIMARY KEY. The table's name and
// the ordinal are taken before load(), which replaces the map that t refers to.
void Catalog::addColumn(std::string_view tableName, const ColumnInfo& c) {
  const TableInfo& t = existingTable(tableName);
  checkName(c.name);
  if (t.column(c.name)) throwJetError(jetFieldDefinedTwice);
  if (c.isCounter()) throwJetError(jetInvalidOperation);
  std::string stored = t.name;
  int ordinal = static_cast<int>(t.columns.size());
  Savepoint sp(db_, *this);
  ensureSystemTables();
  db_.exec("ALTER TABLE " + quoteIdentifier(stored) + " ADD COLUMN " + columnDefinition(c));
  insertColumnRow(stored, c, ordinal);
  load();
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

// Refuses a counter and a column used by an index or a relation before anything changes, so the
// caller gets a Jet error; SQLite would stop at a key or indexed column with an error of its own.
void Catalog::dropColumn(std::string_view tableName, std::string_view column) {
  const TableInfo& t = existingTable(tableName);
  const ColumnInfo* c = t.column(column);
  if (!c) throwJetError(jetItemNotFound);
  std::string stored = t.name, field = c->name;
  if (c->isCounter()) throwJetError(jetFieldInIndex);
  for (const IndexInfo& idx : indexes(stored))
    for (const IndexFieldInfo& f : idx.fields)
      if (jettext::equal(f.name, field)) throwJetError(jetFieldInIndex);
  for (const RelationInfo& r : relations())
    for (const RelationFieldInfo& f : r.fields)
      if ((jettext::equal(r.table, stored) && jettext::equal(f.name, field)) ||
          (jettext::equal(r.foreignTable, stored) && jettext::equal(f.foreignName, field)))
        throwJetError(jetFieldInRelation);
  Savepoint sp(db_, *this);
  ensureSystemTables();
  // DROP COLUMN fails while a trigger refers to the column, and the check triggers name it when it
  // has a rule. rebuildTriggers() makes them again from the reloaded columns.
  for (const auto& r : db_.query("SELECT name FROM sqlite_master WHERE type='trigger' AND name LIKE 'jet.%'"))
    db_.exec("DROP TRIGGER " + quoteIdentifier(r[0].asText()));
  db_.exec("ALTER TABLE " + quoteIdentifier(stored) + " DROP COLUMN " + quoteIdentifier(field));
  db_.query("DELETE FROM MSysFields WHERE tbl = ? AND fld = ?", {text(stored), text(field)});
  db_.query("DELETE FROM MSysProps WHERE container = 'Tables' AND object = ? AND field = ?",
            {text(stored), text(field)});
  load();
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

// SQLite carries the new name into its own indexes; the catalog rows are changed here. The test
// for an existing field lets through a new name that differs from the old one only in case.
void Catalog::renameColumn(std::string_view tableName, std::string_view from, std::string_view to) {
  const TableInfo& t = existingTable(tableName);
  const ColumnInfo* c = t.column(from);
  if (!c) throwJetError(jetItemNotFound);
  checkName(to);
  if (t.column(to) && !jettext::equal(from, to)) throwJetError(jetFieldExists, {to, t.name});
  std::string stored = t.name, field = c->name;
  Savepoint sp(db_, *this);
  ensureSystemTables();
  for (const auto& r : db_.query("SELECT name FROM sqlite_master WHERE type='trigger' AND name LIKE 'jet.%'"))
    db_.exec("DROP TRIGGER " + quoteIdentifier(r[0].asText()));
  db_.exec("ALTER TABLE " + quoteIdentifier(stored) + " RENAME COLUMN " + quoteIdentifier(field) + " TO " +
           quoteIdentifier(to));
  // The three statements take their values by position: new name, table, old name.
  std::vector<SqlValue> args = {text(to), text(stored), text(field)};
  for (const char* sql : {"UPDATE MSysFields SET fld = ? WHERE tbl = ? AND fld = ?",
                          "UPDATE MSysIndexFields SET fld = ? WHERE tbl = ? AND fld = ?",
                          "UPDATE MSysProps SET field = ? WHERE container = 'Tables' AND object = ? AND field = ?"})
    db_.query(sql, args);
  // A column can be the primary side of one relation and the foreign side of another, so each side
  // has its own statement. The subquery limits it to relations where this table has that role; a
  // column of the same name in another table is not touched.
  db_.query(
      "UPDATE MSysRelationFields SET fld = ? WHERE fld = ? AND relation IN "
      "(SELECT name FROM MSysRelations WHERE tbl = ?)",
      {text(to), text(field), text(stored)});
  db_.query(
      "UPDATE MSysRelationFields SET foreignfld = ? WHERE foreignfld = ? AND relation IN "
      "(SELECT name FROM MSysRelations WHERE foreigntbl = ?)",
      {text(to), text(field), text(stored)});
  load();
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

// Takes over only required, allowZeroLength and the default; type, size and attributes stay as
// stored, since the SQLite column is not altered. The rules take effect through the triggers,
// rebuilt once load() has read the new row.
void Catalog::updateColumn(std::string_view tableName, const ColumnInfo& column) {
  const TableInfo& t = existingTable(tableName);
  const ColumnInfo* c = t.column(column.name);
  if (!c) throwJetError(jetItemNotFound);
  std::string stored = t.name;
  ColumnInfo updated = *c;
  updated.required = column.required;
  updated.allowZeroLength = column.allowZeroLength;
  updated.defaultValue = column.defaultValue;
  // The ordinal is found by address, which works because c points into this same vector; the
  // replaced row thus keeps its place.
  int ordinal = 0;
  while (&t.columns[ordinal] != c) ++ordinal;
  Savepoint sp(db_, *this);
  ensureSystemTables();
  insertColumnRow(stored, updated, ordinal);
  load();
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

// Lists the indexes recorded in MSysIndexes, in the order of their rows. An unknown table gives an
// empty list, and so does a file without the catalog, where the query below would fail.
std::vector<IndexInfo> Catalog::indexes(std::string_view tableName) const {
  std::vector<IndexInfo> out;
  const TableInfo* t = table(tableName);
  if (!t || db_.query("SELECT 1 FROM sqlite_master WHERE name='MSysIndexes'").empty()) return out;
  for (const auto& r : db_.query("SELECT name, isprimary, isunique, required, ignorenulls FROM MSysIndexes "
                                 "WHERE tbl = ? ORDER BY rowid",
                                 {text(t->name)})) {
    IndexInfo idx;
    idx.name = r[0].asText();
    idx.primary = r[1].asInteger() != 0;
    idx.unique = r[2].asInteger() != 0;
    idx.required = r[3].asInteger() != 0;
    idx.ignoreNulls = r[4].asInteger() != 0;
    for (const auto& f : db_.query("SELECT fld, descending FROM MSysIndexFields WHERE tbl = ? AND idx = ? "
                                   "ORDER BY ordinal",
                                   {text(t->name), text(idx.name)}))
      idx.fields.push_back({f[0].asText(), f[1].asInteger() != 0});
    out.push_back(std::move(idx));
  }
  return out;
}

// Must run inside the caller's Savepoint, since it writes in several steps and undoes nothing
// itself. The table must already be in the maps.
void Catalog::createSqlIndex(const std::string& tableName, const IndexInfo& index) {
  const TableInfo& t = existingTable(tableName);
  checkName(index.name);
  if (index.fields.empty()) throwJetError(jetNoFieldDefined);
  for (const IndexInfo& other : indexes(t.name)) {
    if (jettext::equal(other.name, index.name)) throwJetError(jetIndexExists);
    if (other.primary && index.primary) throwJetError(jetPrimaryKeyExists);
  }
  std::string columns;
  std::vector<std::string> names;
  for (const IndexFieldInfo& f : index.fields) {
    const ColumnInfo* c = t.column(f.name);
    if (!c) throwJetError(jetItemNotFound);
    names.push_back(c->name);
    columns += (columns.empty() ? "" : ", ") + quoteIdentifier(c->name) + (f.descending ? " DESC" : "");
  }
  std::string sqlName;
  const ColumnInfo* only = t.column(names[0]);
  // A lone counter field is the rowid, which SQLite already keeps unique and in order, so a
  // primary or unique index on it needs only catalog rows. Their empty sqlname tells dropIndex()
  // that there is no SQL index to drop.
  bool rowid = index.fields.size() == 1 && only->isCounter() && (index.primary || index.unique);
  if (!rowid) {
    // SQLite's index names are shared by the whole database, while here they need to differ only
    // within a table: index Id of Orders becomes Orders.Id, that of Items becomes Items.Id.
    sqlName = t.name + "." + index.name;
    db_.exec(std::string(index.unique || index.primary ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
             quoteIdentifier(sqlName) + " ON " + quoteIdentifier(t.name) + " (" + columns + ")");
  }
  // A primary index is recorded as required too, whatever the caller set.
  db_.query("INSERT INTO MSysIndexes VALUES (?, ?, ?, ?, ?, ?, ?)",
            {text(t.name), text(index.name), text(sqlName), number(index.primary), number(index.unique),
             number(index.required || index.primary), number(index.ignoreNulls)});
  for (std::size_t i = 0; i < names.size(); ++i)
    db_.query("INSERT INTO MSysIndexFields VALUES (?, ?, ?, ?, ?)",
              {text(t.name), text(index.name), number(static_cast<std::int64_t>(i)), text(names[i]),
               number(index.fields[i].descending)});
}

// The triggers are rebuilt because a primary or required index makes its fields required. That
// works without a load() first, since indexes() reads the catalog tables directly.
void Catalog::createIndex(std::string_view tableName, const IndexInfo& index) {
  std::string stored = existingTable(tableName).name;
  Savepoint sp(db_, *this);
  ensureSystemTables();
  createSqlIndex(stored, index);
  rebuildTriggers();
  sp.release();
  changed();
}

void Catalog::dropIndex(std::string_view tableName, std::string_view name) {
  std::string stored = existingTable(tableName).name;
  std::string indexName;
  for (const IndexInfo& idx : indexes(stored))
    if (jettext::equal(idx.name, name)) indexName = idx.name;
  if (indexName.empty()) throwJetError(jetItemNotFound);
  Savepoint sp(db_, *this);
  // The SQL name is read from the row, not put together again, because renameTable() leaves it
  // alone: after Orders is renamed to Sales, the index is still called Orders.Id.
  auto rows = db_.query("SELECT sqlname FROM MSysIndexes WHERE tbl = ? AND name = ?", {text(stored), text(indexName)});
  if (!rows.empty() && rows[0][0].isText() && !rows[0][0].asText().empty())
    db_.exec("DROP INDEX IF EXISTS " + quoteIdentifier(rows[0][0].asText()));
  db_.query("DELETE FROM MSysIndexes WHERE tbl = ? AND name = ?", {text(stored), text(indexName)});
  db_.query("DELETE FROM MSysIndexFields WHERE tbl = ? AND idx = ?", {text(stored), text(indexName)});
  // The dropped index may have been the only reason why its fields were required.
  rebuildTriggers();
  sp.release();
  changed();
}

// Adds a query or replaces the one with the same folded name, under the spelling first saved.
// Saving orders over Orders rewrites the row Orders; with the new spelling the binary key of
// MSysQueries would let in a second row. A table of that name is refused.
void Catalog::saveQuery(std::string_view name, std::string_view sql) {
  checkName(name);
  std::string stored(name);
  if (const std::string* existing = storedQuery(name, &stored); !existing && table(name))
    throwJetError(jetObjectExists, {name});
  Savepoint sp(db_, *this);
  ensureSystemTables();
  db_.query("INSERT OR REPLACE INTO MSysQueries VALUES (?, ?)", {text(stored), text(sql)});
  sp.release();
  changed();
}

void Catalog::dropQuery(std::string_view name) {
  std::string stored;
  if (!storedQuery(name, &stored)) throwJetError(jetItemNotFound);
  Savepoint sp(db_, *this);
  db_.query("DELETE FROM MSysQueries WHERE name = ?", {text(stored)});
  db_.query("DELETE FROM MSysProps WHERE container = 'Queries' AND object = ?", {text(stored)});
  sp.release();
  changed();
}

// The new name may be the old one in other letter case, but not that of a table or of another
// query. The query's properties are keyed by its name and move with it.
void Catalog::renameQuery(std::string_view from, std::string_view to) {
  std::string stored;
  if (!storedQuery(from, &stored)) throwJetError(jetItemNotFound);
  checkName(to);
  if (table(to) || (storedQuery(to, nullptr) && !jettext::equal(from, to))) throwJetError(jetObjectExists, {to});
  Savepoint sp(db_, *this);
  db_.query("UPDATE MSysQueries SET name = ? WHERE name = ?", {text(to), text(stored)});
  db_.query("UPDATE MSysProps SET object = ? WHERE container = 'Queries' AND object = ?", {text(to), text(stored)});
  sp.release();
  changed();
}

// Read from the file at each call, so rebuildTriggers() sees a relation just added or deleted.
// Each field row holds both partners, and the ordinal gives their order in a key of several
// fields.
std::vector<RelationInfo> Catalog::relations() const {
  std::vector<RelationInfo> out;
  if (db_.query("SELECT 1 FROM sqlite_master WHERE name='MSysRelations'").empty()) return out;
  for (const auto& r : db_.query("SELECT name, tbl, foreigntbl, attributes FROM MSysRelations ORDER BY rowid")) {
    RelationInfo rel;
    rel.name = r[0].asText();
    rel.table = r[1].asText();
    rel.foreignTable = r[2].asText();
    rel.attributes = static_cast<long>(r[3].asInteger());
    for (const auto& f : db_.query("SELECT fld, foreignfld FROM MSysRelationFields WHERE relation = ? ORDER BY ordinal",
                                   {text(rel.name)}))
      rel.fields.push_back({f[0].asText(), f[1].asText()});
    out.push_back(std::move(rel));
  }
  return out;
}

void Catalog::createRelation(const RelationInfo& relation) {
  checkName(relation.name);
  for (const RelationInfo& r : relations())
    if (jettext::equal(r.name, relation.name)) throwJetError(jetObjectExists, {relation.name});
  const TableInfo& primary = existingTable(relation.table);
  const TableInfo& foreign = existingTable(relation.foreignTable);
  if (relation.fields.empty()) throwJetError(jetNoFieldDefined);
  // The copy takes table and field names in their stored spelling, which the exact comparisons in
  // renameTable() and renameColumn() need.
  RelationInfo stored = relation;
  stored.table = primary.name;
  stored.foreignTable = foreign.name;
  std::string matches, foreignPresent;
  for (RelationFieldInfo& f : stored.fields) {
    const ColumnInfo* p = primary.column(f.name);
    const ColumnInfo* c = foreign.column(f.foreignName);
    if (!p || !c) throwJetError(jetItemNotFound);
    f.name = p->name;
    f.foreignName = c->name;
    std::string pc = quoteIdentifier(primary.name) + "." + quoteIdentifier(p->name);
    std::string fc = quoteIdentifier(foreign.name) + "." + quoteIdentifier(c->name);
    matches += (matches.empty() ? "" : " AND ") + pc + " = " + fc;
    foreignPresent += (foreignPresent.empty() ? "" : " AND ") + fc + " IS NOT NULL";
  }
  Savepoint sp(db_, *this);
  ensureSystemTables();
  // Triggers test only rows written once they exist, so the rows already in the foreign table are
  // tested here. A row with a null in one of its foreign fields is exempt, as in the triggers.
  if (!(relation.attributes & dbRelationDontEnforce)) {
    auto orphans = db_.query("SELECT 1 FROM " + quoteIdentifier(foreign.name) + " WHERE " + foreignPresent +
                             " AND NOT EXISTS (SELECT 1 FROM " + quoteIdentifier(primary.name) + " WHERE " + matches +
                             ") LIMIT 1");
    if (!orphans.empty()) throwJetError(jetRelatedRecordRequired, {primary.name});
  }
  db_.query("INSERT INTO MSysRelations VALUES (?, ?, ?, ?)",
            {text(stored.name), text(stored.table), text(stored.foreignTable), number(stored.attributes)});
  for (std::size_t i = 0; i < stored.fields.size(); ++i)
    db_.query("INSERT INTO MSysRelationFields VALUES (?, ?, ?, ?)",
              {text(stored.name), number(static_cast<std::int64_t>(i)), text(stored.fields[i].name),
               text(stored.fields[i].foreignName)});
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

void Catalog::dropRelation(std::string_view name) {
  std::string stored;
  for (const RelationInfo& r : relations())
    if (jettext::equal(r.name, name)) stored = r.name;
  if (stored.empty()) throwJetError(jetItemNotFound);
  Savepoint sp(db_, *this);
  db_.query("DELETE FROM MSysRelations WHERE name = ?", {text(stored)});
  db_.query("DELETE FROM MSysRelationFields WHERE relation = ?", {text(stored)});
  db_.query("DELETE FROM MSysProps WHERE container = 'Relations' AND object = ?", {text(stored)});
  // With its rows gone the relation asks for no triggers, so its old ones are dropped here.
  rebuildTriggers();
  sp.release();
  changed(Cached::Current);
}

// An object without properties and a file without MSysProps both give an empty list.
std::vector<PropertyInfo> Catalog::properties(const PropertyOwner& owner) const {
  std::vector<PropertyInfo> out;
  if (db_.query("SELECT 1 FROM sqlite_master WHERE name='MSysProps'").empty()) return out;
  for (const auto& r : db_.query("SELECT name, type, value FROM MSysProps WHERE container = ? AND object = ? AND "
                                 "field = ? ORDER BY rowid",
                                 {text(owner.container), text(owner.object), text(owner.field)}))
    out.push_back({r[0].asText(), static_cast<DataTypeEnum>(r[1].asInteger()), r[2]});
  return out;
}

// The key of MSysProps compares names exactly, so an existing property is replaced under its
// stored spelling; another spelling would add a second row.
void Catalog::setProperty(const PropertyOwner& owner, const PropertyInfo& property) {
  std::string stored = property.name;
  for (const PropertyInfo& p : properties(owner))
    if (jettext::equal(p.name, property.name)) stored = p.name;
  Savepoint sp(db_, *this);
  ensureSystemTables();
  db_.query("INSERT OR REPLACE INTO MSysProps VALUES (?, ?, ?, ?, ?, ?)",
            {text(owner.container), text(owner.object), text(owner.field), text(stored), number(property.type),
             property.value});
  sp.release();
  // The maps hold no properties and stay right, yet the raised user_version makes other
  // connections reload.
  changed(Cached::Current);
}

void Catalog::dropProperty(const PropertyOwner& owner, std::string_view name) {
  std::string stored;
  for (const PropertyInfo& p : properties(owner))
    if (jettext::equal(p.name, name)) stored = p.name;
  if (stored.empty()) throwJetError(jetItemNotFound);
  Savepoint sp(db_, *this);
  db_.query("DELETE FROM MSysProps WHERE container = ? AND object = ? AND field = ? AND name = ?",
            {text(owner.container), text(owner.object), text(owner.field), text(stored)});
  sp.release();
  changed(Cached::Current);
}

// Works out the full set of triggers from the cached columns and the stored indexes and relations,
// then compares it with the file. A caller that changed columns must load() first. A message holds
// a JetErrorNumber and the field or table concerned: a null in the required field Code aborts with
// jet:3314:Code.
void Catalog::rebuildTriggers() {
  // The triggers the rules and relations need; only those that differ from the stored ones are made again.
  std::map<std::string, std::string> wanted;
  auto want = [&](const std::string& name, const std::string& rest) {
    wanted[name] = "CREATE TRIGGER " + quoteIdentifier(name) + rest;
  };

  for (const auto& [key, t] : tables_) {
    // Fields of primary and required indexes count as required even when the column is not marked
    // so.
    std::vector<std::string> required;
    for (const IndexInfo& idx : indexes(t.name))
      if (idx.primary || idx.required)
        for (const IndexFieldInfo& f : idx.fields) required.push_back(f.name);
    std::string checks, updated;
    for (const ColumnInfo& c : t.columns) {
      // In a BEFORE INSERT trigger SQLite leaves a rowid that was not given undefined, so a check
      // on a counter could refuse a good row.
      if (c.isCounter()) continue;
      std::string col = "NEW." + quoteIdentifier(c.name);
      std::string before = checks;
      bool isRequired = c.required;
      for (const std::string& r : required) isRequired = isRequired || jettext::equal(r, c.name);
      if (isRequired)
        checks += "SELECT RAISE(ABORT, " + quoteString("jet:3314:" + c.name) + ") WHERE " + col + " IS NULL; ";
      // The typeof test leaves out null and text. BETWEEN includes both ends: for dbByte 255
      // passes and 256 aborts.
      if (const NumberRange* range = numberRange(c.type))
        checks += "SELECT RAISE(ABORT, 'jet:3349:') WHERE typeof(" + col + ") IN ('integer', 'real') AND " + col +
                  " NOT BETWEEN " + range->low + " AND " + range->high + "; ";
      // With size 50 a text of 51 characters aborts. A null makes this condition and the next one
      // null, which does not raise.
      if (c.type == dbText && c.size > 0)
        checks += "SELECT RAISE(ABORT, " + quoteString("jet:3163:" + c.name) + ") WHERE length(" + col + ") > " +
                  std::to_string(c.size) + "; ";
      if ((c.type == dbText || c.type == dbMemo) && !c.allowZeroLength)
        checks += "SELECT RAISE(ABORT, " + quoteString("jet:3315:" + c.name) + ") WHERE " + col + " = ''; ";
      // The column added a check, so setting it must fire the update trigger. An UPDATE that sets
      // none of the listed columns skips the trigger; one that sets any of them runs all the
      // table's checks.
      if (checks != before) updated += (updated.empty() ? "" : ", ") + quoteIdentifier(c.name);
    }
    if (checks.empty()) continue;
    std::string table = quoteIdentifier(t.name);
    want("jet.check." + t.name + ".insert", " BEFORE INSERT ON " + table + " BEGIN " + checks + "END");
    want("jet.check." + t.name + ".update",
         " BEFORE UPDATE OF " + updated + " ON " + table + " BEGIN " + checks + "END");
  }

  for (const RelationInfo& r : relations()) {
    if (r.attributes & dbRelationDontEnforce) continue;
    std::string p = quoteIdentifier(r.table), f = quoteIdentifier(r.foreignTable);
    std::string parentOfNew, childOfOld, newPresent, keyChanged, cascadeSet, childColumns, parentColumns;
    for (const RelationFieldInfo& fld : r.fields) {
      std::string pc = quoteIdentifier(fld.name), fc = quoteIdentifier(fld.foreignName);
      auto join = [](std::string& s, const std::string& sep, const std::string& part) {
        s += (s.empty() ? "" : sep) + part;
      };
      // For Customers.Id with the foreign field Orders.CustomerId, leaving out quotes: parentOfNew
      // is Customers.Id = NEW.CustomerId, childOfOld is Orders.CustomerId = OLD.Id, and keyChanged
      // is OLD.Id IS NOT NEW.Id.
      join(parentOfNew, " AND ", p + "." + pc + " = NEW." + fc);
      join(childOfOld, " AND ", f + "." + fc + " = OLD." + pc);
      // Joined by AND, so a foreign row with a null in any key field needs no primary row.
      join(newPresent, " AND ", "NEW." + fc + " IS NOT NULL");
      // One changed field changes the key, hence OR. IS NOT also notices a change to or from null,
      // where <> would give null.
      join(keyChanged, " OR ", "OLD." + pc + " IS NOT NEW." + pc);
      join(cascadeSet, ", ", fc + " = NEW." + pc);
      join(childColumns, ", ", fc);
      join(parentColumns, ", ", pc);
    }
    std::string name = "jet.rel." + r.name;
    std::string missingParent = newPresent + " AND NOT EXISTS (SELECT 1 FROM " + p + " WHERE " + parentOfNew + ")";
    std::string raiseRequired = "SELECT RAISE(ABORT, " + quoteString("jet:3201:" + r.table) + "); ";
    std::string raiseRelated = "SELECT RAISE(ABORT, " + quoteString("jet:3200:" + r.foreignTable) + "); ";
    want(name + ".child.insert",
         " BEFORE INSERT ON " + f + " WHEN " + missingParent + " BEGIN " + raiseRequired + "END");
    want(name + ".child.update", " BEFORE UPDATE OF " + childColumns + " ON " + f + " WHEN " + missingParent +
                                     " BEGIN " + raiseRequired + "END");
    std::string children = "EXISTS (SELECT 1 FROM " + f + " WHERE " + childOfOld + ")";
    if (r.attributes & dbRelationDeleteCascade) {
      want(name + ".parent.delete",
           " AFTER DELETE ON " + p + " BEGIN DELETE FROM " + f + " WHERE " + childOfOld + "; END");
    } else {
      want(name + ".parent.delete", " BEFORE DELETE ON " + p + " WHEN " + children + " BEGIN " + raiseRelated + "END");
    }
    if (r.attributes & dbRelationUpdateCascade) {
      // AFTER, because the primary row must already have its new key when the foreign rows follow;
      // otherwise their own child.update trigger would find no matching primary row and abort.
      want(name + ".parent.update", " AFTER UPDATE OF " + parentColumns + " ON " + p + " WHEN " + keyChanged +
                                        " BEGIN UPDATE " + f + " SET " + cascadeSet + " WHERE " + childOfOld + "; END");
    } else {
      // The parentheses are needed because AND binds tighter than OR: without them, changing the
      // first of two key fields would abort even when no foreign row exists.
      want(name + ".parent.update", " BEFORE UPDATE OF " + parentColumns + " ON " + p + " WHEN (" + keyChanged +
                                        ") AND " + children + " BEGIN " + raiseRelated + "END");
    }
  }

  // sqlite_master keeps the text a trigger was made with, so equal text means it is up to date.
  // Leaving it alone keeps schema_version still, which a DROP or CREATE would move. A trigger that
  // differs is dropped first, since its name must be free for the CREATE below.
  for (const auto& r : db_.query("SELECT name, sql FROM sqlite_master WHERE type='trigger' AND name LIKE 'jet.%'")) {
    auto it = wanted.find(r[0].asText());
    if (it != wanted.end() && r[1].isText() && it->second == r[1].asText()) {
      wanted.erase(it);
    } else {
      db_.exec("DROP TRIGGER " + quoteIdentifier(r[0].asText()));
    }
  }
  for (const auto& [name, sql] : wanted) db_.exec(sql);
}

}  // namespace dao
