#pragma once
// Replacing a file's contents whole: what was there stays unless the new contents were all
// written.
#include <filesystem>
#include <string_view>

namespace fs {

// Writes `contents` to a new file beside `path` and renames it over `path`. A read-only file
// (no write permission for anyone, or none for the caller) is refused. Throws
// std::system_error whose code gives the reason; nothing beside `path` is left behind.
void replaceFile(const std::filesystem::path& path, std::string_view contents);

}  // namespace fs
