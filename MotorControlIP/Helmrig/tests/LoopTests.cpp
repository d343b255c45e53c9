// The window's loop on the virtual clock, driving the in-process simulated controller.
#include <gtest/gtest.h>

#include <map>

#include "motorlink/JoystickContention.h"
#include "helmrigcore/JoystickWindow.h"
#include "helmrigtesting/SimulatedStage.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

// Keeps the latest value of each display call the tests look at. The field checked works the other
// way: a test sets it to switch the velocity display on.
class RecordingView final : public JoystickView {
 public:
  void setCaption(const std::string& c) override { caption = c; }
  void setAxisBarRange(int, LONG, LONG) override {}
  void setAxisBar(int axis, LONG position) override { bars[axis] = position; }
  void setAxisLabel(int axis, const std::string& name) override { axisLabels[axis] = name; }
  void setVelocityLabel(int axis, const std::string& v) override { velocityLabels[axis] = v; }
  void setButtonLabel(int, const std::string&) override {}
  void setButtonLamp(int button, bool pressed) override { lamps[button] = pressed; }
  void setBusyLamp(bool mayDrive) override { busyGreen = mayDrive; }
  void setModeChecked(int m) override { mode = m; }
  void setEnableCaption(const std::string& c) override { enableCaption = c; }
  void setTrayImage(int image) override { trayImage = image; }
  void setStatusText(const std::string& text) override { status = text; }
  void showApplication(bool shown) override { this->shown = shown; }
  bool showMotorVelocities() const override { return checked; }

  std::string caption, enableCaption, status;
  std::map<int, LONG> bars;
  std::map<int, std::string> axisLabels, velocityLabels;
  std::map<int, bool> lamps;
  bool busyGreen = false, checked = false, shown = false;
  int mode = -1, trayImage = -1;
};

// Collects error messages, answers the close question with the preset answer and counts how often
// it was asked.
class ScriptedPrompts final : public HelmrigPrompts {
 public:
  void error(const std::string& message) override { errors.push_back(message); }
  CloseAnswer askClose() override {
    ++closeQueries;
    return answer;
  }
  void setup(TVelModeMapper&) override {}

  std::vector<std::string> errors;
  CloseAnswer answer = CloseAnswer::Close;
  int closeQueries = 0;
};

class LoopTest : public testing::MachineRootTest {
 protected:
  explicit LoopTest(std::uint64_t start = 1000) : clock(start) {}

  // Builds the window on the simulated stage and stops with the first reported error if the loop
  // did not start. No time passes here, so the first tick comes from run.
  void create() {
    window.emplace(view, prompts, backend);
    window->FormCreate();
    ASSERT_TRUE(window->loopRunning()) << (prompts.errors.empty() ? "" : prompts.errors.front());
  }
  // Runs the 10 ms passes for `ms` milliseconds.
  void run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      // The clock moves before the tick, so run(120) makes 12 passes, the last of them at 120 ms.
      clock.advance(10);
      window->Timer1Timer();
    }
  }
  std::vector<std::string> velocityCommands() { return stage.velocityCommands(); }

  // Members are destroyed in reverse order, so the window goes first, while the view, prompts,
  // stage and clock it works with still exist.
  kernel::VirtualClock clock;
  helmrig::testing::SimulatedStage stage;
  joystick::ScriptedBackend& backend = stage.backend;
  RecordingView view;
  ScriptedPrompts prompts;
  std::optional<TJoystick> window;
};

TEST_F(LoopTest, CommandsFollowTheDeflectionOnlyAfterTheCommandPeriod) {
  create();
  EXPECT_EQ(view.caption, "CH Test Stick");
  EXPECT_EQ(view.mode, MapSlow);
  // Drops the commands logged so far, so that later checks see only those after the deflection.
  velocityCommands();
  backend.setAxis("ch", 0, 32767);
  run(120);
  // A single command pass may fall into this stretch, hence at most one command and not none.
  EXPECT_TRUE(velocityCommands().size() <= 1);
  run(130);
  auto commands = velocityCommands();
  ASSERT_FALSE(commands.empty());
  // Full deflection in Slow mode is 2.73, and axis 0 has direction flag 0, so the direction stays
  // positive.
  EXPECT_EQ(commands.back(), "!1MC1:!1MA1:!1V2.730000:!1A100.000000:!1D1:!1GO");
  EXPECT_EQ(view.bars[0], 65536);
  EXPECT_TRUE(view.busyGreen);
  EXPECT_EQ(view.enableCaption, "Disable Joystick");
  EXPECT_EQ(view.trayImage, JoystickMayDrive);
}

TEST_F(LoopTest, LastAxisRunsAtATenthUnlessVelocitiesAreShown) {
  create();
  run(300);
  velocityCommands();
  backend.setAxis("ch", 2, 32767);  // the reader lists it fourth: axis 3, the last
  run(260);
  auto commands = velocityCommands();
  ASSERT_FALSE(commands.empty());
  // A tenth of 2.73, with D-1 because the direction flag of axis 3 is 1.
  EXPECT_EQ(commands.back(), "!4MC1:!4MA1:!4V0.273000:!4A100.000000:!4D-1:!4GO");
  // With the velocity display on, the same deflection gives the full 2.73.
  view.checked = true;
  run(260);
  commands = velocityCommands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "!4MC1:!4MA1:!4V2.730000:!4A100.000000:!4D-1:!4GO");
  EXPECT_FALSE(view.velocityLabels[3].empty());
}

// The stick stays deflected from the first block to the end, so the missing commands come from the
// event and then from the switch, not from a centred axis. The last step shows that the same
// deflection drives again.
TEST_F(LoopTest, APositionMoveOrADisabledJoystickKeepsTheAxesStill) {
  create();
  run(300);
  velocityCommands();
  EventOwner positionMove(kPositionModeEvent, true, false);
  positionMove.Set();
  backend.setAxis("ch", 0, 32767);
  run(300);
  EXPECT_FALSE(view.busyGreen);
  EXPECT_EQ(view.trayImage, JoystickBlocked);
  EXPECT_TRUE(velocityCommands().empty());
  positionMove.Reset();
  // No pass runs between the reset and this call, so no command can slip out before the joystick
  // is disabled.
  window->CmdToggleJoystickEnabledExecute();
  run(300);
  EXPECT_EQ(view.enableCaption, "Enable Joystick");
  EXPECT_EQ(view.trayImage, JoystickDisabled);
  EXPECT_TRUE(velocityCommands().empty());
  window->CmdToggleJoystickEnabledExecute();
  run(300);
  EXPECT_FALSE(velocityCommands().empty());
}

TEST_F(LoopTest, ModesAndQuit) {
  create();
  window->CmdMapFastExecute();
  EXPECT_EQ(view.mode, MapFast);
  window->RadioButton1Click(MapLog);
  EXPECT_EQ(view.mode, MapLog);
  prompts.answer = HelmrigPrompts::CloseAnswer::Hide;
  view.shown = true;
  EXPECT_FALSE(window->CmdQuitExecute());
  EXPECT_FALSE(view.shown);
  prompts.answer = HelmrigPrompts::CloseAnswer::Close;
  EXPECT_TRUE(window->CmdQuitExecute());
  // After this the close is granted without a question, which is why the count stays at the two
  // from the quit commands above.
  window->QueryEndSession();
  EXPECT_TRUE(window->FormCloseQuery());
  EXPECT_EQ(prompts.closeQueries, 2);
}

TEST_F(LoopTest, ClosingSavesTheMapperAndStopsTheAxes) {
  create();
  window->CmdMapFastExecute();
  backend.setAxis("ch", 0, 32767);
  run(300);
  // Moves the shared log position forward, so stops() sees only what closing the window sends.
  velocityCommands();
  window.reset();
  EXPECT_EQ(stage.stops(), (std::vector<std::string>{"!1K", "!2K", "!3K", "!4K"}));
  // The value 1 is MapFast, written by the mapper's destructor.
  EXPECT_EQ(registry::Key::open(HKEY_LOCAL_MACHINE, kJoystickKey)->readDword("MapMode"), 1u);
}

TEST_F(LoopTest, MoreThanFourAxesUseFour) {
  backend.plug({"wide", "CH Wide", 6, 6, 0});
  // With the first stick gone, the search for a CH device can only find the wide one.
  backend.unplug("ch");
  create();
  backend.setAxis("wide", 5, 32767);
  run(300);
  // The second character of a command is the motor number, which must stay within 1 to 4 although
  // the sixth axis is deflected.
  for (const auto& command : velocityCommands()) EXPECT_LT(command[1] - '0', 5) << command;
  EXPECT_EQ(view.bars.count(4), 0u);
}

class WrapLoopTest : public LoopTest {
 protected:
  // Starts 200 ms before the 32-bit tick count wraps to 0.
  WrapLoopTest() : LoopTest((std::uint64_t{1} << 32) - 200) {}
};

TEST_F(WrapLoopTest, CommandPassesContinueAcrossTheTickWrap) {
  create();
  run(100);
  velocityCommands();
  backend.setAxis("ch", 1, 32767);
  // The first run ended 100 ms before the wrap, so this one crosses it and goes on for 300 ms.
  // Comparing tick values directly instead of their difference would stop the command passes here.
  run(400);
  auto commands = velocityCommands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "!2MC1:!2MA1:!2V2.730000:!2A100.000000:!2D-1:!2GO");
}

}  // namespace
