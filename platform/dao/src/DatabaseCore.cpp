#include "DatabaseCore.h"

#include "dao/JetError.h"

namespace dao {
namespace {

constexpr std::size_t statementCacheLimit = 256;

}  // namespace

DatabaseCore::DatabaseCore(std::string name, const std::string& path, Open open, bool exclusive, bool readOnly)
    : name_(std::move(name)), readOnly_(readOnly) {
  if (open == Open::Create) {
    db_ = std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::Create);
    lock_ = std::make_unique<OpenLock>(path, exclusive ? OpenLock::Kind::Exclusive : OpenLock::Kind::Shared);
  } else {
    lock_ = std::make_unique<OpenLock>(path, exclusive ? OpenLock::Kind::Exclusive : OpenLock::Kind::Shared);
    db_ = std::make_unique<SqliteConnection>(
        path, readOnly ? SqliteConnection::Mode::ReadOnly : SqliteConnection::Mode::ReadWrite);
  }
  catalog_ = std::make_unique<Catalog>(*db_);
}

DatabaseCore::~DatabaseCore() { close(); }

void DatabaseCore::close() {
  if (!db_) return;
  if (depth_ > 0) {
    try {
      db_->exec("ROLLBACK");
    } catch (...) {
    }
    depth_ = 0;
  }
  translations_.clear();
  statements_.clear();
  catalog_.reset();
  db_.reset();
  lock_.reset();
}

SqliteConnection& DatabaseCore::connection() {
  if (!db_) throwJetError(jetObjectInvalid);
  return *db_;
}

Catalog& DatabaseCore::catalog() {
  if (!db_) throwJetError(jetObjectInvalid);
  catalog_->refresh();
  if (catalog_->generation() != generation_) {
    generation_ = catalog_->generation();
    translations_.clear();
  }
  return *catalog_;
}

const Translation& DatabaseCore::translate(std::string_view sql) {
  Catalog& cat = catalog();
  auto found = translations_.find(sql);
  if (found != translations_.end()) return found->second;
  Translation t = JetTranslator(cat).translate(sql);
  return translations_.emplace(std::string(sql), std::move(t)).first->second;
}

SqliteStatement& DatabaseCore::prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return *found->second;
  if (statements_.size() >= statementCacheLimit) statements_.clear();
  auto st = std::make_unique<SqliteStatement>(connection(), sql);
  return *statements_.emplace(sql, std::move(st)).first->second;
}

long DatabaseCore::execute(const Translation& t, const std::vector<SqlValue>& values) {
  if (readOnly_) throwJetError(jetReadOnly);
  SqliteStatement& st = prepared(t.sql);
  for (std::size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i) + 1, values[i]);
  st.run();
  return static_cast<long>(connection().changes());
}

std::int64_t DatabaseCore::reserveCounter(const std::string& table) {
  SqliteConnection& db = connection();
  std::vector<SqlValue> name = {SqlValue::text(table)};
  std::string highest = "(SELECT coalesce(max(rowid), 0) FROM " + quoteIdentifier(table) + ")";
  db.exec("SAVEPOINT jet_counter");
  try {
    db.query("INSERT INTO sqlite_sequence(name, seq) SELECT ?1, 0 WHERE NOT EXISTS "
             "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)",
             name);
    db.query("UPDATE sqlite_sequence SET seq = max(seq, " + highest + ") + 1 WHERE name = ?1", name);
    std::int64_t value = db.query("SELECT seq FROM sqlite_sequence WHERE name = ?1", name)[0][0].asInteger();
    db.exec("RELEASE jet_counter");
    return value;
  } catch (...) {
    db.exec("ROLLBACK TO jet_counter; RELEASE jet_counter");
    throw;
  }
}

SqlValue DatabaseCore::defaultValue(const ColumnInfo& column) {
  if (column.defaultValue.empty()) return SqlValue::null();
  std::string sql = "SELECT " + translator().translateDefault(column.defaultValue);
  SqliteStatement& st = prepared(sql);
  SqlValue v = st.step() ? st.column(0) : SqlValue::null();
  st.reset();
  return v;
}

void DatabaseCore::begin() {
  connection().exec(depth_ == 0 ? "BEGIN" : "SAVEPOINT jet_level" + std::to_string(depth_));
  ++depth_;
}

void DatabaseCore::commit() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  --depth_;
  std::string level = "jet_level" + std::to_string(depth_);
  try {
    connection().exec(depth_ == 0 ? "COMMIT" : "RELEASE " + level);
  } catch (...) {
    // A commit that fails leaves nothing of the transaction behind.
    try {
      connection().exec(depth_ == 0 ? "ROLLBACK" : "ROLLBACK TO " + level + "; RELEASE " + level);
    } catch (...) {
    }
    catalog_->invalidate();
    throw;
  }
}

void DatabaseCore::rollback() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  --depth_;
  std::string level = "jet_level" + std::to_string(depth_);
  connection().exec(depth_ == 0 ? "ROLLBACK" : "ROLLBACK TO " + level + "; RELEASE " + level);
  catalog_->invalidate();
}

}  // namespace dao
