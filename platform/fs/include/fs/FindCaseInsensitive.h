#pragma once
#include <filesystem>

namespace fs {

// Finds the existing file or folder whose name differs from `path` only in letter
// case, component by component, and returns it as spelled on disk; returns `path`
// unchanged when there is none.
std::filesystem::path findCaseInsensitive(const std::filesystem::path& path);

}  // namespace fs
