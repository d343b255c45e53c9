#include "dao/DBEngine.h"

#include <filesystem>

#include "JetText.h"
#include "OpenLock.h"
#include "SqliteConnection.h"
#include "dao/Workgroup.h"
#include "fs/FindCaseInsensitive.h"

namespace dao {
namespace {

// Checks a database and rebuilds its indexes when they are damaged; true when it is sound.
bool repaired(SqliteConnection& db) {
  auto healthy = [&] {
    auto rows = db.query("PRAGMA quick_check");
    return rows.size() == 1 && rows[0][0].isText() && rows[0][0].asText() == "ok";
  };
  if (healthy()) return true;
  db.exec("REINDEX");
  return healthy();
}

std::string existing(std::string_view path) {
  std::string onDisk = fs::findCaseInsensitive(std::string(path)).string();
  if (!std::filesystem::is_regular_file(onDisk)) throwJetError(jetFileNotFound, {path});
  return onDisk;
}

}  // namespace

DBEngine::DBEngine() { workspaces_.add(std::make_shared<Workspace>("#Default Workspace#", "admin")); }

DBEngine& DBEngine::instance() {
  static DBEngine engine;
  return engine;
}

void DBEngine::SystemDB(std::string_view path) { systemDB_ = std::string(path); }

std::shared_ptr<Workspace> DBEngine::CreateWorkspace(std::string_view name, std::string_view userName,
                                                     std::string_view password) {
  if (systemDB_.empty()) throwJetError(jetWorkgroupMissing);
  Workgroup workgroup(fs::findCaseInsensitive(systemDB_).string());
  if (!workgroup.Verify(userName, password)) throwJetError(jetBadAccount);
  return std::make_shared<Workspace>(std::string(name), std::string(userName));
}

std::shared_ptr<Database> DBEngine::OpenDatabase(std::string_view path, bool exclusive, bool readOnly,
                                                 std::string_view connect) {
  return workspaces_.Item(0L)->OpenDatabase(path, exclusive, readOnly, connect);
}

std::shared_ptr<Database> DBEngine::CreateDatabase(std::string_view path, std::string_view locale, long options) {
  return workspaces_.Item(0L)->CreateDatabase(path, locale, options);
}

void DBEngine::CompactDatabase(std::string_view source, std::string_view destination, std::string_view, long) {
  std::string from = existing(source);
  std::string to(destination);
  if (std::filesystem::exists(to)) throwJetError(jetDatabaseExists);
  OpenLock lock(from, OpenLock::Kind::Exclusive);
  SqliteConnection db(from, SqliteConnection::Mode::ReadWrite);
  if (!repaired(db)) throwJetError(jetCannotOpenDatabase, {source});
  db.query("VACUUM INTO ?", {SqlValue::text(to)});
}

void DBEngine::RepairDatabase(std::string_view path) {
  std::string file = existing(path);
  OpenLock lock(file, OpenLock::Kind::Exclusive);
  SqliteConnection db(file, SqliteConnection::Mode::ReadWrite);
  if (!repaired(db)) throwJetError(jetCannotOpenDatabase, {path});
}

}  // namespace dao
