#pragma once
#include "testing/TempMachineRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace testing {

// Fixture base: every test runs with its own temporary machine root.
class MachineRootTest : public Test {
 protected:
  const std::filesystem::path& machineRootPath() const { return machineRoot_.path(); }

  // A writable copy of the file `name` of the test files in `folder` in the test's own folder. A missing
  // folder fails with one line naming it and the configure option `option` that gives it.
  std::filesystem::path fixtureCopy(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& option) const;

 private:
  TempMachineRoot machineRoot_;
};

}  // namespace testing
