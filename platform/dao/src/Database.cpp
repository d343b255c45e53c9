/*
 * Runs statements and opens recordsets on one database, and ties the table, query and relation
 * collections to its catalog. A source text is first looked up by name in the catalog, then
 * translated, and ends in executeAction or openRecordset. Transactions are passed on to the
 * workspace. After Close the core is gone, and methods that go through core() raise
 * jetObjectInvalid.
 */
#include "dao/Database.h"

#include <cctype>

#include "DatabaseCore.h"
#include "Execution.h"
#include "JetText.h"
#include "PropertyBinding.h"
#include "WorkspaceCore.h"

namespace dao {
namespace {

RelationInfo relationOf(Relation& r) {
  RelationInfo info;
  info.name = r.Name();
  info.table = r.Table();
  info.foreignTable = r.ForeignTable();
  info.attributes = r.Attributes();
  for (const auto& f : r.Fields()) info.fields.push_back({f->Name(), f->ForeignName()});
  return info;
}

// A source that is no table and no stored query is a statement only when it reads like one.
bool isStatement(std::string_view source) {
  // Opening parentheses are skipped too, so "(SELECT 1)" counts as a statement.
  std::size_t start = source.find_first_not_of(" \t\r\n(");
  if (start == std::string_view::npos) return false;
  std::string_view rest = source.substr(start);
  // White space must follow the keyword: "SELECT * FROM t" passes, but a name such as "SELECTION"
  // does not. The size test comes first because it makes the index after the keyword valid.
  for (std::string_view keyword : {"SELECT", "PARAMETERS", "TRANSFORM"})
    if (rest.size() > keyword.size() && jettext::equal(rest.substr(0, keyword.size()), keyword) &&
        std::isspace(static_cast<unsigned char>(rest[keyword.size()])))
      return true;
  return false;
}

}  // namespace

// name_ is read through the member core_, as the parameter has been moved from by then; core_ must
// therefore stay declared before name_.
Database::Database(std::shared_ptr<DatabaseCore> core, std::shared_ptr<WorkspaceCore> workspace)
    : core_(std::move(core)), workspace_(std::move(workspace)), name_(core_->name()) {
  bindCollections();
}

Database::~Database() = default;

// Covers both ways a database can be gone: Close on this object emptied core_, or the core was
// closed while this object still points to it.
DatabaseCore& Database::core() const {
  if (!core_ || !core_->isOpen()) throwJetError(jetObjectInvalid);
  return *core_;
}

bool Database::Updatable() const { return !core().readOnly(); }

// Gives each collection its hooks for storing, removing and listing items. Those that need the
// core capture the shared pointer and not this, so they keep the core alive even after Close has
// reset core_.
void Database::bindCollections() {
  auto c = core_;
  tableDefs_.setHooks([c](TableDef& t) { t.store(c); }, [c](TableDef& t) { c->catalog().dropTable(t.Name()); },
                      [c] {
                        std::vector<std::shared_ptr<TableDef>> out;
                        for (const std::string& name : c->catalog().tableNames()) {
                          auto t = std::make_shared<TableDef>(name);
                          t->attach(c);
                          out.push_back(std::move(t));
                        }
                        return out;
                      });
  queryDefs_.setHooks([](QueryDef& q) { q.store(); }, [](QueryDef& q) { q.forget(); },
                      [c] {
                        std::vector<std::shared_ptr<QueryDef>> out;
                        for (const std::string& name : c->catalog().queryNames()) {
                          std::string stored;
                          const std::string* sql = c->catalog().storedQuery(name, &stored);
                          // The last argument is true for a query that is already in the catalog;
                          // CreateQueryDef passes false.
                          out.push_back(std::make_shared<QueryDef>(c, stored, *sql, true));
                        }
                        return out;
                      });
  relations_.setHooks(
      [c](Relation& r) {
        // The relation is marked only after the catalog has taken it, so one that is refused with
        // an exception stays unmarked.
        c->catalog().createRelation(relationOf(r));
        r.markStored();
      },
      [c](Relation& r) { c->catalog().dropRelation(r.Name()); },
      [c] {
        std::vector<std::shared_ptr<Relation>> out;
        for (const RelationInfo& info : c->catalog().relations()) {
          auto r = std::make_shared<Relation>(info.name, info.table, info.foreignTable, info.attributes);
          for (const RelationFieldInfo& f : info.fields) {
            auto field = r->CreateField(f.name);
            field->ForeignName(f.foreignName);
            r->Fields().Append(field);
          }
          r->markStored();
          out.push_back(std::move(r));
        }
        return out;
      });
  bindProperties(properties_, core_, {"Databases", "", ""});
}

// The text may be the name of a stored query, whose SQL is then run in its place. If anything
// throws, recordsAffected_ keeps its earlier value.
void Database::Execute(std::string_view sql, long) {
  DatabaseCore& c = core();
  DatabaseCore::Pin pin(c);
  std::string storedName;
  const std::string* stored = c.catalog().storedQuery(sql, &storedName);
  auto t = c.translate(stored ? std::string_view(*stored) : sql);
  recordsAffected_ = executeAction(c, *t, parameterValues(*t, nullptr));
}

std::shared_ptr<Recordset> Database::OpenRecordset(std::string_view source, int type, long options, long lockType) {
  std::shared_ptr<Recordset> rs = openSource(source, type, options);
  // Update then checks the row instead of Edit claiming it. Other lock types leave the recordset's
  // setting as it was opened.
  if (lockType == dbOptimistic) rs->LockEdits(false);
  return rs;
}

// Tries the source as a table, then as a stored query, then as a statement, so a table wins over a
// query of the same name. Type 0 lets the source decide: a table opens as dbOpenTable, the other
// two as dbOpenDynaset.
std::shared_ptr<Recordset> Database::openSource(std::string_view source, int type, long options) {
  DatabaseCore& c = core();
  DatabaseCore::Pin pin(c);
  Catalog& cat = c.catalog();
  if (const TableInfo* table = cat.table(source)) {
    auto t = c.translate("SELECT * FROM [" + table->name + "]");
    return openRecordset(core_, std::move(t), {}, type == 0 ? dbOpenTable : type, options, table->name);
  }
  // From here on the source is no table, so the table type is refused even when a stored query has
  // that name.
  if (type == dbOpenTable) throwJetError(jetInvalidOperation);
  std::string storedName;
  if (const std::string* stored = cat.storedQuery(source, &storedName)) {
    auto t = c.translate(*stored);
    // The values are worked out before the call below because t is moved from there, and the order
    // in which arguments are evaluated is not fixed.
    std::vector<SqlValue> values = parameterValues(*t, nullptr);
    return openRecordset(core_, std::move(t), std::move(values), type == 0 ? dbOpenDynaset : type, options, storedName);
  }
  // A mistyped name ends here with an error that names it, and is not translated as SQL.
  if (!isStatement(source)) throwJetError(jetInputTableNotFound, {source});
  auto t = c.translate(source);
  std::vector<SqlValue> values = parameterValues(*t, nullptr);
  return openRecordset(core_, std::move(t), std::move(values), type == 0 ? dbOpenDynaset : type, options,
                       std::string(source));
}

// Calling core() first only makes sure the database is open. A query with a name is appended to
// the collection at once; one with an empty name stays out of it and lives as long as its holders.
std::shared_ptr<QueryDef> Database::CreateQueryDef(std::string name, std::string sql) {
  core();
  auto q = std::make_shared<QueryDef>(core_, std::move(name), std::move(sql), false);
  if (!q->Name().empty()) queryDefs_.Append(q);
  return q;
}

// Builds the object only. The catalog is not touched until the table is appended to the
// collection, whose hook stores it; CreateRelation works the same way.
std::shared_ptr<TableDef> Database::CreateTableDef(std::string name, long attributes) {
  return std::make_shared<TableDef>(std::move(name), attributes);
}

std::shared_ptr<Relation> Database::CreateRelation(std::string name, std::string table, std::string foreignTable,
                                                   long attributes) {
  return std::make_shared<Relation>(std::move(name), std::move(table), std::move(foreignTable), attributes);
}

std::shared_ptr<Property> Database::CreateProperty(std::string name, DataTypeEnum type, com::Variant value) {
  return std::make_shared<Property>(std::move(name), type, std::move(value));
}

// The workspace is not told which database asked, so these three calls act on the workspace's
// transaction and not on one belonging to this object.
void Database::BeginTrans() { workspace_->begin(); }
void Database::CommitTrans(long) { workspace_->commit(); }
void Database::Rollback() { workspace_->rollback(); }

// A second call does nothing. The workspace needs the core to close it, so the pointer is reset
// last; if closing throws, core_ is still set.
void Database::Close() {
  if (!core_) return;
  workspace_->close(core_);
  core_.reset();
}

}  // namespace dao
