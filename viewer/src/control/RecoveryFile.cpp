/*
 * Turns a recovery record into one text of items and back, and keeps it in a file in the program
 * folder. The items are the database path, the id, the number of counts and then the counts, an
 * order that recoveryText and readRecovery must share. Reading raises an error on text that is too
 * short or has the wrong kind of item.
 */
#include "viewer/RecoveryFile.h"

#include <climits>
#include <cmath>

#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "fs/ReplaceFile.h"
#include "vb/Errors.h"
#include "vb/WriteItems.h"

namespace viewer {
namespace {

// A whole number within 32 bits, else a type mismatch.
std::int32_t numberOf(const vb::WriteItem& item) {
  const auto* number = std::get_if<double>(&item);
  // NaN fails the range test too; the range is checked before the cast, which is undefined outside
  // it.
  if (!number || !(*number >= INT32_MIN && *number <= INT32_MAX) || *number != std::trunc(*number))
    vb::raise(vb::kTypeMismatch);
  return static_cast<std::int32_t>(*number);
}

}  // namespace

std::filesystem::path recoveryFilePath() { return fs::findCaseInsensitive(fs::programFolder() / "vorn.save"); }

std::string recoveryText(const Recovery& recovery) {
  std::vector<vb::WriteItem> items;
  items.reserve(3 + recovery.counts.size());
  items.insert(items.end(),
               {recovery.databasePath, static_cast<double>(recovery.id), static_cast<double>(recovery.counts.size())});
  for (std::int32_t count : recovery.counts) items.emplace_back(static_cast<double>(count));
  return vb::writeItems(items);
}

void writeRecoveryFile(const Recovery& recovery) { fs::replaceFile(recoveryFilePath(), recoveryText(recovery)); }

Recovery readRecovery(std::string_view text) {
  const std::vector<vb::WriteItem> items = vb::readItems(text);
  if (items.size() < 3) vb::raise(vb::kInputPastEnd);
  const auto* path = std::get_if<std::string>(&items[0]);
  if (!path) vb::raise(vb::kTypeMismatch);
  Recovery recovery{*path, numberOf(items[1]), {}};
  const std::int32_t npts = numberOf(items[2]);
  if (npts < 0) vb::raise(vb::kTypeMismatch);
  // The subtraction cannot wrap, as at least three items are certain here; items past the stated
  // number are ignored.
  if (items.size() - 3 < static_cast<std::size_t>(npts)) vb::raise(vb::kInputPastEnd);
  for (std::size_t i = 0; i < static_cast<std::size_t>(npts); ++i) recovery.counts.push_back(numberOf(items[3 + i]));
  return recovery;
}

bool deleteRecoveryFile() {
  // A missing file or a failed removal gives false; the error code keeps remove from throwing.
  std::error_code error;
  return std::filesystem::remove(recoveryFilePath(), error);
}

}  // namespace viewer
