/*
 * Runs one open database file: a main connection does the writing, pooled reader connections feed
 * recordsets, and marks in the lock show other connections what is in use. SQL passes through
 * translate(), whose cache lasts until the catalog's generation changes, then to execute() on the
 * main connection or read() on a pooled one. The guard set on the connections calls back
 * starting(), which checks and sets table marks, and finished(), which drops them once no
 * transaction is open. begin(), commit() and rollback() count nesting in depth_: the outermost
 * level is a real transaction, the inner ones are savepoints.
 */
#include "DatabaseCore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include "dao/JetError.h"

namespace dao {
namespace {

// With four connections idle, giveBack() lets a fifth be destroyed, which closes it.
constexpr std::size_t idleReaderLimit = 4;

[[noreturn]] void lockedByOther() { throwJetError(jetRecordLocked, {"Admin", "this machine"}); }

}  // namespace

DatabaseCore::DatabaseCore(std::string name, const std::string& path, Open open, bool exclusive, bool readOnly,
                           std::shared_ptr<const LockWait> wait)
    : name_(std::move(name)), readOnly_(readOnly), wait_(std::move(wait)) {
  if (open == Open::Create) {
    db_ = std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::Create, wait_);
    lock_ = std::make_unique<OpenLock>(path, exclusive ? OpenLock::Kind::Exclusive : OpenLock::Kind::Shared);
  } else {
    // An existing file is locked before SQLite opens it, so a lock that throws leaves no
    // connection behind.
    lock_ = std::make_unique<OpenLock>(path, exclusive ? OpenLock::Kind::Exclusive : OpenLock::Kind::Shared);
    db_ = std::make_unique<SqliteConnection>(
        path, readOnly ? SqliteConnection::Mode::ReadOnly : SqliteConnection::Mode::ReadWrite, wait_);
  }
  db_->guard(this);
  catalog_ = std::make_unique<Catalog>(*db_);
  struct stat file {};
  if (::stat(path.c_str(), &file) == 0) fileId_ = {file.st_dev, file.st_ino};
}

DatabaseCore::~DatabaseCore() { close(); }

// A second call returns at once, as db_ is already null. Open work is undone first, the catalog
// goes before the connection it refers to, and the lock goes last, so the file stays locked until
// its connections are gone.
void DatabaseCore::close() {
  if (!db_) return;
  if (depth_ > 0) {
    try {
      db_->exec("ROLLBACK");
    } catch (...) {}
    depth_ = 0;
  }
  // Recordsets may keep their readers longer than this object lives. After cut() a reader has no
  // connection to give back, so its destructor no longer reaches core_.
  for (const auto& weak : readers_)
    if (auto reader = weak.lock()) reader->cut();
  readers_.clear();
  idleReaders_.clear();
  translations_.clear();
  catalog_.reset();
  db_.reset();
  writing_.clear();
  writtenTables_.clear();
  lock_.reset();
}

OpenLock& DatabaseCore::lock() {
  if (!lock_) throwJetError(jetObjectInvalid);
  return *lock_;
}

SqliteConnection& DatabaseCore::connection() {
  if (!db_) throwJetError(jetObjectInvalid);
  return *db_;
}

Catalog& DatabaseCore::catalog() {
  if (!db_) throwJetError(jetObjectInvalid);
  if (!checked_) catalog_->refresh();
  // Without a pin this stores false, so the next call refreshes again. With one, the first call
  // refreshes and later ones skip it until the last Pin resets the flag.
  checked_ = pins_ > 0;
  if (catalog_->generation() != generation_) {
    generation_ = catalog_->generation();
    translations_.clear();
  }
  return *catalog_;
}

std::shared_ptr<const Translation> DatabaseCore::translate(std::string_view sql) {
  // The catalog comes first because this call may empty the cache; a lookup before it could return
  // a translation made for an older schema. Callers share ownership, so a translation in use
  // survives the clearing.
  Catalog& cat = catalog();
  auto found = translations_.find(sql);
  if (found != translations_.end()) return found->second;
  auto t = std::make_shared<Translation>(JetTranslator(cat).translate(sql));
  if (t->kind == ast::Statement::Kind::Select) t->names = std::make_shared<ColumnNames>(t->columns);
  return translations_.emplace(std::string(sql), std::move(t)).first->second;
}

SqliteStatement& DatabaseCore::prepared(const std::string& sql) { return connection().prepared(sql); }

SqliteStatement& DatabaseCore::bound(const std::string& sql, const std::vector<SqlValue>& values) {
  SqliteStatement& st = prepared(sql);
  // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
  for (std::size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i) + 1, values[i]);
  return st;
}

// Gives each reader a connection to itself, the one returned last or a new one when none is idle.
std::shared_ptr<RowReader> DatabaseCore::read(const std::string& sql, const std::vector<SqlValue>& values) {
  std::unique_ptr<SqliteConnection> spare;
  if (idleReaders_.empty()) {
    spare = std::make_unique<SqliteConnection>(connection().path(), SqliteConnection::Mode::Reader, wait_);
    spare->guard(this);
  } else {
    spare = std::move(idleReaders_.back());
    idleReaders_.pop_back();
  }
  // The list holds weak pointers for close() to cut; without this sweep it would grow with each
  // read.
  std::erase_if(readers_, [](const auto& weak) { return weak.expired(); });
  auto reader = std::make_shared<RowReader>(*this, std::move(spare), sql, values);
  readers_.push_back(reader);
  return reader;
}

void DatabaseCore::giveBack(std::unique_ptr<SqliteConnection> connection) {
  if (db_ && idleReaders_.size() < idleReaderLimit) idleReaders_.push_back(std::move(connection));
}

RowReader::RowReader(DatabaseCore& core, std::unique_ptr<SqliteConnection> connection, const std::string& sql,
                     const std::vector<SqlValue>& values)
    : core_(core), connection_(std::move(connection)) {
  try {
    statement_ = &connection_->prepared(sql);
    for (std::size_t i = 0; i < values.size(); ++i) statement_->bind(static_cast<int>(i) + 1, values[i]);
  } catch (...) {
    // No destructor runs when a constructor throws, so the connection is returned to the pool
    // here.
    stop();
    throw;
  }
}

RowReader::~RowReader() { stop(); }

// The end of the rows or an error frees the connection at once, without waiting for the recordset
// to go. Later calls find no statement and return nullptr again.
const SqliteStatement* RowReader::next() {
  if (cut_) throwJetError(jetObjectInvalid);
  if (!statement_) return nullptr;
  try {
    if (statement_->step()) return statement_;
  } catch (...) {
    stop();
    throw;
  }
  stop();
  return nullptr;
}

void RowReader::stop() {
  // The reset ends the read, so the connection enters the pool without holding a snapshot.
  if (statement_) statement_->reset();
  statement_ = nullptr;
  if (connection_) core_.giveBack(std::move(connection_));
}

void RowReader::cut() {
  if (statement_) statement_->reset();
  statement_ = nullptr;
  connection_.reset();
  cut_ = true;
}

long DatabaseCore::execute(const Translation& t, const std::vector<SqlValue>& values) {
  if (readOnly_) throwJetError(jetReadOnly);
  bound(t.sql, values).run();
  return static_cast<long>(connection().changes());
}

// Inside a transaction the connection that raised the sequence keeps the file for writing
// until it ends, so the value read next is its own; outside one the three statements are a unit.
std::int64_t DatabaseCore::reserveCounter(const std::string& table) {
  std::vector<SqlValue> name = {SqlValue::text(table)};
  // Takes the larger of the stored counter and the highest rowid, plus one: seq 5 with rowid 9
  // gives 10, seq 12 with rowid 9 gives 13. The coalesce covers an empty table, where a null would
  // make the whole max() null.
  const std::string raise = "UPDATE sqlite_sequence SET seq = max(seq, (SELECT coalesce(max(rowid), 0) FROM " +
                            quoteIdentifier(table) + ")) + 1 WHERE name = ?1";
  std::int64_t value = 0;
  auto take = [&] {
    bound(raise, name).run();
    // The table has no counter row yet, so one starts at 0 and the same statement raises it past
    // the existing rowids.
    if (connection().changes() == 0) {
      bound("INSERT INTO sqlite_sequence(name, seq) VALUES (?1, 0)", name).run();
      bound(raise, name).run();
    }
    SqliteStatement& seq = bound("SELECT seq FROM sqlite_sequence WHERE name = ?1", name);
    seq.step();
    value = seq.column(0).asInteger();
    seq.reset();
  };
  // Autocommit is on only outside a transaction; there the savepoint of atomically() joins the
  // statements.
  if (sqlite3_get_autocommit(connection().handle()))
    atomically(take);
  else
    take();
  return value;
}

void DatabaseCore::atomically(const std::function<void()>& work) {
  SqliteConnection& db = connection();
  // Nested units may share this name, since SQLite resolves it to the innermost savepoint.
  prepared("SAVEPOINT jet_unit").run();
  try {
    work();
    db.release("jet_unit");
  } catch (...) {
    try {
      // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE must follow. An
      // error here is swallowed so that the caller gets the original one.
      db.exec("ROLLBACK TO jet_unit; RELEASE jet_unit");
    } catch (...) {}
    finished();
    throw;
  }
  finished();
}

// Adds no savepoint; it only makes sure that finished() runs after success and failure alike.
void DatabaseCore::singly(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    finished();
    throw;
  }
  finished();
}

// Another connection's mark is waited for within the engine's lock wait; a mark of this
// connection's own that the other one waits for is let go meanwhile, so two never wait for each other.
DatabaseCore::Hold DatabaseCore::claimRow(const std::string& table, std::int64_t rowid) {
  Hold claim;
  // The attempt that succeeds is itself the claim; testing first and claiming afterwards would
  // leave a gap for another connection.
  if (!wait_->until([&] { return (claim = lock().hold(rowByte(table, rowid), true)) != nullptr; })) lockedByOther();
  return claim;
}

void DatabaseCore::requireUnclaimed(const std::string& table, std::int64_t rowid) {
  if (!wait_->until([&] { return !lock().heldByOthers(rowByte(table, rowid)); })) lockedByOther();
}

// If one table is refused, the exception also releases the holds on the tables before it, so the
// caller gets all of them or none.
std::vector<DatabaseCore::Hold> DatabaseCore::deny(const std::vector<std::string>& tables, long options) {
  std::vector<Hold> holds;
  for (const std::string& table : tables) {
    std::vector<Hold> denied;
    const bool free = wait_->until([&] {
      // The denial is set before looking for a writer, while starting() sets its writing mark
      // before looking for a denial. Whichever side comes second therefore sees the other's mark.
      denied = {lock().hold(tableByte(table, TableMark::DenyWrite), false)};
      if (options & dbDenyRead) denied.push_back(lock().hold(tableByte(table, TableMark::DenyRead), false));
      if (!lock().heldByOthers(tableByte(table, TableMark::Writing))) return true;
      // Withdrawn between tries, so that a writer waiting for this denial to go can proceed.
      denied.clear();
      return false;
    });
    if (!free) throwJetError(jetTableInUse, {table, "Admin", "this machine"});
    holds.insert(holds.end(), denied.begin(), denied.end());
  }
  return holds;
}

// A table this connection marks as being written needs no checks: no other connection
// keeps a denial of it while the mark stands.
void DatabaseCore::starting(const TableAccess& access) {
  auto among = [](const std::vector<std::string>& tables, const std::string& table) {
    return std::find(tables.begin(), tables.end(), table) != tables.end();
  };
  auto denied = [&](const std::string& table) {
    return !among(writtenTables_, table) && lock().heldByOthers(tableByte(table, TableMark::DenyRead));
  };
  std::string exclusive;
  // Every table read or written, each once.
  const bool readable = wait_->until([&] {
    // Each try starts afresh; after a failed wait this names the first table still denied, for the
    // error.
    exclusive.clear();
    for (const std::string& table : access.reads)
      if (exclusive.empty() && denied(table)) exclusive = table;
    for (const std::string& table : access.writes)
      if (exclusive.empty() && !among(access.reads, table) && denied(table)) exclusive = table;
    return exclusive.empty();
  });
  if (!readable) throwJetError(jetTableExclusive, {exclusive});
  for (const std::string& table : access.writes) {
    if (among(writtenTables_, table)) continue;
    const bool writable = wait_->until([&] {
      Hold writing = lock().hold(tableByte(table, TableMark::Writing), false);
      // Returning here drops the local hold, so the mark does not block the denying connection
      // during the wait. Only a mark that passes the check is kept in writing_.
      if (lock().heldByOthers(tableByte(table, TableMark::DenyWrite))) return false;
      writing_.push_back(writing);
      writtenTables_.push_back(table);
      return true;
    });
    if (!writable) lockedByOther();
  }
}

// Marks of writing stay until the work is committed or undone.
void DatabaseCore::finished() {
  if (db_ && sqlite3_get_autocommit(db_->handle())) {
    writing_.clear();
    writtenTables_.clear();
  }
}

// A default's translation depends on its text alone, and so does the value of a fixed one.
SqlValue DatabaseCore::defaultValue(const ColumnInfo& column) {
  if (column.defaultValue.empty()) return SqlValue::null();
  auto known = defaults_.find(column.defaultValue);
  if (known == defaults_.end()) {
    JetTranslator t = translator();
    known = defaults_
                .emplace(column.defaultValue, Default{"SELECT " + t.translateDefault(column.defaultValue),
                                                      t.defaultIsFixed(column.defaultValue), std::nullopt})
                .first;
  }
  Default& d = known->second;
  if (d.value) return *d.value;
  SqliteStatement& st = prepared(d.sql);
  // The value is taken before the reset, after which the statement stands on no row.
  SqlValue v = st.step() ? st.column(0) : SqlValue::null();
  st.reset();
  // Only a fixed default keeps its value; others run again at each use, with their translated SQL
  // reused.
  if (d.fixed) d.value = v;
  return v;
}

// Three nested calls on a writable file issue BEGIN IMMEDIATE, then savepoints jet_level1 and
// jet_level2. The depth rises only after the command succeeds, so a failed begin leaves it
// unchanged.
void DatabaseCore::begin(bool takeFile) {
  if (depth_ == 0)
    connection().exec(readOnly_ || !takeFile ? "BEGIN" : "BEGIN IMMEDIATE");
  else
    connection().exec("SAVEPOINT jet_level" + std::to_string(depth_));
  ++depth_;
}

void DatabaseCore::commit() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  // Lowered first so that the name matches the one begin() used: at depth 3 the savepoint to
  // release is jet_level2.
  --depth_;
  std::string level = "jet_level" + std::to_string(depth_);
  try {
    if (depth_ == 0)
      connection().commit();
    else
      connection().release(level);
  } catch (...) {
    // A commit that fails leaves nothing of the transaction behind.
    try {
      connection().exec(depth_ == 0 ? "ROLLBACK" : "ROLLBACK TO " + level + "; RELEASE " + level);
    } catch (...) {}
    // Schema changes made in the undone work must not live on in the catalog's copy.
    catalog_->invalidate();
    finished();
    throw;
  }
  finished();
}

void DatabaseCore::rollback() {
  if (depth_ == 0) throwJetError(jetNoTransaction);
  --depth_;
  std::string level = "jet_level" + std::to_string(depth_);
  connection().exec(depth_ == 0 ? "ROLLBACK" : "ROLLBACK TO " + level + "; RELEASE " + level);
  catalog_->invalidate();
  // After an inner level the outer transaction is still open, so the marks of writing stay.
  finished();
}

}  // namespace dao
