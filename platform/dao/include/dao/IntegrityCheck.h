#pragma once
#include <string>

namespace dao {

// What SQLite's own check finds in a database file, read with the layer's collations and
// functions: "ok" for a sound one.
std::string integrityCheck(const std::string& path);

}  // namespace dao
