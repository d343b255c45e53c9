/*
 * Keeps one process-wide handler behind a mutex and calls it with a path that is a regular file.
 */
#include "dao/ForeignDatabase.h"

#include <filesystem>
#include <mutex>

namespace dao {
namespace {

std::mutex handlerMutex;
ForeignDatabaseHandler installed;

}  // namespace

ForeignDatabaseHandler setForeignDatabaseHandler(ForeignDatabaseHandler handler) {
  std::lock_guard lock(handlerMutex);
  std::swap(installed, handler);
  return handler;
}

void handleForeignDatabase(const std::string& path) {
  ForeignDatabaseHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    // Copied so that it runs without the mutex held and may itself install another handler.
    handler = installed;
  }
  std::error_code error;
  if (handler && std::filesystem::is_regular_file(path, error)) handler(path);
}

}  // namespace dao
