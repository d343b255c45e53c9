// The button monitor reading what a joystick program in another process writes.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "JoyStickMonitor.h"
#include "kernel/Clock.h"
#include "kernel/VirtualClock.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"
#include "trace/Trace.h"

namespace {

// The peer's reply when it cannot create its own reader. TheMailslotIsTheMonitorsUntilItEnds
// compares it whole, so a change to the wording of the reader's error or of the system message
// must be repeated here.
const char* const kSecondReaderRefused =
    "error TMailslotReader constructor failure in CreateFile(MtrBtnJyPress): Cannot create a file when that file "
    "already exists.";

// A press as the handler got it: stamp is the value the writer put in the record, while at is the
// tick count when the handler ran, which shows the cycle that delivered it.
struct Press {
  int button;
  DWORD stamp;
  DWORD at;
  bool operator==(const Press&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Press& press) {
  return out << "button " << press.button << " stamp " << press.stamp << " at " << press.at;
}

class JoyStickMonitorTest : public testing::MachineRootTest {
 protected:
  // Starts the monitor and lets its first cycle find the mailslot empty.
  void start(TJoyStickMonitor::PressHandler onPress = {}) {
    if (!onPress) onPress = [this](int button, DWORD stamp) { record(button, stamp); };
    monitor.emplace(std::move(onPress));
    clock.settle();
  }

  // Runs as the monitor's handler, while the test reads presses through reported(); the lock
  // guards the vector between the two.
  void record(int button, DWORD stamp) {
    std::lock_guard hold(lock);
    presses.push_back({button, stamp, GetTickCount()});
  }

  std::vector<Press> reported() {
    std::lock_guard hold(lock);
    return presses;
  }

  void write(int button, int down, DWORD stamp) {
    EXPECT_EQ(joystick.ask("write-button " + std::to_string(button) + " " + std::to_string(down) + " " +
                           std::to_string(stamp)),
              "0");
  }

  void cycles(int count) {
    // Steps of 250 ms let the monitor run one cycle per step, so a test can tell which cycle
    // reported a press.
    for (int i = 0; i < count; ++i) clock.advance(250);
  }

  kernel::VirtualClock clock;
  testing::PeerProcess joystick{"MotorControlLinkPeer", {}};
  std::mutex lock;
  std::vector<Press> presses;
  // Declared last so that it is destroyed first: the handler uses lock and presses, which must
  // outlive the monitor.
  std::optional<TJoyStickMonitor> monitor;
};

TEST_F(JoyStickMonitorTest, OnlyAButtonGoingDownIsReportedAndEveryRecordIsTraced) {
  struct Case {
    int down;
    bool reported;
    const char* line;
  };
  // A down value of 2 is traced as a down event but not reported, so the handler wants exactly 1.
  // The trace shows the stamp in hexadecimal.
  const Case cases[] = {
      {1, true, "Joystick button 3 down event at 1a2b"},
      {0, false, "Joystick button 3 up event at 1a2b"},
      {2, false, "Joystick button 3 down event at 1a2b"},
  };
  start();
  for (const auto& c : cases) {
    const auto before = reported().size();
    trace::CaptureSink sink;
    write(3, c.down, 0x1a2b);
    cycles(1);
    EXPECT_EQ(reported().size() - before, c.reported ? 1u : 0u) << "down " << c.down;
    EXPECT_EQ(sink.lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(JoyStickMonitorTest, PressesWrittenTogetherAreReportedOnePerCycleInOrderWithTheirStamps) {
  start();
  const DWORD written = GetTickCount();
  for (int i = 0; i < 5; ++i) write(i + 1, 1, 9000 + 20 * i);
  cycles(6);
  std::vector<Press> expected;
  // One press leaves the mailslot per cycle: the first arrives at written + 250 with stamp 9000,
  // the fifth at written + 1250 with stamp 9080. The sixth cycle shows that nothing is repeated.
  for (int i = 0; i < 5; ++i)
    expected.push_back({i + 1, static_cast<DWORD>(9000 + 20 * i), written + 250 * static_cast<DWORD>(i + 1)});
  EXPECT_EQ(reported(), expected);
}

TEST_F(JoyStickMonitorTest, PressesWrittenWhileMonitoringIsOffAreNeverReported) {
  start();
  monitor->SetMonitoring(false);
  EXPECT_FALSE(monitor->Monitoring());
  for (int i = 0; i < 3; ++i) write(1, 1, 100 + i);
  // These cycles run with monitoring off and use up the three records, so switching it on again
  // brings back no old press.
  cycles(4);
  EXPECT_EQ(reported(), std::vector<Press>{});
  monitor->SetMonitoring(true);
  EXPECT_TRUE(monitor->Monitoring());
  cycles(4);
  EXPECT_EQ(reported(), std::vector<Press>{});
  write(2, 1, 200);
  cycles(1);
  EXPECT_EQ(reported(), (std::vector<Press>{{2, 200, GetTickCount()}}));
}

TEST_F(JoyStickMonitorTest, ARecordOfAnotherSizeIsSkipped) {
  start();
  EXPECT_EQ(joystick.ask("write-bytes 5"), "written");
  write(1, 1, 7);
  // The five-byte record takes the first cycle and the real press the second, which is why the
  // expected time is the tick after both.
  cycles(2);
  EXPECT_EQ(reported(), (std::vector<Press>{{1, 7, GetTickCount()}}));
}

TEST_F(JoyStickMonitorTest, AFailingCycleIsTracedAndTheLoopGoesOn) {
  bool failed = false;
  start([&](int button, DWORD stamp) {
    if (!failed) {
      failed = true;
      throw std::runtime_error("window gone");
    }
    record(button, stamp);
  });
  trace::CaptureSink sink;
  write(1, 1, 10);
  write(1, 1, 11);
  cycles(2);
  // The press whose handler threw is lost, not retried, and leaves no down event line. The second
  // press has stamp 11, traced as b.
  EXPECT_EQ(sink.lines(), (std::vector<std::string>{"TJoystickMonitor's thread had exception window gone",
                                                    "Joystick button 1 down event at b"}));
  EXPECT_EQ(reported(), (std::vector<Press>{{1, 11, GetTickCount()}}));
}

TEST_F(JoyStickMonitorTest, TheMailslotIsTheMonitorsUntilItEnds) {
  start();
  // Switching monitoring off keeps the mailslot open, so another reader is still refused, in the
  // peer and in this process alike. Destroying the monitor is what gives the name up.
  monitor->SetMonitoring(false);
  testing::PeerProcess second("MotorControlLinkPeer", {});
  EXPECT_EQ(second.ask("read-button"), kSecondReaderRefused);
  EXPECT_THROW(TJoyStickMonitor([](int, DWORD) {}), std::runtime_error);
  monitor.reset();
  EXPECT_EQ(second.ask("read-button"), "0 0 0");
}

}  // namespace
