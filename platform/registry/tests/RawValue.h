#pragma once
// Puts a value's bytes into its hive file as they stand, past what RegSetValueEx keeps,
// as a damaged hive or another program could leave them. The value must exist already.
#include "registry/Registry.h"

#include <sqlite3.h>

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace registry_testing {

inline void storeRaw(const std::filesystem::path& hiveFile, const std::string& valueName, DWORD type,
                     std::span<const BYTE> bytes) {
  static const BYTE none = 0;
  sqlite3* db = nullptr;
  sqlite3_stmt* update = nullptr;
  const bool stored = sqlite3_open(hiveFile.c_str(), &db) == SQLITE_OK &&
                      sqlite3_prepare_v2(db, "UPDATE vals SET type = ?1, data = ?2 WHERE name = ?3", -1, &update,
                                         nullptr) == SQLITE_OK &&
                      sqlite3_bind_int64(update, 1, type) == SQLITE_OK &&
                      sqlite3_bind_blob(update, 2, bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()),
                                        SQLITE_TRANSIENT) == SQLITE_OK &&
                      sqlite3_bind_text(update, 3, valueName.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                      sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
  sqlite3_finalize(update);
  sqlite3_close(db);
  if (!stored) throw std::runtime_error("cannot store the raw value " + valueName + " in " + hiveFile.string());
}

}  // namespace registry_testing
