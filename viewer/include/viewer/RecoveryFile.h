#pragma once
// The recovery file "vorn.save" of a spectrum being acquired, in the program folder: the
// database path, the spectrum's ID, its point count and its counts, one item a line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace viewer {

struct Recovery {
  std::string databasePath;
  std::int32_t id = 0;
  std::vector<std::int32_t> counts;
};

// The file as spelt on disk, or "vorn.save" in the program folder when there is none.
std::filesystem::path recoveryFilePath();
// The file's text.
std::string recoveryText(const Recovery& recovery);
// Replaces the file whole: what was there stays unless the new text was all written.
void writeRecoveryFile(const Recovery& recovery);
// The recovery a file's text holds; raises the reader's error for a text that is not one.
Recovery readRecovery(std::string_view text);
// Removes the file; false when there was none or it could not be removed.
bool deleteRecoveryFile();

}  // namespace viewer
