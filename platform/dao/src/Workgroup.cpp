/*
 * Keeps the accounts of a workgroup in a SQLite file: for each name a salt, a password hash and
 * the iteration count that made it. Create makes the file and the constructor checks it; each
 * account call then opens a WorkgroupFile of its own, so no connection outlives a call. Names are
 * looked up by jettext::equal in code, and the statements that follow use the name as it is
 * stored.
 */
#include "dao/Workgroup.h"

#include <filesystem>

#include "JetText.h"
#include "OpenLock.h"
#include "PasswordHash.h"
#include "SqliteConnection.h"
#include "dao/JetError.h"

namespace dao {
namespace {

// The count is saved with each account and Verify uses the saved one, so a new value here leaves
// existing passwords valid.
constexpr std::uint32_t hashIterations = 20000;
constexpr std::size_t saltBytes = 16;

// One connection to the workgroup file for the length of one call.
class WorkgroupFile {
 public:
  // checked runs first, as the argument of the first member, so a missing file is reported before
  // the lock or the connection touches the path.
  explicit WorkgroupFile(const std::string& path)
      : lock_(checked(path), OpenLock::Kind::Shared), db_(path, SqliteConnection::Mode::ReadWrite) {
    if (db_.query("SELECT 1 FROM sqlite_master WHERE type='table' AND name='MSysAccounts'").empty())
      throwJetError(jetWorkgroupMissing);
  }
  SqliteConnection& db() { return db_; }

  // The stored name of an account, or empty.
  std::string storedName(std::string_view userName) {
    for (const auto& r : db_.query("SELECT name FROM MSysAccounts"))
      if (jettext::equal(r[0].asText(), userName)) return r[0].asText();
    return {};
  }

 private:
  static const std::string& checked(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) throwJetError(jetWorkgroupMissing);
    return path;
  }

  // Declared before db_ on purpose: the lock is taken before the database opens and let go after
  // it has closed.
  OpenLock lock_;
  SqliteConnection db_;
};

// Gives salt, hash and iterations in the order of the table's columns. The callers add the name,
// in front for the INSERT and at the end for the UPDATE's WHERE. Each call draws a new salt, so
// equal passwords do not share a hash.
std::vector<SqlValue> hashed(std::string_view password) {
  std::string salt = randomBytes(saltBytes);
  Sha256Digest hash = passwordHash(password, salt, hashIterations);
  return {SqlValue::blob(salt), SqlValue::blob(std::string(reinterpret_cast<const char*>(hash.data()), hash.size())),
          SqlValue::integer(hashIterations)};
}

}  // namespace

void Workgroup::Create(std::string_view path) {
  std::string p(path);
  if (std::filesystem::exists(p)) throwJetError(jetDatabaseExists);
  SqliteConnection db(p, SqliteConnection::Mode::Create);
  db.exec(
      "CREATE TABLE MSysAccounts(name TEXT PRIMARY KEY, salt BLOB NOT NULL, hash BLOB NOT NULL, "
      "iterations INTEGER NOT NULL)");
}

// The file is opened and dropped at once, so a wrong path fails here and not at the first account
// call.
Workgroup::Workgroup(std::string_view path) : path_(path) { WorkgroupFile check(path_); }

void Workgroup::CreateAccount(std::string_view userName, std::string_view password) {
  if (userName.empty()) throwJetError(jetInvalidArgument);
  WorkgroupFile file(path_);
  // The primary key tells names apart byte by byte; this lookup also finds one that jettext::equal
  // takes for the same.
  if (!file.storedName(userName).empty()) throwJetError(jetAccountExists);
  std::vector<SqlValue> values = hashed(password);
  values.insert(values.begin(), SqlValue::text(std::string(userName)));
  file.db().query("INSERT INTO MSysAccounts VALUES (?, ?, ?, ?)", values);
}

void Workgroup::SetPassword(std::string_view userName, std::string_view password) {
  WorkgroupFile file(path_);
  std::string stored = file.storedName(userName);
  if (stored.empty()) throwJetError(jetItemNotFound);
  std::vector<SqlValue> values = hashed(password);
  values.push_back(SqlValue::text(stored));
  file.db().query("UPDATE MSysAccounts SET salt = ?, hash = ?, iterations = ? WHERE name = ?", values);
}

bool Workgroup::Verify(std::string_view userName, std::string_view password) const {
  WorkgroupFile file(path_);
  std::string stored = file.storedName(userName);
  if (stored.empty()) {
    passwordHash(password, std::string(saltBytes, '\0'), hashIterations);  // as long as for a known name
    return false;
  }
  auto row =
      file.db().query("SELECT salt, hash, iterations FROM MSysAccounts WHERE name = ?", {SqlValue::text(stored)});
  Sha256Digest hash = passwordHash(password, row[0][0].asBlob(), static_cast<std::uint32_t>(row[0][2].asInteger()));
  return sameBytes(std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()), row[0][1].asBlob());
}

}  // namespace dao
