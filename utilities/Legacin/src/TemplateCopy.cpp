/*
 * Reads the whole template into memory before touching the target, so a failed read leaves an
 * existing database as it was.
 */
#include "TemplateCopy.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "dao/DatabaseHold.h"
#include "fs/ReplaceFile.h"

namespace legacin {

void copyTemplate(const std::filesystem::path& source, const std::filesystem::path& path) {
  std::ifstream in(source, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  if (!in || !contents) throw std::system_error(errno, std::generic_category(), "Cannot read " + source.string());
  // Declared outside the if so that the hold lasts until replaceFile has finished.
  std::optional<dao::DatabaseHold> hold;
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    hold.emplace(path.string());
    hold->discardLog();
  }
  fs::replaceFile(path, contents.str());
}

}  // namespace legacin
