/*
 * Drives the controller and the motor control through their COM interfaces, by member name, and
 * compares the answers with the simulators behind them. Board words are set on the driver and read
 * back as a property; a move is sent to the motor control and checked on the simulated axis. Time
 * is virtual, so the move ends only after the test advances the clock.
 */
#include <gtest/gtest.h>

#include "motorlink/CompumotorUtil.h"
#include "enginetesting/SimulatedDriver.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "kernel/VirtualClock.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "testing/MachineRootTest.h"
#include "vorncore/SharedModules.h"

namespace vorncore {
namespace {

// The program's controller over the simulated boards and its motor control over the simulated
// 6K4 in this process. The accessors keep their objects for the process: this program has this
// test alone.
class SimulatedInstrument : public ::testing::MachineRootTest {
 protected:
  SimulatedInstrument() {
    acqdrv_test::writeFreshParameters();
    driver = std::make_unique<controller::SimulatedDriver>();
    EXPECT_EQ(com::registerServerLibrary(TARNEX_CONTROLLER_LIBRARY), S_OK);
    EXPECT_EQ(com::registerServerLibrary(MOTOR_CONTROL_LIBRARY), S_OK);
  }

  // Members are built before the constructor body runs, so the clock and the 6K4 attachment exist
  // before the board driver is made. They are destroyed in reverse order, the attachment first and
  // the clock last.
  kernel::VirtualClock clock{1000};
  std::unique_ptr<controller::SimulatedDriver> driver;
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
};

LONG waitForX(IDispatch* motors) {
  return com::invokeByName(motors, "WaitForXMotor", DISPATCH_METHOD, {com::Variant(0L)}).toLong();
}

TEST_F(SimulatedInstrument, TheAccessorsGiveOneControllerOverTheBoardsAndOneMotorControlOverThe6K4) {
  ASSERT_EQ(driver->status(), STATUS_SUCCESS);
  auto spectrometer = GetSpectrometerController();
  ASSERT_TRUE(spectrometer);
  EXPECT_EQ(GetSpectrometerController().get(), spectrometer.get());
  EXPECT_TRUE(com::getProperty(spectrometer.get(), "IsDriverConnected").toBool());
  // Two different words show that the property follows the boards and is not kept from the first
  // read.
  for (ULONG word : {0x0000ul, 0xBFCCul}) {
    driver->reportAccessoryWord(word);
    EXPECT_EQ(static_cast<ULONG>(com::getProperty(spectrometer.get(), "AccessoryWord").toLong()), word)
        << "the word the boards report";
  }

  auto motors = GetMotorControl();
  ASSERT_TRUE(motors);
  EXPECT_EQ(GetMotorControl().get(), motors.get());
  const auto before = sim->position(0);
  com::invokeByName(motors.get(), "MoveX", DISPATCH_METHOD, {com::Variant(25000.0)});
  // No time has been advanced since MoveX, so the wait times out; after 10000 more on the clock
  // the same call gives 0.
  EXPECT_EQ(waitForX(motors.get()), static_cast<LONG>(WAIT_TIMEOUT)) << "the 6K4 moves the axis in its own time";
  clock.advance(10000);
  EXPECT_EQ(waitForX(motors.get()), 0);
  EXPECT_NE(sim->position(0), before);
  auto status = com::getProperty(motors.get(), "AxisStatus", {com::Variant(0L)});
  // pdispVal is a union member and is valid only for this type, so a mismatch has to stop the test
  // here.
  ASSERT_EQ(status.vt, VT_DISPATCH);
  EXPECT_EQ(com::getProperty(status.pdispVal, "EncodedPosition").toLong(), sim->position(0));
}

}  // namespace
}  // namespace vorncore
