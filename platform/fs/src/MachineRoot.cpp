/*
 * Resolves the folders that hold the program's files and data under one root: TARNEX_ROOT when it
 * is set and not empty, else a folder in the user's home. The environment is read again at each
 * call, so a changed variable takes effect at once, and a folder is created before its path is
 * returned.
 */
#include "fs/MachineRoot.h"

#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace fs {
namespace {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  throw std::runtime_error("Cannot find the home folder for the machine root; set TARNEX_ROOT");
}

std::filesystem::path defaultRoot() {
  // Checked before the home folder is looked up, so a test without its own root throws before a
  // folder is made.
  if (const char* test = std::getenv("TARNEX_TEST_BIN"); test && *test)
    throw std::runtime_error("A test uses the user's machine root; give it its own (TARNEX_ROOT)");
  return homeFolder() / ".local" / "share" / "tarnex";
}

std::filesystem::path existingFolder(std::filesystem::path folder) {
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

std::filesystem::path machineRoot() {
  if (const char* root = std::getenv("TARNEX_ROOT"); root && *root) return existingFolder(root);
  return existingFolder(defaultRoot());
}

std::filesystem::path programFolder() { return existingFolder(machineRoot() / "program"); }

std::filesystem::path dataFolder() { return existingFolder(machineRoot() / "data"); }

}  // namespace fs
