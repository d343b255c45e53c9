/*
 * Opens and creates databases through a default workspace, and compacts or repairs whole database
 * files. Compacting and repairing find the file on disk, lock it exclusively and hand it to
 * compactInto, which writes a new file and checks it. The workspaces made here share one LockWait,
 * so SetOption reaches those that already exist. CreateWorkspace fails while the path given to
 * SystemDB is empty.
 */
#include "dao/DBEngine.h"

#include <filesystem>
#include <system_error>

#include "JetTranslator.h"
#include "OpenLock.h"
#include "SqliteConnection.h"
#include "dao/ForeignDatabase.h"
#include "dao/Workgroup.h"
#include "fs/FindCaseInsensitive.h"

namespace dao {
namespace {

// Returns the spelling found on disk, so later steps work with the real file name. A directory or
// a missing file raises jetFileNotFound with the path as the caller wrote it.
std::string existing(std::string_view path) {
  std::string onDisk = fs::findCaseInsensitive(std::string(path)).string();
  if (!std::filesystem::is_regular_file(onDisk)) throwJetError(jetFileNotFound, {path});
  return onDisk;
}

// compactInto deletes its target when it fails, so the target must not exist beforehand.
void requireNoFile(std::string_view destination) {
  if (std::filesystem::exists(destination)) throwJetError(jetDatabaseExists);
}

// Copies table by table into a new file and builds every index afterwards from the
// rows, so that a damaged index does not reach the copy.
void copyRowByRow(const std::string& from, const std::string& to) {
  SqliteConnection copy(to, SqliteConnection::Mode::Create);
  copy.query("ATTACH DATABASE ? AS src", {SqlValue::text(from)});
  auto objects = [&](const char* where) {
    return copy.query(std::string("SELECT name, sql FROM src.sqlite_master WHERE ") + where + " ORDER BY rowid");
  };
  for (const auto& table : objects("type = 'table' AND name NOT LIKE 'sqlite_%'")) {
    copy.exec(table[1].asText());
    std::string name = quoteIdentifier(table[0].asText());
    // The condition keeps SQLite from copying the source's index pages as they are.
    copy.exec("INSERT INTO main." + name + " SELECT * FROM src." + name + " WHERE 1");
  }
  // The inserts above leave each AUTOINCREMENT counter at the highest rowid copied, so the
  // source's counters replace them. With rows up to 7 left of a count of 10, the next row gets 11
  // and not 8.
  if (!objects("name = 'sqlite_sequence'").empty())
    copy.exec("DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * FROM src.sqlite_sequence");
  // Indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints have no SQL text; they came
  // with their tables.
  for (const auto& index : objects("type = 'index' AND sql IS NOT NULL")) copy.exec(index[1].asText());
  // Triggers are created after the rows are in, so the copying does not fire them.
  for (const auto& other : objects("type IN ('view', 'trigger')")) copy.exec(other[1].asText());
  std::int64_t version = copy.query("SELECT user_version FROM src.pragma_user_version")[0][0].asInteger();
  copy.exec("PRAGMA main.user_version = " + std::to_string(version));
  copy.exec("DETACH DATABASE src");
}

// Copies a database into a new file without free space, repairing damaged indexes on
// the way. The caller holds the source exclusively.
void compactInto(const std::string& from, const std::string& to, std::string_view name) {
  try {
    SqliteConnection db(from, SqliteConnection::Mode::ReadWrite);
    db.query("VACUUM INTO ?", {SqlValue::text(to)});
  } catch (...) {
    // A failed VACUUM INTO can leave a partial file, which must go before the second attempt
    // creates the target anew.
    std::filesystem::remove(to);
    try {
      copyRowByRow(from, to);
    } catch (...) {
      std::filesystem::remove(to);
      throwJetError(jetCannotOpenDatabase, {name});
    }
  }
  SqliteConnection copy(to, SqliteConnection::Mode::ReadWrite);
  // A sound file gives exactly one row with the text "ok"; other results list problems, and the
  // copy is dropped.
  auto rows = copy.query("PRAGMA quick_check");
  if (rows.size() != 1 || !rows[0][0].isText() || rows[0][0].asText() != "ok") {
    std::filesystem::remove(to);
    throwJetError(jetCannotOpenDatabase, {name});
  }
}

}  // namespace

DBEngine::DBEngine() : lockWait_(std::make_shared<LockWait>()) {
  workspaces_.add(std::make_shared<Workspace>("#Default Workspace#", "admin", lockWait_));
}

DBEngine& DBEngine::instance() {
  static DBEngine engine;
  return engine;
}

void DBEngine::SystemDB(std::string_view path) { systemDB_ = std::string(path); }

// The new workspace is not added to workspaces_; it belongs to the caller.
std::shared_ptr<Workspace> DBEngine::CreateWorkspace(std::string_view name, std::string_view userName,
                                                     std::string_view password) {
  if (systemDB_.empty()) throwJetError(jetWorkgroupMissing);
  Workgroup workgroup(fs::findCaseInsensitive(systemDB_).string());
  if (!workgroup.Verify(userName, password)) throwJetError(jetBadAccount);
  return std::make_shared<Workspace>(std::string(name), std::string(userName), lockWait_);
}

std::shared_ptr<Database> DBEngine::OpenDatabase(std::string_view path, bool exclusive, bool readOnly,
                                                 std::string_view connect) {
  return workspaces_.Item(0L)->OpenDatabase(path, exclusive, readOnly, connect);
}

std::shared_ptr<Database> DBEngine::CreateDatabase(std::string_view path, std::string_view locale, long options) {
  return workspaces_.Item(0L)->CreateDatabase(path, locale, options);
}

// The value is checked before the option, so a negative number fails for every option, while 0 is
// accepted.
void DBEngine::SetOption(long option, const com::Variant& value) {
  long setting = value.toLong();
  if (setting < 0) throwJetError(jetInvalidArgument);
  if (option == dbLockRetry)
    lockWait_->retries = setting;
  else if (option == dbLockDelay)
    lockWait_->delay = setting;
  else
    throwJetError(jetInvalidArgument);
}

void DBEngine::CompactDatabase(std::string_view source, std::string_view destination, std::string_view, long) {
  std::string from = existing(source);
  requireNoFile(destination);
  DatabaseHold hold(from);
  compactInto(hold.path(), std::string(destination), source);
}

// The caller's hold already locks the source, so no second lock is taken here.
void DBEngine::CompactDatabase(const DatabaseHold& source, std::string_view destination) {
  requireNoFile(destination);
  compactInto(source.path(), std::string(destination), source.path());
}

DatabaseHold::DatabaseHold(std::string_view path) : path_(existing(path)) {
  handleForeignDatabase(path_);
  lock_ = std::make_unique<OpenLock>(path_, OpenLock::Kind::Exclusive);
}

DatabaseHold::~DatabaseHold() = default;

// Commits that are still only in the -wal file are lost with it. A file that does not exist is no
// error, since remove then leaves the error code clear.
void DatabaseHold::discardLog() const {
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code error;
    std::filesystem::remove(path_ + suffix, error);
    if (error) throw std::system_error(error, "Cannot remove " + path_ + suffix);
  }
}

void DBEngine::RepairDatabase(std::string_view path) {
  std::string file = existing(path);
  handleForeignDatabase(file);
  std::string copy = file + ".repair";
  // Tries ".repair", then ".repair1", ".repair2" and so on until a name is free.
  for (int n = 1; std::filesystem::exists(copy); ++n) copy = file + ".repair" + std::to_string(n);
  OpenLock lock(file, OpenLock::Kind::Exclusive);
  compactInto(file, copy, path);
  // The original stays in place until the copy has passed its check; both lie in one directory, so
  // the rename need not cross file systems.
  std::filesystem::rename(copy, file);
}

}  // namespace dao
