/*
 * Makes a fresh temporary folder the TARNEX_ROOT for the object's lifetime, then puts back the
 * earlier variable and working folder and deletes the folder with its contents. Nested objects
 * must end in reverse order, because each restores the value it found.
 */
#include "fs/TempMachineRoot.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs {

TempMachineRoot::TempMachineRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnex-root-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "Cannot create a temporary machine root");
  path_ = pattern;
  previousWorkingFolder_ = std::filesystem::current_path();
  if (const char* previous = std::getenv("TARNEX_ROOT")) previousRoot_ = previous;
  setenv("TARNEX_ROOT", path_.c_str(), 1);
}

TempMachineRoot::~TempMachineRoot() {
  if (previousRoot_)
    setenv("TARNEX_ROOT", previousRoot_->c_str(), 1);
  else
    unsetenv("TARNEX_ROOT");
  std::error_code ignored;
  // Done before the removal, so the process does not stay in a deleted folder; errors are dropped
  // because a destructor should not throw.
  std::filesystem::current_path(previousWorkingFolder_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace fs
