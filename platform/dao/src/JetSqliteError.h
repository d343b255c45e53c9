#pragma once
#include <string>

struct sqlite3;

namespace dao {

// Throws the engine error that a Jet user gets where SQLite failed with this code: the number
// a jet_* function or trigger raised ("jet:<number>:<argument>"), else Jet's counterpart of
// SQLite's error, else 3000 with SQLite's own text.
[[noreturn]] void throwSqliteError(sqlite3* db, int code, const std::string& path);

}  // namespace dao
