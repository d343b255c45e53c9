#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "kernel/Handle.h"
#include "testing/MachineRootTest.h"

namespace kerneltest {

// A fixture that closes every handle it was given to keep when the test ends.
template <class Base = ::testing::MachineRootTest>
class KeptHandles : public Base {
 protected:
  void TearDown() override {
    for (HANDLE handle : handles_) CloseHandle(handle);
  }
  HANDLE keep(HANDLE handle) {
    handles_.push_back(handle);
    return handle;
  }

 private:
  std::vector<HANDLE> handles_;
};

}  // namespace kerneltest
