#pragma once
// A new project database as a copy of the template database.
#include <filesystem>

namespace legacin {

// Writes a copy of `source` to `path` through a temporary file renamed into place. An existing
// file at `path` is held exclusively meanwhile, so a database that a connection has open is
// refused (the database layer's file-in-use error) and left as it was; the replaced database's
// log goes with it. Failures throw.
void copyTemplate(const std::filesystem::path& source, const std::filesystem::path& path);

}  // namespace legacin
