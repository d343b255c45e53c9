#pragma once
#include "testing/TempMachineRoot.h"

#include <gtest/gtest.h>

namespace testing {

// Fixture base: every test runs with its own temporary machine root.
class MachineRootTest : public Test {
 protected:
  const std::filesystem::path& machineRootPath() const { return machineRoot_.path(); }

 private:
  TempMachineRoot machineRoot_;
};

}  // namespace testing
