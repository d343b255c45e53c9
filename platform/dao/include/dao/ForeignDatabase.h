#pragma once
// Database files of another engine where a database of this layer is opened. A program installs
// a handler; every open of a file (OpenDatabase, compaction, repair, holding it) gives it the path
// before the layer touches the file, and it may put a database of this layer in the file's place
// or throw to refuse the open.
#include <functional>
#include <string>

namespace dao {

using ForeignDatabaseHandler = std::function<void(const std::string& path)>;

// Installs the handler (an empty one: none) and returns the one before.
ForeignDatabaseHandler setForeignDatabaseHandler(ForeignDatabaseHandler handler);

// Runs the installed handler on an existing file; nothing without one.
void handleForeignDatabase(const std::string& path);

}  // namespace dao
