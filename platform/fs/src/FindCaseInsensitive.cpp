/*
 * Returns a path that exists as given at once. Otherwise it walks down from the root, keeping
 * components that exist and searching the folder only for those that do not, so an exact name wins
 * over one in another case.
 */
#include "fs/FindCaseInsensitive.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <system_error>

namespace fs {
namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  // The lengths are compared too, so a prefix does not match. The characters are taken as unsigned
  // because std::tolower is undefined for negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The entry of `folder` named like `name` but for letter case; the first by byte
// order when several are, so the answer does not depend on directory order.
std::optional<std::filesystem::path> entryIgnoringCase(const std::filesystem::path& folder,
                                                       const std::filesystem::path& name) {
  std::error_code error;
  // The folder is empty at the start of a relative path, which means the working folder.
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  if (error) return std::nullopt;
  std::optional<std::filesystem::path> best;
  for (const auto& entry : entries) {
    auto entryName = entry.path().filename();
    if (equalIgnoringCase(entryName.string(), name.string()) && (!best || entryName < *best)) best = entryName;
  }
  return best;
}

}  // namespace

std::filesystem::path findCaseInsensitive(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) return path;

  std::filesystem::path found = path.root_path();
  for (const auto& component : path.relative_path()) {
    auto candidate = found / component;
    if (component == "." || component == ".." || std::filesystem::exists(candidate, error)) {
      found = std::move(candidate);
      continue;
    }
    auto match = entryIgnoringCase(found, component);
    // One component without a match gives up the whole search; a half-corrected path is not
    // returned.
    if (!match) return path;
    found /= *match;
  }
  return found;
}

}  // namespace fs
