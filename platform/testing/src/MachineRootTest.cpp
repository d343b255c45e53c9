/*
 * Copies a test file into the running test's temporary machine root, where the test may change it.
 */
#include "testing/MachineRootTest.h"

#include <stdexcept>

namespace testing {

std::filesystem::path MachineRootTest::fixtureCopy(const std::filesystem::path& folder, const std::string& name,
                                                   const std::string& option) const {
  if (!std::filesystem::is_directory(folder))
    throw std::runtime_error("The test files' folder " + folder.string() + " is missing: configure with -D" + option +
                             "=DIR to give it");
  const std::filesystem::path copy = machineRootPath() / name;
  std::filesystem::copy_file(folder / name, copy);
  // copy_file takes over the source's permissions, so a copy of a read-only file could not be
  // written without this.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return copy;
}

}  // namespace testing
