// Mapping ranges of the boards' I/O space for devices.
#include <gtest/gtest.h>

#include "kernel/Driver.h"

namespace {

class PlainDevice : public CDevice {
 public:
  PlainDevice(DRIVER_OBJECT& driver, const char* name) : CDevice(driver, name, FILE_DEVICE_UNKNOWN, false) {}
};

class PortRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateDevice(driver_, first_, "Ports0"), STATUS_SUCCESS);
    ASSERT_EQ(CreateDevice(driver_, second_, "Ports1"), STATUS_SUCCESS);
  }

  DRIVER_OBJECT driver_;
  PlainDevice* first_ = nullptr;
  PlainDevice* second_ = nullptr;
};

TEST_F(PortRangeTest, RangesInsideTheIoSpaceMapToTheirPortNumbers) {
  // The space ends at port 0xFFFF: four ports from 0xFFFC end exactly there, while four from
  // 0xFFFE would reach 0x10001. In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a check of the sum alone
  // would accept it.
  struct Case {
    ULONG base;
    ULONG length;
    NTSTATUS status;
  } cases[] = {
      {0x300, 4, STATUS_SUCCESS},
      {0, 1, STATUS_SUCCESS},
      {0xFFFC, 4, STATUS_SUCCESS},
      {0xFFFE, 4, STATUS_INVALID_PARAMETER},
      {0x10000, 1, STATUS_INVALID_PARAMETER},
      {0x400, 0, STATUS_INVALID_PARAMETER},
      {0xFFFFFFFF, 2, STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // A value that is no case's base, to show that a refused call leaves the output as it was.
    ULONG mapped = 0xDEAD;
    EXPECT_EQ(first_->MapIoAddress(c.base, c.length, mapped), c.status) << std::hex << c.base << "+" << c.length;
    EXPECT_EQ(mapped, c.status == STATUS_SUCCESS ? c.base : 0xDEAD) << std::hex << c.base;
  }
}

TEST_F(PortRangeTest, AnotherDevicesRangeConflictsUntilThatDeviceIsGone) {
  ULONG mapped;
  ASSERT_EQ(first_->MapIoAddress(0x300, 6, mapped), STATUS_SUCCESS);
  EXPECT_EQ(first_->MapIoAddress(0x302, 2, mapped), STATUS_SUCCESS);  // a device may map its own ports again
  // The first device holds 0x300 to 0x305, so this range meets it in the single port 0x305, and
  // the next one in 0x300.
  EXPECT_EQ(second_->MapIoAddress(0x305, 4, mapped), STATUS_CONFLICTING_ADDRESSES);
  EXPECT_EQ(second_->MapIoAddress(0x2FE, 3, mapped), STATUS_CONFLICTING_ADDRESSES);
  // This range ends at 0x2FF and the next begins at 0x306: touching ranges do not conflict.
  EXPECT_EQ(second_->MapIoAddress(0x2FC, 4, mapped), STATUS_SUCCESS);
  EXPECT_EQ(second_->MapIoAddress(0x306, 4, mapped), STATUS_SUCCESS);
  EXPECT_EQ(first_->MapIoAddress(0x308, 1, mapped), STATUS_CONFLICTING_ADDRESSES);

  // Erasing the list entry is what ends the device, so first_ must not be used afterwards.
  std::erase_if(driver_.Devices, [this](auto& device) { return device.get() == first_; });
  EXPECT_EQ(second_->MapIoAddress(0x300, 6, mapped), STATUS_SUCCESS);
}

}  // namespace
