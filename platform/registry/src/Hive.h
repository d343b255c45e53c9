#pragma once
// One registry hive in its own SQLite file. Each operation is one transaction, so
// several threads and processes may use a hive at once; operations return system
// error codes and ERROR_KEY_DELETED for a key that another handle has deleted.
#include "base/WinTypes.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

using KeyId = sqlite3_int64;
using KeyPath = std::vector<std::string>;

struct StoredValue {
  std::string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Strings with their terminating zero and multi-strings with their final empty string, as
// they are stored and read back, so that readers always find them terminated.
std::vector<BYTE> terminated(DWORD type, std::span<const BYTE> data);

struct KeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueLength = 0;
};

class Hive {
 public:
  static constexpr KeyId rootKey = 1;

  // Opens or creates the file; throws SqliteError when it cannot.
  explicit Hive(std::filesystem::path file);
  ~Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  LONG openKey(KeyId from, const KeyPath& path, KeyId& found);
  LONG createKey(KeyId from, const KeyPath& path, KeyId& key, bool& created);
  LONG deleteKey(KeyId from, const KeyPath& path);
  LONG deleteTree(KeyId from, const KeyPath& path);
  LONG deleteContents(KeyId key);

  LONG queryValue(KeyId key, std::string_view name, StoredValue& value);
  LONG setValue(KeyId key, std::string_view name, DWORD type, std::span<const BYTE> data);
  LONG deleteValue(KeyId key, std::string_view name);

  LONG subKeyAt(KeyId key, DWORD index, std::string& name);
  LONG valueAt(KeyId key, DWORD index, StoredValue& value);
  LONG info(KeyId key, KeyInfo& info);

  // While set, every change fails with ERROR_ACCESS_DENIED.
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

 private:
  enum class Access { read, write };
  template <typename Body>
  LONG transaction(Access access, KeyId key, Body body);

  bool keyExists(KeyId key);
  bool findChild(KeyId parent, const std::string& name, KeyId& child);
  LONG find(KeyId from, const KeyPath& path, KeyId& found);
  void deleteBelow(KeyId key, bool keepKey);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::atomic<bool> readOnly_ = false;
};

}  // namespace registry
