#pragma once
// The databases delivered with the programs: the program database, the quick database and
// the template from which project databases are made.
#include <filesystem>

namespace serialize {

// Copies them and the grid's button picture from `from` into the machine root's program
// folder. The template and the picture are replaced by the ones delivered; the program and
// quick databases, which the programs change, are copied only when missing.
void installProgramDatabases(const std::filesystem::path& from);

}  // namespace serialize
