/*
 * Keeps a tree of keys and their values in two SQLite tables. The constructor prepares the file
 * under a separate lock file; after that each public operation on keys or values hands its body to
 * transaction(), which takes the mutex, checks that the starting key still exists, and commits or
 * rolls back by the body's result. Paths are walked one name at a time from a key id. An
 * SqliteError raised inside a transaction is traced and turned into an error code, so callers see
 * exceptions of that type only from the constructor.
 */
#include "Hive.h"

#include "Statement.h"
#include "registry/Registry.h"
#include "trace/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace registry {
namespace {

// Long enough for another process's transaction to finish, short enough to report
// a hive that stays locked.
constexpr int busyTimeoutMs = 10000;

// Runs at every open, so each statement leaves an existing hive as it is. AUTOINCREMENT keeps the
// id of a deleted key from being given out again; without it an old handle could come to name a
// newer key instead of getting ERROR_KEY_DELETED. The inserted row is the root, whose id must
// equal Hive::rootKey. NOCASE folds ASCII letters only.
const char* const schema = R"(
    CREATE TABLE IF NOT EXISTS keys (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        parent INTEGER REFERENCES keys(id),
        name TEXT NOT NULL COLLATE NOCASE,
        UNIQUE (parent, name));
    CREATE TABLE IF NOT EXISTS vals (
        id INTEGER PRIMARY KEY,
        key INTEGER NOT NULL REFERENCES keys(id),
        name TEXT NOT NULL COLLATE NOCASE,
        type INTEGER NOT NULL,
        data BLOB NOT NULL,
        UNIQUE (key, name));
    INSERT OR IGNORE INTO keys (id, parent, name) VALUES (1, NULL, '');
)";

// Holds an exclusive lock on a file beside the hive. SQLite's busy wait does not
// cover two processes switching a new file to write-ahead logging at once, so the
// first set-up of a hive is done under this lock.
class SetUpLock {
 public:
  explicit SetUpLock(const std::filesystem::path& hive)
      : fd_(::open((hive.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) {
      // The reason is taken before close, which may overwrite errno.
      const std::string reason = std::strerror(errno);
      if (fd_ >= 0) ::close(fd_);
      throw SqliteError("cannot lock the hive: " + reason);
    }
  }
  // Closing the descriptor releases the lock. The lock file itself stays, so later openers lock
  // the same file.
  ~SetUpLock() { ::close(fd_); }
  SetUpLock(const SetUpLock&) = delete;
  SetUpLock& operator=(const SetUpLock&) = delete;

 private:
  int fd_;
};

}  // namespace

// Applying this twice gives the same bytes as once. The text "a" becomes 'a', 0 as REG_SZ and 'a',
// 0, 0 as REG_MULTI_SZ; empty data becomes a single zero for either, which as a multi-string is
// the empty list.
std::vector<BYTE> terminated(DWORD type, std::span<const BYTE> data) {
  std::vector<BYTE> bytes(data.begin(), data.end());
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    if (bytes.empty() || bytes.back() != 0) bytes.push_back(0);
    if (type == REG_MULTI_SZ && bytes.size() > 1 && bytes[bytes.size() - 2] != 0) bytes.push_back(0);
  }
  return bytes;
}

Hive::Hive(std::filesystem::path file) : file_(std::move(file)) {
  // Held until the constructor ends, so it covers both the switch of journal mode and the creation
  // of the tables.
  SetUpLock setUpLock(file_);
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite leaves a handle even when opening fails, except when it has no memory for one. The
    // message is copied before the handle that owns it is closed.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw SqliteError(message);
  }
  try {
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    if (Statement journal(db_, "PRAGMA journal_mode=WAL"); !journal.step() || journal.text(0) != "wal")
      throw SqliteError("cannot switch to write-ahead logging");
    execute(db_, "PRAGMA synchronous=NORMAL");
    execute(db_, "BEGIN IMMEDIATE");
    try {
      execute(db_, schema);
      execute(db_, "COMMIT");
    } catch (const SqliteError&) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const SqliteError&) {
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here.
    sqlite3_close(db_);
    throw;
  }
}

Hive::~Hive() { sqlite3_close(db_); }

template <typename Body>
LONG Hive::transaction(Access access, KeyId key, Body body) {
  if (access == Access::write && readOnly_) return ERROR_ACCESS_DENIED;
  std::lock_guard lock(mutex_);
  try {
    // A write takes SQLite's write lock at the start. Begun as a reader, it could fail as busy at
    // its first change, without the busy wait, if another process had written in between.
    execute(db_, access == Access::write ? "BEGIN IMMEDIATE" : "BEGIN");
    // The check runs inside the transaction, so the key cannot vanish between it and the body. A
    // body that returns any error has its changes rolled back.
    LONG result = keyExists(key) ? body() : ERROR_KEY_DELETED;
    execute(db_, result == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
    return result;
  } catch (const SqliteError& error) {
    trace::printf("Registry hive %s: %s", file_.c_str(), error.what());
    // Some errors make SQLite roll back by itself; a second ROLLBACK is sent only while a
    // transaction is still open.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return access == Access::write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

bool Hive::keyExists(KeyId key) {
  Statement query(db_, "SELECT 1 FROM keys WHERE id = ?1");
  return query.bind(1, key).step();
}

// `parent` is passed by value and `child` is set only on a match, so callers may pass one variable
// for both, as find and createKey do to step downwards.
bool Hive::findChild(KeyId parent, const std::string& name, KeyId& child) {
  Statement query(db_, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  if (!query.bind(1, parent).bind(2, name).step()) return false;
  child = query.integer(0);
  return true;
}

// An empty path finds `from` itself. On failure `found` holds the last key reached, not a result.
LONG Hive::find(KeyId from, const KeyPath& path, KeyId& found) {
  found = from;
  for (const auto& name : path)
    if (!findChild(found, name, found)) return ERROR_FILE_NOT_FOUND;
  return ERROR_SUCCESS;
}

void Hive::deleteBelow(KeyId key, bool keepKey) {
  const char* const tree =
      "WITH RECURSIVE tree(id) AS ("
      " SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
  // Values go first: once the keys are deleted, the recursive query could no longer reach those
  // below.
  Statement(db_, std::string(tree) + "DELETE FROM vals WHERE key IN tree").bind(1, key).run();
  // Key ids start at 1, so binding 0 spares no key, while binding the key's own id keeps it and
  // deletes only what lies below.
  Statement(db_, std::string(tree) + "DELETE FROM keys WHERE id IN tree AND id <> ?2")
      .bind(1, key)
      .bind(2, keepKey ? key : 0)
      .run();
}

LONG Hive::openKey(KeyId from, const KeyPath& path, KeyId& found) {
  return transaction(Access::read, from, [&] { return find(from, path, found); });
}

LONG Hive::createKey(KeyId from, const KeyPath& path, KeyId& key, bool& created) {
  return transaction(Access::write, from, [&] {
    key = from;
    created = false;
    // With path A, B, C and only A present, B is inserted under A and C under B, and `created`
    // becomes true. If a later insert fails, the rollback removes the earlier ones too.
    for (const auto& name : path) {
      if (findChild(key, name, key)) continue;
      Statement(db_, "INSERT INTO keys (parent, name) VALUES (?1, ?2)").bind(1, key).bind(2, name).run();
      key = sqlite3_last_insert_rowid(db_);
      created = true;
    }
    return ERROR_SUCCESS;
  });
}

LONG Hive::deleteKey(KeyId from, const KeyPath& path) {
  return transaction(Access::write, from, [&] {
    KeyId key;
    if (LONG result = find(from, path, key); result != ERROR_SUCCESS) return result;
    Statement children(db_, "SELECT 1 FROM keys WHERE parent = ?1");
    // An empty path from the root leads to the root itself, which must stay because every path
    // starts there.
    if (key == rootKey || children.bind(1, key).step()) return ERROR_ACCESS_DENIED;
    deleteBelow(key, false);
    return ERROR_SUCCESS;
  });
}

LONG Hive::deleteTree(KeyId from, const KeyPath& path) {
  return transaction(Access::write, from, [&] {
    KeyId key;
    if (LONG result = find(from, path, key); result != ERROR_SUCCESS) return result;
    if (key == rootKey) return ERROR_ACCESS_DENIED;
    deleteBelow(key, false);
    return ERROR_SUCCESS;
  });
}

LONG Hive::deleteContents(KeyId key) {
  return transaction(Access::write, key, [&] {
    deleteBelow(key, true);
    return ERROR_SUCCESS;
  });
}

LONG Hive::queryValue(KeyId key, std::string_view name, StoredValue& value) {
  return transaction(Access::read, key, [&] {
    Statement query(db_, "SELECT name, type, data FROM vals WHERE key = ?1 AND name = ?2");
    if (!query.bind(1, key).bind(2, name).step()) return ERROR_FILE_NOT_FOUND;
    // The name comes from the row, in the spelling it was created with, which may differ in case
    // from the one asked for. The data is passed on as stored, without terminated().
    value = {query.text(0), static_cast<DWORD>(query.integer(1)), query.blob(2)};
    return ERROR_SUCCESS;
  });
}

LONG Hive::setValue(KeyId key, std::string_view name, DWORD type, std::span<const BYTE> data) {
  return transaction(Access::write, key, [&] {
    // The update leaves id and name alone, so a value that is set again keeps its place in the
    // list and its first spelling. Deleting and inserting would move it to the end.
    Statement(db_,
              "INSERT INTO vals (key, name, type, data) VALUES (?1, ?2, ?3, ?4)"
              " ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data")
        .bind(1, key)
        .bind(2, name)
        .bind(3, type)
        .bindBlob(4, data)
        .run();
    return ERROR_SUCCESS;
  });
}

LONG Hive::deleteValue(KeyId key, std::string_view name) {
  return transaction(Access::write, key, [&] {
    Statement(db_, "DELETE FROM vals WHERE key = ?1 AND name = ?2").bind(1, key).bind(2, name).run();
    // Counts the rows of the DELETE just run; none means there was no such value.
    return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG Hive::subKeyAt(KeyId key, DWORD index, std::string& name) {
  return transaction(Access::read, key, [&] {
    // Each index is looked up in a transaction of its own, so keys added or deleted between two
    // calls shift the positions that follow.
    Statement query(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2");
    if (!query.bind(1, key).bind(2, index).step()) return ERROR_NO_MORE_ITEMS;
    name = query.text(0);
    return ERROR_SUCCESS;
  });
}

LONG Hive::valueAt(KeyId key, DWORD index, StoredValue& value) {
  return transaction(Access::read, key, [&] {
    Statement query(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    if (!query.bind(1, key).bind(2, index).step()) return ERROR_NO_MORE_ITEMS;
    value = {query.text(0), static_cast<DWORD>(query.integer(1)), query.blob(2)};
    return ERROR_SUCCESS;
  });
}

LONG Hive::info(KeyId key, KeyInfo& info) {
  return transaction(Access::read, key, [&] {
    // The cast makes length() count bytes instead of characters, which is what name buffers need:
    // "é" is one character but two bytes. With no rows max() is NULL, hence the ifnull.
    Statement keys(db_, "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?1");
    keys.bind(1, key).step();
    Statement values(db_, "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0) FROM vals WHERE key = ?1");
    values.bind(1, key).step();
    info = {static_cast<DWORD>(keys.integer(0)), static_cast<DWORD>(keys.integer(1)),
            static_cast<DWORD>(values.integer(0)), static_cast<DWORD>(values.integer(1)), 0};
    // The longest value as readers get it.
    Statement data(db_, "SELECT type, data FROM vals WHERE key = ?1");
    data.bind(1, key);
    while (data.step()) {
      // Measured after termination: a REG_SZ stored as the three bytes "abc" counts as 4, so a
      // buffer of the reported size holds what readers get.
      const auto length = terminated(static_cast<DWORD>(data.integer(0)), data.blob(1)).size();
      info.maxValueLength = std::max(info.maxValueLength, static_cast<DWORD>(length));
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace registry
