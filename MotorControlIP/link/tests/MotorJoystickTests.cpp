/*
 * Tests the joystick's velocity control, mostly against a simulated 6K controller that logs the
 * commands it receives. Building the joystick already sends the start-up commands, so tests call
 * received() first to drop them and then compare what is new. Advancing the virtual clock lets the
 * simulated axes reach their speed and makes the last status block too old to reuse. Two further
 * tests use a scripted net to produce replies and connection failures of their own choosing.
 */
#include <gtest/gtest.h>

#include "motorlink/MotorJoystick.h"
#include "motorlinktesting/OnClock.h"
#include "motorlinktesting/ScriptedNet.h"
#include "motion/Net.h"
#include "testing/MachineRootTest.h"
#include "trace/Trace.h"

namespace {

const std::vector<std::string> kStartup = {"!K",         "!@AXSDEF0", "!@DRFEN1", "!DRES25000,25000,25000,36000",
                                           "!LH3,3,3,0", "!@DRIVE1",  "!SCALE0",  "!COMEXC1"};

// Older than the connection's status period: a block this old is fetched anew.
constexpr DWORD kBlockAge = 250;

class MotorJoystickTest : public testing::MachineRootTest {
 protected:
  // The commands the controller received since the last call.
  std::vector<std::string> received() {
    // The log is never cleared; seen marks how much of it earlier calls have handed out.
    auto log = sim->logs().front();
    std::vector<std::string> fresh(log.begin() + static_cast<long>(seen), log.end());
    seen = log.size();
    return fresh;
  }

  kernel::VirtualClock clock;
  LinkProcess process;
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  // Connects during construction, so the clock, the process and the attachment have to be declared
  // before it. Being destroyed before them, it can still send its stop commands.
  std::optional<TMotorJoystick> joystick{std::in_place};
  std::size_t seen = 0;
};

TEST_F(MotorJoystickTest, TheStarterSendsTheStartUpCommandsThenAsksForTheDriveResolutions) {
  auto expected = kStartup;
  expected.push_back("!@DRES");
  EXPECT_EQ(received(), expected);
  int resolutions[4] = {};
  EXPECT_TRUE(joystick->QueryDriveResolutions(resolutions));
  EXPECT_EQ(std::vector<int>(resolutions, resolutions + 4), (std::vector<int>{25000, 25000, 25000, 36000}));
}

// Axis indices start at 0 but commands count from 1, and a speed is the velocity times the drive
// resolution: 2.0 * 25000 = 50000 steps per second on axis 0.
TEST_F(MotorJoystickTest, VelocityCommandsFollowTheEdgeTable) {
  received();
  joystick->SetMotorVelocity(0, 2.0);
  EXPECT_EQ(received(), std::vector<std::string>{"!1MC1:!1MA1:!1V2.000000:!1A1000.000000:!1D1:!1GO"});
  clock.advance(kBlockAge);
  EXPECT_EQ(sim->speed(0), 50000);

  joystick->SetMotorVelocity(0, 2.0);
  EXPECT_EQ(received(), std::vector<std::string>{}) << "the reported speed equals the target";

  // A change of direction needs a stop before the new move, while a change of speed alone goes out
  // without one.
  joystick->SetMotorVelocity(0, -2.0);
  EXPECT_EQ(received(), (std::vector<std::string>{"!1K", "!1MC1:!1MA1:!1V2.000000:!1A1000.000000:!1D-1:!1GO"}));
  clock.advance(kBlockAge);
  EXPECT_EQ(sim->speed(0), -50000);

  joystick->acceleration = 100.0;
  joystick->SetMotorVelocity(0, -1.0);
  EXPECT_EQ(received(), std::vector<std::string>{"!1MC1:!1MA1:!1V1.000000:!1A100.000000:!1D-1:!1GO"})
      << "same direction: no stop";
  clock.advance(1000);

  // 0.00001 * 25000 is a quarter of a step per second, which counts as a target of zero.
  joystick->SetMotorVelocity(0, 0.00001);
  EXPECT_EQ(received(), std::vector<std::string>{"!1K"}) << "a zero target stops and sends nothing more";
  EXPECT_EQ(sim->speed(0), 0);
  joystick->SetMotorVelocity(0, 0.00001);
  EXPECT_EQ(received(), std::vector<std::string>{}) << "standing still already";

  // The last axis has its own resolution, so 0.5 * 36000 gives 18000. The acceleration set above
  // applies to it as well.
  joystick->SetMotorVelocity(3, 0.5);
  EXPECT_EQ(received(), std::vector<std::string>{"!4MC1:!4MA1:!4V0.500000:!4A100.000000:!4D1:!4GO"});
  clock.advance(1000);
  EXPECT_EQ(sim->speed(3), 18000);
}

TEST_F(MotorJoystickTest, NothingIsSentWhileAPositionMoveOwnsTheAxesOrTheJoystickIsDisabled) {
  received();
  // Plays the position side: once its MayMove succeeds, the joystick is blocked until position
  // mode is given up.
  TPositionModeContention position;
  ASSERT_TRUE(position.MayMove());
  EXPECT_EQ(joystick->JoystickState(), JoystickBlocked);
  joystick->SetMotorVelocity(0, 2.0);
  joystick->StopMotor(0);
  // Releasing the axes before disabling keeps the two causes apart, so the second half fails to
  // send only because the joystick is disabled.
  position.SetPositionModeActive(false);
  joystick->SetJoystickEnabled(false);
  EXPECT_EQ(joystick->JoystickState(), JoystickDisabled);
  joystick->SetMotorVelocity(1, 2.0);
  joystick->StopMotor(1);
  // One check covers both halves, since nothing was taken from the log in between.
  EXPECT_EQ(received(), std::vector<std::string>{});
  joystick->SetJoystickEnabled(true);
  EXPECT_EQ(joystick->JoystickState(), JoystickMayDrive);
}

TEST_F(MotorJoystickTest, AStalledShutDownOrFaultedAxisIgnoresVelocityCommands) {
  received();
  for (auto fault : {motion::AxisFault::Stall, motion::AxisFault::Shutdown, motion::AxisFault::DriveFault}) {
    sim->injectAxisFault(2, fault);
    joystick->SetMotorVelocity(2, 1.0);
    EXPECT_EQ(received(), std::vector<std::string>{});
    std::string reply;
    // Sent past the joystick; the received() after it keeps this command out of the next turn's
    // comparison.
    Send6KCommand(process.connection, "Test", "!@DRIVE1", reply);
    received();
  }
}

TEST_F(MotorJoystickTest, GetMotorVelocityReadsTheLastBlock) {
  joystick->SetMotorVelocity(1, -1.0);
  clock.advance(500);
  // Both flags start as the opposite of what is expected, so the call must have written them. The
  // speed is a magnitude: -1.0 is reported as 25000.
  bool moving = false, inTarget = true;
  EXPECT_EQ(joystick->GetMotorVelocity(1, moving, inTarget), 25000u);
  EXPECT_TRUE(moving);
  EXPECT_FALSE(inTarget);
}

TEST_F(MotorJoystickTest, AFailedBlockReadKeepsThePreviousBlock) {
  joystick->SetMotorVelocity(1, 1.0);
  clock.advance(500);
  EXPECT_EQ(joystick->RefreshFastStatus(true).Velocity[1], 25000u);
  motion::SimFaults faults;
  // A block of 100 bytes is shorter than the 280 that the status reader requires, so the refresh
  // fails and has to answer from the block it already holds.
  faults.shortBlock = 100;
  sim->setFaults(faults);
  std::string reply;
  Send6KCommand(process.connection, "Test", "!1K", reply);
  EXPECT_EQ(joystick->RefreshFastStatus(true).Velocity[1], 25000u);
}

TEST_F(MotorJoystickTest, AnAxisStillMovingAfterTwentyPollsIsTraced) {
  joystick->SetMotorVelocity(0, 1.0);
  motion::SimFaults faults;
  // The simulator now refuses commands, so the stop has no effect and the axis goes on moving.
  faults.refusal = motion::SimFaults::Refusal::TextAndPrompt;
  sim->setFaults(faults);
  trace::CaptureSink sink;
  ClockRun run = runOnClock(clock, [&] { joystick->StopMotor(0); });
  // Neither the refusal nor the axis that keeps moving is thrown to the caller; both end up in the
  // trace. Twenty polls 200 ms apart take the clock to 4000.
  EXPECT_EQ(errorText(run), "");
  EXPECT_EQ(run.endedAt, 4000u);
  EXPECT_EQ(sink.lines(), (std::vector<std::string>{"TMotorJoystick::StopMotor error: REFUSED",
                                                    "TMotorJoystick::StopMotor axis 1 still moving after 20 polls"}));
  // Lifts the refusal before the fixture's joystick sends its stops on destruction.
  sim->setFaults({});
}

TEST_F(MotorJoystickTest, DestructionStopsTheFourAxesAndIgnoresAnUnreachableController) {
  received();
  joystick.reset();
  // The stops go to all four axes although none was moving.
  EXPECT_EQ(received(), (std::vector<std::string>{"!1K", "!2K", "!3K", "!4K"}));
  joystick.emplace();
  received();
  sim->dropConnections();
  // The stop commands cannot get through now, and no exception may leave the destructor.
  EXPECT_NO_THROW(joystick.reset());
}

TEST_F(MotorJoystickTest, DestructionWhileAPositionMoveOwnsTheAxesSendsNothing) {
  received();
  TPositionModeContention position;
  position.MayMove();
  // The destructor respects the position side's claim too: a stop here would break off a move that
  // the joystick does not own.
  joystick.reset();
  EXPECT_EQ(received(), std::vector<std::string>{});
  position.SetPositionModeActive(false);
}

class ScriptedJoystickTest : public testing::MachineRootTest {
 protected:
  ScriptedJoystickTest() {
    // Creating a Net object now yields this fixture's scripted net, so the joystick connects to it
    // unawares.
    motion::setNetCreator([this](REFIID riid, void** ppv) { return net->QueryInterface(riid, ppv); });
  }
  // The creator captures this fixture and must be taken out before the fixture goes away.
  ~ScriptedJoystickTest() override { motion::setNetCreator(nullptr); }

  LinkProcess process;
  com::ComPtr<ScriptedNet> net = com::make<ScriptedNet>();
};

TEST_F(ScriptedJoystickTest, AThreeNumberResolutionReplyStoresThreeAndAnswersFalse) {
  // Eight prompts answer the eight start-up commands, and the ninth read answers the question for
  // the resolutions. The flood text supplies prompts for later commands such as the stops of the
  // destructor.
  net->reads.assign(8, "\r\n> ");
  net->reads.push_back("*DRES1000,2000,3000\r\n> ");
  net->floodRead = "\r\n> ";
  TMotorJoystick joystick;
  net->reads = {"*DRES1000,2000,3000\r\n> "};
  // The fourth value has no number in the reply and must stay 25000; the first three are
  // overwritten even though the answer is false.
  int resolutions[4] = {25000, 25000, 25000, 25000};
  EXPECT_FALSE(joystick.QueryDriveResolutions(resolutions));
  EXPECT_EQ(std::vector<int>(resolutions, resolutions + 4), (std::vector<int>{1000, 2000, 3000, 25000}));
  net->reads = {"!@DRES\r\n? "};
  EXPECT_FALSE(joystick.QueryDriveResolutions(resolutions));
}

TEST_F(ScriptedJoystickTest, WithoutAConnectionConstructionFailsWithTheMessages) {
  // The status is turned into its table text and the collected message, line end included, becomes
  // the exception text.
  net->connectStatus = -3;
  try {
    TMotorJoystick joystick;
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Failure connecting to 6K controller Com6srv connection failure: Connection attempt failed\r\n");
  }
}

}  // namespace
