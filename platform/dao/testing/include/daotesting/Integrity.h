#pragma once
#include <string>

namespace dao {

// What SQLite's own check finds in the file: "ok" for a sound one.
std::string integrityOf(const std::string& file);

}  // namespace dao
