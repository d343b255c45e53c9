/*
 * Drives single motor axes through moves, stops, homing and faults, and checks the command text
 * sent, the reports raised and the state left behind. The first fixture talks to an in-process
 * controller simulator, so motion, limits and refusals play out on a virtual clock that moves only
 * when a test advances it. An axis is watched from its own thread, so tests start an operation,
 * settle or advance the clock, then drain the new commands and reports. The second fixture
 * replaces the simulator with a scripted connection, for failed writes, malformed replies and lock
 * contention.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "Motor.h"
#include "motorlinktesting/OnClock.h"
#include "Raised.h"
#include "motorlinktesting/ScriptedNet.h"
#include "kernel/Thread.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "testing/MachineRootTest.h"
#include "trace/Trace.h"

namespace {

// The axis here is the zero-based index given to the motor, while command text and exception
// messages count from one: index 0 appears as "!1..." and "axis 1".
struct Report {
  DWORD at;  // ms after the test's start
  int axis;
  int code;
  bool operator==(const Report&) const = default;
};

// Found by argument-dependent lookup when an EXPECT_EQ on reports fails, so the message shows
// readable fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Report& r) {
  return out << "{" << r.at << " ms, axis " << r.axis << ", code " << r.code << "}";
}

// A joystick-enable request: the flag stored and how many commands the controller had by then.
struct Request {
  // The value of JoystickEnableFlag read inside the callback, so it shows what the motor had
  // already stored when it made the request.
  bool flag;
  std::size_t commands;
  bool operator==(const Request&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Request& r) {
  return out << "{" << r.flag << " after " << r.commands << " commands}";
}

// Everything in an absolute move of axis 1 up to the target, at the slew of 2.5 and acceleration
// of 1000 a new axis has. A test appends the target and the start mask, as in "25000:!GO1XXX".
const std::string kMoveX = "!1MC0:!1MA1:!1V2.500000:!1A1000.000000:!1D";

// Axes on the in-process simulator and the virtual clock; the test thread is the engine's.
class MotorTest : public testing::MachineRootTest {
 protected:
  MotorTest() {
    HRESULT status = S_OK;
    bool reset = false;
    connection = Get6KConnection(process.connection, status, reset);
    // Drops whatever connecting put in the log, so the first received() in a test returns only the
    // commands the test caused.
    received();
  }

  // A new axis in the slot, after the one there is gone.
  TMotor& make(int index) {
    // Assigning the new motor alone would destroy the old one only after the new one was built,
    // leaving two motors on one axis for a while. The reset first rules that out.
    motors[index].reset();
    // The joystick callback needs the motor's address, but is handed over before the motor exists.
    // This shared cell is filled right after construction, so the callback may run only from then
    // on; earlier it would load a null pointer.
    auto self = std::make_shared<std::atomic<TMotor*>>(nullptr);
    motors[index] = std::make_unique<TMotor>(
        index, connection,
        [this](int axis, int code) {
          // Reports can come from the motor's own thread as well as from the test thread, hence
          // the lock around the list.
          std::lock_guard hold(mutex);
          reports.push_back({DWORD(GetTickCount() - kStart), axis, code});
        },
        [this, self] {
          std::lock_guard hold(mutex);
          requests.push_back({bool((*self).load()->JoystickEnableFlag), commandCount()});
        });
    *self = motors[index].get();
    return *motors[index];
  }

  // The commands the controller received since the last call.
  std::vector<std::string> received() {
    // The log only grows, so `seen` marks how far earlier calls have read. Calling this and
    // ignoring the result is how tests discard commands they don't care about.
    auto log = sim->logs().front();
    std::vector<std::string> fresh(log.begin() + static_cast<long>(seen), log.end());
    seen = log.size();
    return fresh;
  }
  // Reads the full length of the log without moving `seen`, so the callback can count commands
  // without hiding them from received().
  std::size_t commandCount() const { return sim->logs().front().size(); }

  // The controller answers `line` (every line when empty) with a text and its error prompt.
  void refuse(const std::string& line = "") {
    motion::SimFaults faults;
    faults.refusal = motion::SimFaults::Refusal::TextAndPrompt;
    faults.refusedLine = line;
    sim->setFaults(faults);
  }

  std::vector<Report> takeReports() {
    std::lock_guard hold(mutex);
    // Empties the list as it returns it, so each check sees only the reports since the previous
    // one.
    return std::exchange(reports, {});
  }

  // Moves the clock to `at` ms after the start in 10 ms steps, noting when each command came.
  std::vector<std::pair<DWORD, std::string>> runTo(DWORD at) {
    std::vector<std::pair<DWORD, std::string>> commands;
    while (GetTickCount() - kStart < at) {
      // The step sets the resolution of the noted times: a command sent at 500 ms is picked up
      // after the advance that reaches 500. A larger step would blur the poll times the tests
      // compare.
      clock.advance(10);
      for (auto& command : received()) commands.emplace_back(GetTickCount() - kStart, command);
    }
    return commands;
  }

  // Times in the tests are offsets from this tick value; runTo therefore takes an absolute offset,
  // and a test that loops must add to the current one.
  static constexpr DWORD kStart = 100000;
  kernel::VirtualClock clock{kStart};
  LinkProcess process;
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  INetPtr connection;
  std::size_t seen = 0;
  std::mutex mutex;
  std::vector<Report> reports;
  std::vector<Request> requests;
  // Declared last so the motors are destroyed first, while the mutex, the report lists, the
  // connection and the clock that their threads and callbacks use still exist.
  std::array<std::unique_ptr<TMotor>, 4> motors;
};

// Polls come every 250 ms. The main leg lasts about 402 ms, so the poll at 250 still sees motion
// and the one at 500 sends the first backlash leg, 80 steps past the target. The poll at 750 sends
// the way back, and the one at 1000 finds rest and reports.
TEST_F(MotorTest, AMoveRunsBothBacklashLegsAtThePollTimesThenReportsCompletion) {
  TMotor& x = make(0);
  std::uint32_t estimate = 0;
  x.StartMove(25000, &estimate);
  clock.settle();
  EXPECT_EQ(estimate, 628u);
  EXPECT_EQ(received(), std::vector<std::string>{kMoveX + "25000:!GO1XXX"});
  EXPECT_EQ(x.GetState(), MotorInMotion);
  EXPECT_FALSE(x.MotionDoneEvent.IsSignalled());
  EXPECT_FALSE(x.JoystickEnableFlag);

  const std::vector<std::pair<DWORD, std::string>> legs = {{500, kMoveX + "25080:!GO1XXX"},
                                                           {750, kMoveX + "25000:!GO1XXX"}};
  // Stops one 10 ms step short of the poll at 1000, to show that neither the report nor the event
  // comes before the last leg has been seen at rest.
  EXPECT_EQ(runTo(990), legs);
  EXPECT_EQ(x.GetState(), MotorInNegBacklash);
  EXPECT_EQ(takeReports(), std::vector<Report>{});
  EXPECT_FALSE(x.MotionDoneEvent.IsSignalled());

  EXPECT_EQ(runTo(1500), (std::vector<std::pair<DWORD, std::string>>{}));
  EXPECT_EQ(takeReports(), (std::vector<Report>{{1000, 0, MotorEventComplete}}));
  EXPECT_TRUE(x.MotionDoneEvent.IsSignalled());
  EXPECT_EQ(x.GetState(), MotorIdle);
  EXPECT_TRUE(x.JoystickEnableFlag);
  EXPECT_EQ(sim->position(0), 25000);
  EXPECT_DOUBLE_EQ(x.GetPosition(), 25000);
}

TEST_F(MotorTest, AMoveToTheCurrentPositionSendsNothingAndCompletesAtOnce) {
  TMotor& x = make(0);
  // Starts at a nonzero value so that the zero below proves StartMove wrote the estimate.
  std::uint32_t estimate = 7;
  x.StartMove(0, &estimate);
  EXPECT_EQ(estimate, 0u);
  EXPECT_EQ(received(), std::vector<std::string>{});
  EXPECT_EQ(takeReports(), (std::vector<Report>{{0, 0, MotorEventComplete}}));
  EXPECT_TRUE(x.MotionDoneEvent.IsSignalled());
}

// For 25000 steps, one revolution at 2.5 rev/s takes 400 ms plus 2.5 ms for the ramps, cut to 402.
// Going the positive way costs 226 ms more, and the same 226 separates 230 from 4 at 100 steps.
// Axis 4 turns 9000 of 36000 steps, a quarter revolution at 0.5 rev/s, hence 500.
TEST_F(MotorTest, EstimatesAddTheBacklashLegsToPositiveMovesOnly) {
  TMotor& x = make(0);
  TMotor& r = make(3);
  // Called for its side effect: it asks the drive and stores 36000 in AxisResolution, on which the
  // estimates for this axis depend.
  r.StepsPerRevolution();
  r.SetMeasurementUnit(MMS_DEG);
  r.Slew = 0.5;
  r.Acceleration = 694.4444444444445;
  ASSERT_EQ(r.AxisResolution, 36000);
  struct Case {
    TMotor* motor;
    long steps;
    long expected;
  };
  const Case cases[] = {{&x, 25000, 628}, {&x, -25000, 402}, {&x, 100, 230},  {&x, -100, 4},
                        {&x, 0, 0},       {&r, 9000, 688},   {&r, -9000, 500}};
  for (const Case& c : cases) EXPECT_EQ(c.motor->EstimateMoveTime(c.steps), c.expected) << c.steps;
}

// Arguments are revolutions, velocity and acceleration. A zero rate would mean a division by zero,
// so -1 marks "no estimate"; signs are dropped, so -1, -2.5 and -1000 give the same 402 ms as
// their positive values.
TEST(MoveTime, NoVelocityOrNoAccelerationGivesMinusOne) {
  EXPECT_EQ(TMotor::TrapezoidMoveTime(1, 0, 1000), -1);
  EXPECT_EQ(TMotor::TrapezoidMoveTime(1, 2.5, 0), -1);
  EXPECT_EQ(TMotor::TrapezoidMoveTime(-1, -2.5, -1000), 402) << "magnitudes";
}

TEST_F(MotorTest, UnitsConvertToStepsWithTheResolutionAndRoundHalfUp) {
  TMotor& x = make(0);
  // Rounding is floor(x + 0.5), so halves go up and not away from zero: -0.5 becomes 0, while -0.6
  // becomes floor(-0.1) = -1.
  const std::pair<double, std::int32_t> rounding[] = {{0.5, 1}, {-0.5, 0}, {-0.6, -1}, {2.49, 2}};
  for (auto [units, steps] : rounding) EXPECT_EQ(x.UnitsToSteps(units), steps) << units;

  // All factors follow from 25000 steps per revolution: 25000 / 360 for a degree, and 250000 for
  // an inch, that is ten revolutions, divided by 25.4 for a millimetre.
  const std::pair<TxMotorMeasurementSystem, double> units[] = {
      {MMS_MM, 9842.51968503937}, {MMS_IN, 250000}, {MMS_DEG, 69.44444444444444}, {MMS_RAW, 1}};
  for (auto [unit, stepsPerUnit] : units) {
    x.SetMeasurementUnit(unit);
    EXPECT_EQ(x.StepsPerUnit(), stepsPerUnit) << unit;
  }
  x.SetMeasurementUnit(MMS_DEG);
  EXPECT_EQ(x.UnitsToSteps(90), 6250);
  x.SetMeasurementUnit(static_cast<TxMotorMeasurementSystem>(9));
  EXPECT_EQ(x.StepsPerUnit(), 69.44444444444444) << "an undefined unit keeps the factor";
  // The steps factor tolerates an undefined unit, but the slew conversion in both directions
  // raises an error naming it.
  for (auto slew : std::initializer_list<std::function<void()>>{[&] { x.SetSlew(1); }, [&] { x.GetSlew(); }}) {
    try {
      slew();
      ADD_FAILURE();
    } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "No slew conversion for measurement unit 9"); }
  }
}

TEST_F(MotorTest, SlewsConvertToRevolutionsAndStayWithinTheirBounds) {
  TMotor& x = make(0);
  x.SetMeasurementUnit(MMS_MM);
  x.SetSlew(10);
  // 10 mm/s is 98425 steps/s, or about 3.94 rev/s, so the upper bound of 3 rev/s applies. Reading
  // it back gives the bounded speed, 3 / 10 * 25.4 = 7.62 mm/s, not the requested one.
  EXPECT_EQ(x.Slew, 3.0);
  EXPECT_DOUBLE_EQ(x.GetSlew(), 7.62);
  // Zero and negative requests end at the lower bound of 1/3000 rev/s, so a stored slew can't make
  // a move endless or reverse it.
  for (double request : {0.0, -5.0}) {
    x.SetSlew(request);
    EXPECT_EQ(x.Slew, 1.0 / 3000) << request;
  }
  x.SetMeasurementUnit(MMS_DEG);
  x.SetSlew(180);
  EXPECT_EQ(x.Slew, 0.5);
  EXPECT_EQ(received(), std::vector<std::string>{});

  x.SetMeasurementUnit(MMS_RAW);
  // 12500 steps/s over the 25000 steps the drive reports gives 0.5 rev/s. Only setting a raw slew
  // queries the drive; reading it back uses the stored resolution and sends nothing.
  x.SetSlew(12500);
  EXPECT_EQ(received(), std::vector<std::string>{"!1DRES"}) << "raw slews ask the drive's resolution";
  EXPECT_EQ(x.Slew, 0.5);
  EXPECT_EQ(x.GetSlew(), 12500);
  EXPECT_EQ(received(), std::vector<std::string>{});
}

TEST_F(MotorTest, TheResolutionComesFromTheDrive) {
  TMotor& r = make(3);
  EXPECT_EQ(r.StepsPerRevolution(), 36000);
  EXPECT_EQ(received(), std::vector<std::string>{"!4DRES"});
  EXPECT_EQ(r.AxisResolution, 36000);
  // A refused query must raise an error and leave the last good resolution in place, since later
  // conversions divide by it.
  refuse();
  try {
    r.StepsPerRevolution();
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Error querying steps per revolution on motor 4: REFUSED");
  }
  EXPECT_EQ(r.AxisResolution, 36000);
}

TEST_F(MotorTest, AStallRefusesTheMoveAndALimitDoesNot) {
  TMotor& x = make(0);
  TMotor& y = make(1);
  // The fault is there before the move starts, so StartMove itself finds it: it reports the stall
  // at time 0, raises the error and sets the error state without waiting for a poll.
  sim->injectAxisFault(0, motion::AxisFault::Stall);
  try {
    x.StartMove(1000);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "Move failed due to problem with axis 1"); }
  EXPECT_EQ(x.GetState(), MotorInErrorState);
  EXPECT_EQ(takeReports(), (std::vector<Report>{{0, 0, MotorEventStall}}));

  sim->setTravelLimits(1, -1000, 1000);
  // The axis runs into the limit at 1000 steps before the first poll at 250 ms, which reports the
  // limit in place of a completion and starts no backlash leg.
  y.StartMove(5000);
  runTo(1000);
  EXPECT_EQ(takeReports(), (std::vector<Report>{{250, 1, MotorEventLimit}}));
  EXPECT_EQ(y.GetState(), MotorIdle);
  EXPECT_TRUE(y.MotionDoneEvent.IsSignalled());
  received();
  // An axis resting on a limit has to accept a new move, otherwise it could never be driven off
  // the switch.
  y.StartMove(0);
  EXPECT_EQ(received(), std::vector<std::string>{"!2MC0:!2MA1:!2V2.500000:!2A1000.000000:!2D0:!GOX1XX"});
  EXPECT_EQ(y.GetState(), MotorInMotion);
}

TEST_F(MotorTest, FaultsFoundByThePollEndTheMotionWithTheirCodes) {
  struct Case {
    motion::AxisFault fault;
    int code;
    TxMotorState state;
  };
  const Case cases[] = {{motion::AxisFault::Stall, MotorEventStall, MotorInErrorState},
                        {motion::AxisFault::Shutdown, MotorEventShutdown, MotorInvalid},
                        {motion::AxisFault::DriveFault, MotorEventFault, MotorInErrorState}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TMotor& z = make(2);
    clock.advance(1000);
    takeReports();
    DWORD started = GetTickCount() - kStart;
    // The target is relative to where the simulator stands, because the position carries over
    // between rounds. 100000 steps are four revolutions, about 1.6 s, so the axis is surely moving
    // when the fault comes 100 ms in.
    z.StartMove(sim->position(2) + 100000);
    clock.settle();
    clock.advance(100);
    sim->injectAxisFault(2, c.fault);
    // Completes the 250 ms since the start, so the first poll is the one that finds the fault.
    clock.advance(150);
    EXPECT_EQ(takeReports(), (std::vector<Report>{{started + 250, 2, c.code}}));
    EXPECT_EQ(z.GetState(), c.state);
    EXPECT_TRUE(z.MotionDoneEvent.IsSignalled());
    sim->setFaults({});
    received();
    // A kill must still go out when the axis is in error or invalid, unlike moves and homing,
    // which are refused.
    z.KillMotion();
    EXPECT_EQ(received(), std::vector<std::string>{"!3K"});
    // An axis whose drive is down starts out invalid, so the drives are enabled again before the
    // next round builds its motor.
    std::string drive = "!@DRIVE1";
    std::string reply;
    Send6KCommand(connection, "test", drive, reply);
  }
}

// Both calls leave the axis idle with its event signalled, but only Stop produces a completion
// report. The kill comes 100 ms into a 0.8 s move, and nothing may follow from the poll that was
// still pending.
TEST_F(MotorTest, StopAtRestReportsCompletionWithoutACommandAndKillReportsNothing) {
  TMotor& x = make(0);
  x.Stop();
  EXPECT_EQ(received(), std::vector<std::string>{});
  EXPECT_EQ(takeReports(), (std::vector<Report>{{0, 0, MotorEventComplete}}));

  x.StartMove(50000);
  clock.settle();
  clock.advance(100);
  received();
  x.KillMotion();
  EXPECT_EQ(received(), std::vector<std::string>{"!1K"});
  EXPECT_EQ(x.GetState(), MotorIdle);
  EXPECT_TRUE(x.MotionDoneEvent.IsSignalled());
  runTo(1000);
  EXPECT_EQ(takeReports(), std::vector<Report>{});
  EXPECT_EQ(received(), std::vector<std::string>{}) << "no backlash after a kill";
}

TEST_F(MotorTest, StoppingAMovingAxisWaitsForRestAndReportsCompletion) {
  TMotor& x = make(0);
  x.StartMove(50000);
  clock.settle();
  clock.advance(100);
  received();
  // Stop blocks until the axis rests, and rest needs the virtual clock to move. Called directly on
  // the test thread it would wait for time nobody advances, so it runs beside a clock stepped by
  // 10 ms.
  ClockRun run = runOnClock(
      clock, [&] { x.Stop(); }, 10);
  EXPECT_EQ(errorText(run), "");
  // The stop command has one digit per axis, so axis 1 is "!S1000" and axis 4 is "!S0001"; the
  // other axes keep moving.
  EXPECT_EQ(received(), std::vector<std::string>{"!S1000"});
  auto stopped = takeReports();
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].code, MotorEventComplete);
  EXPECT_EQ(x.GetState(), MotorIdle);
  runTo(2000);
  EXPECT_EQ(received(), std::vector<std::string>{}) << "the poll ends quietly";
  EXPECT_EQ(takeReports(), std::vector<Report>{});
}

TEST_F(MotorTest, AStopThatDoesNotEndCleanlyLeavesTheAxisInError) {
  // After 100 s at 0.001 rev/s² the axis has gone 5 revolutions, 125000 steps, and runs at 2500
  // steps/s. With the far limit, it is still slowing down when Stop gives up at 4000 ms. With the
  // limit at 126000, the remaining 1000 steps take just over 400 ms, and Stop ends with the limit
  // error at 600.
  struct Case {
    std::int32_t limit;
    const char* message;
    int code;
    TxMotorState after;
  };
  // At the limit the poll then ends the motion as any limit.
  const Case cases[] = {{1000000, "Timed out waiting for motor to stop", AxisMoving, MotorInErrorState},
                        {126000, "Error detected while stopping motor", AxisAtLimit, MotorIdle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TMotor& x = make(0);
    std::string reply;
    // Sets the position back to zero so the distances above hold in the second round too.
    Send6KCommand(connection, "test", "!PSET0,,,", reply);
    x.Acceleration = 0.001;  // 100 s up to 0.1 rev/s, and as long back to rest
    x.StartMove(500000);
    clock.settle();
    clock.advance(100000);
    sim->setTravelLimits(0, -1000000, c.limit);
    received();
    DWORD start = GetTickCount();
    ClockRun run = runOnClock(
        clock, [&] { x.Stop(); }, 10);
    EXPECT_EQ(received(), std::vector<std::string>{"!S1000"});
    EXPECT_EQ(run.endedAt - start, c.code == AxisMoving ? 4000u : 600u);
    ASSERT_TRUE(run.error);
    try {
      std::rethrow_exception(run.error);
    } catch (const MotorStopException& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.axisNumber(), 1);
    }
    EXPECT_EQ(x.GetState(), c.after);
    // Widens the limits again so that the next round's run-up isn't cut short by this round's.
    sim->setTravelLimits(0, -1000000, 1000000);
  }
}

TEST_F(MotorTest, AContinuousRotationReportsNothingUntilStopped) {
  TMotor& r = make(3);
  r.Slew = 0.5;
  r.Acceleration = 694.4444444444445;
  r.RotateContinuous();
  EXPECT_EQ(received(), std::vector<std::string>{"!4MC1:!4MA1:!4V0.500000:!4A694.444444:!4D1:!4GO"});
  EXPECT_EQ(r.GetState(), MotorInContinuousRotation);
  runTo(2000);
  // 0.5 rev/s at this axis's 36000 steps per revolution is 18000 steps/s.
  EXPECT_EQ(sim->speed(3), 18000);
  ClockRun run = runOnClock(
      clock, [&] { r.StopRotation(); }, 10);
  EXPECT_EQ(errorText(run), "");
  EXPECT_EQ(received(), std::vector<std::string>{"!S0001"});
  EXPECT_EQ(r.GetState(), MotorIdle);
  EXPECT_EQ(sim->speed(3), 0);
  EXPECT_EQ(takeReports(), std::vector<Report>{});
}

TEST_F(MotorTest, SetHomeZeroesOneAxisAndEnablesTheJoystickAfterItsCommand) {
  const std::pair<int, const char*> cases[] = {{0, "!PSET0,,,:!PESET0,,,"}, {3, "!PSET,,,0:!PESET,,,0"}};
  for (auto [index, command] : cases) {
    TMotor& motor = make(index);
    // Moves off zero first, so that position 0 at the end can only come from SetHome. The 1500 ms
    // leave room for the backlash legs and the final poll.
    motor.StartMove(300);
    clock.settle();
    runTo(GetTickCount() - kStart + 1500);
    received();
    takeReports();
    requests.clear();
    std::size_t before = commandCount();
    motor.SetHome();
    EXPECT_EQ(received(), std::vector<std::string>{command});
    // The joystick is blocked before the homing command and freed after it: the first request sees
    // the old command count, the second sees one more. Swapping the order would let the joystick
    // drive the axis while its zero is being set.
    EXPECT_EQ(requests, (std::vector<Request>{{false, before}, {true, before + 1}}));
    EXPECT_EQ(sim->position(index), 0);
    EXPECT_EQ(takeReports(), std::vector<Report>{});
  }
}

TEST_F(MotorTest, LimitSwitchFlagsReadBit15AsClockwiseAndBit14AsCounterClockwise) {
  struct Case {
    double target;
    bool clockwise, counterClockwise;
  };
  for (const Case& c : {Case{5000, false, true}, Case{-5000, true, false}}) {
    TMotor& x = make(0);
    sim->setTravelLimits(0, -1000, 1000);
    x.StartMove(c.target);
    runTo(GetTickCount() - kStart + 1000);
    // Both variables start as the opposite of the expected answer, so an output left unwritten
    // fails the check.
    bool clockwise = !c.clockwise, counterClockwise = !c.counterClockwise;
    x.QueryLimitSwitch(clockwise, counterClockwise);
    EXPECT_EQ(clockwise, c.clockwise) << c.target;
    EXPECT_EQ(counterClockwise, c.counterClockwise) << c.target;
  }
}

// The caller learns of the refusal from the exception alone. The axis still has to return to idle,
// signal its event and free the joystick, or waiters and the operator would hang on a move that
// never began.
TEST_F(MotorTest, ARefusedMoveFinishesSilentlyWithItsError) {
  TMotor& x = make(0);
  refuse();
  try {
    x.StartMove(1000);
    ADD_FAILURE();
  } catch (const MotorException& e) {
    EXPECT_STREQ(e.what(), "TMotor::StartMove command of axis 1 failed: REFUSED");
    EXPECT_EQ(e.code(), 7);
    EXPECT_EQ(e.axisNumber(), 1);
  }
  EXPECT_EQ(x.GetState(), MotorIdle);
  EXPECT_TRUE(x.MotionDoneEvent.IsSignalled());
  EXPECT_TRUE(x.JoystickEnableFlag);
  EXPECT_EQ(takeReports(), std::vector<Report>{});
}

TEST_F(MotorTest, ARefusedBacklashLegEndsTheThreadAsAnAxisInError) {
  TMotor& x = make(0);
  x.StartMove(25000);
  clock.settle();
  clock.advance(300);
  // The main leg was accepted at time 0; refusing from 300 ms on hits the backlash leg sent by the
  // poll at 500. No caller is left to catch that error, so it ends as a thread-failed report and
  // an invalid axis.
  refuse();
  runTo(1500);
  EXPECT_EQ(takeReports(), (std::vector<Report>{{500, 0, MotorEventThreadFailed}}));
  EXPECT_EQ(x.GetState(), MotorInvalid);
  EXPECT_TRUE(x.MotionDoneEvent.IsSignalled()) << "waits on the axis end";
  EXPECT_FALSE(x.JoystickEnableFlag) << "joystick driving stays blocked";
  sim->setFaults({});
  EXPECT_TRUE(x.IsInErrorState());
  try {
    x.StartMove(0);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "TMotor::StartMove: motor(1) is in error state"); }
}

TEST_F(MotorTest, AnAxisInErrorRefusesItsOperationsWithTheirTextsAndSendsNothing) {
  const std::pair<const char*, std::function<void(TMotor&)>> cases[] = {
      {"TMotor::IsMoving: motor(1) is in error state", [](TMotor& m) { m.IsMoving(); }},
      {"TMotor::SetHome: motor(1) is in error state", [](TMotor& m) { m.SetHome(); }},
      {"TMotor::RotateContinuous: motor(1) is in error state", [](TMotor& m) { m.RotateContinuous(); }},
      {"TMotor::StartMove: motor(1) is in error state", [](TMotor& m) { m.StartMove(1000); }},
  };
  TMotor& x = make(0);
  // Injected after the motor was built, so its stored state is still idle. Each operation must
  // therefore ask the controller for the axis status itself and refuse before sending a command.
  sim->injectAxisFault(0, motion::AxisFault::Shutdown);
  received();
  for (const auto& [text, call] : cases) {
    EXPECT_EQ(raised([&, &call = call] { call(x); }), text);
    EXPECT_EQ(x.GetState(), MotorIdle) << text;
  }
  EXPECT_EQ(received(), std::vector<std::string>{});
}

TEST_F(MotorTest, ARefusedCommandRaisesItsTextAndLeavesTheJoystickAsTheOperationSays) {
  struct Case {
    const char* refusedLine;
    std::function<void(TMotor&)> call;
    const char* text;
    TxMotorState state;
    // Only SetHome frees the joystick after a refusal. A refused kill or rotation leaves it
    // blocked, because the axis may still be moving.
    std::optional<bool> joystickFree;  // none: left to the move that runs on
  };
  const Case cases[] = {
      {"!PSET0,,,:!PESET0,,,", [](TMotor& m) { m.SetHome(); }, "TMotor::SetHome command of axis 1 failed: REFUSED",
       MotorIdle, true},
      {"!1K", [](TMotor& m) { m.KillMotion(); }, "TMotor::KillMotion command of axis 1 failed: REFUSED", MotorIdle,
       false},
      {"!1MC1:!1MA1:!1V2.500000:!1A1000.000000:!1D1:!1GO", [](TMotor& m) { m.RotateContinuous(); },
       "TMotor::RotateContinuous command of axis 1 failed: REFUSED", MotorIdle, false},
      {"!S1000",
       [this](TMotor& m) {
         // The move has to get through and be under way first, since Stop on a resting axis sends
         // nothing; that is why only the stop line is refused.
         m.StartMove(50000);
         clock.settle();
         clock.advance(100);
         m.Stop();
       },
       "Error stopping motor 1: REFUSED", MotorInMotion, std::nullopt},
  };
  for (const Case& c : cases) {
    TMotor& x = make(0);
    refuse(c.refusedLine);
    EXPECT_EQ(raised([&] { c.call(x); }), c.text);
    EXPECT_EQ(x.GetState(), c.state) << c.text;
    if (c.joystickFree) { EXPECT_EQ(x.JoystickEnableFlag, *c.joystickFree) << c.text; }
    EXPECT_EQ(takeReports(), std::vector<Report>{}) << c.text;
    // The refusal must be lifted before the kill, which in one case is the refused line itself.
    // The kill then ends the move that the refused stop left running.
    sim->setFaults({});
    x.KillMotion();
  }
}

TEST_F(MotorTest, JoystickRequestsNeedAHandler) {
  // Built without callbacks. The request fails before the flag changes, so it still reads true.
  TMotor bare(1, connection);
  try {
    bare.SetJoystickEnableFlag(false);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "Motor doesn't have joystick enable callback"); }
  EXPECT_TRUE(bare.JoystickEnableFlag);
}

TEST_F(MotorTest, AnAxisWhoseDriveIsDownStartsInvalid) {
  sim->injectAxisFault(2, motion::AxisFault::Shutdown);
  EXPECT_EQ(make(2).GetState(), MotorInvalid);
  EXPECT_TRUE(motors[2]->IsInErrorState());
  EXPECT_EQ(make(1).GetState(), MotorIdle);
}

TEST_F(MotorTest, AxesAreReplacedWhileOthersFinishTheirMoves) {
  for (int index = 0; index < 4; ++index) make(index);
  for (int round = 0; round < 20; ++round) {
    // Targets alternate in sign and grow, 1000, -1100, 1200 and so on, so each round is a real
    // move and each axis owes exactly one completion per round.
    for (int index : {0, 1}) motors[index]->StartMove((round % 2 ? -1 : 1) * (1000.0 + 100 * round));
    for (int step = 0; step < 6; ++step) {
      // The growing waits, 50 to 300 ms, make the replacements fall at different points of the
      // other axes' polls.
      clock.advance(50 * (step + 1));
      make(2 + step % 2).StartMove(500.0 * step);
    }
    runTo(GetTickCount() - kStart + 1500);
  }
  for (auto& motor : motors) {
    EXPECT_EQ(motor->GetState(), MotorIdle);
    EXPECT_TRUE(motor->MotionDoneEvent.IsSignalled());
  }
  // Counts are checked for axes 0 and 1 only. Within a round the motors in slots 2 and 3 are
  // replaced 250 to 550 ms after they start, while a positive move needs three polls, 750 ms, to
  // report.
  int completions[4] = {};
  for (const Report& report : takeReports()) {
    EXPECT_EQ(report.code, MotorEventComplete);
    ++completions[report.axis];
  }
  EXPECT_EQ(completions[0], 20);
  EXPECT_EQ(completions[1], 20);
}

// An axis on a scripted connection whose every command is accepted and whose axes are at rest.
class ScriptedMotorTest : public testing::MachineRootTest {
 protected:
  ScriptedMotorTest() {
    net->floodRead = "\r\n> ";
    // An all-zero status block reads as four axes at rest at position 0, and it stays that way
    // whatever is commanded.
    net->block = com::Variant::fromArray(com::SafeArray::vector(VT_UI1, sizeof(FastStatusStruct)).Detach());
  }

  // Runs `work` on a kernel thread; the handle is signalled when it has ended.
  static HANDLE start(std::function<void()>& work) {
    // The thread gets the address of `work`, not a copy, so the caller must keep the function
    // alive until the returned handle is signalled, and then close the handle.
    return CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          (*static_cast<std::function<void()>*>(p))();
          return 0;
        },
        &work, 0, nullptr);
  }

  kernel::VirtualClock clock{1000};
  LinkProcess process;
  com::ComPtr<ScriptedNet> net = com::make<ScriptedNet>();
};

TEST_F(ScriptedMotorTest, StopAndUnitChangesWaitForTheMotorLockBeforeTheyReadOrChangeTheAxis) {
  TMotor motor(0, INetPtr(net), {}, [] {});
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"Stop", [&] { motor.Stop(); }}, {"SetMeasurementUnit", [&] { motor.SetMeasurementUnit(MMS_MM); }}};
  // Bound by value because start() takes a non-const reference; the copy lives until the end of
  // the round, after the worker has been waited for.
  for (auto [name, operation] : cases) {
    SCOPED_TRACE(name);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::function<void()> holdLock = [&] {
      kernel::Locked hold(MotorLock());
      WaitForSingleObject(release, INFINITE);
    };
    HANDLE holder = start(holdLock);
    // Lets the holder take the lock before the worker starts; otherwise the worker might get it
    // first and the test would show nothing.
    clock.settle();
    int reads = net->fastStatusRequests;
    HANDLE worker = start(operation);
    clock.settle();
    // The zero timeout only asks whether the worker has ended. With the request count unchanged as
    // well, it is known to wait before reading the status, so it can't act on a status gone stale
    // while it waited.
    EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_TIMEOUT);
    EXPECT_EQ(net->fastStatusRequests, reads);
    EXPECT_EQ(motor.MeasurementUnit, MMS_RAW);
    SetEvent(release);
    WaitForSingleObject(worker, INFINITE);
    WaitForSingleObject(holder, INFINITE);
    for (HANDLE handle : {holder, worker, release}) CloseHandle(handle);
  }
  EXPECT_EQ(motor.MeasurementUnit, MMS_MM);
}

TEST_F(ScriptedMotorTest, EachOperationNamesItselfAndItsCommandWhenTheExchangeFails) {
  TMotor motor(0, INetPtr(net), {}, [] {});
  net->failWrite = E_FAIL;
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"TMotor::StartMove cmd(!1MC0:!1MA1:!1V2.500000:!1A1000.000000:!1D100:!GO1XXX\n)", [&] { motor.StartMove(100); }},
      {"TMotor::KillMotion cmd(!1K\n)", [&] { motor.KillMotion(); }},
      {"TMotor::SetHome cmd(!PSET0,,,:!PESET0,,,\n)", [&] { motor.SetHome(); }},
      {"TMotor::StepsPerRevolution cmd(!1DRES\n)", [&] { motor.StepsPerRevolution(); }},
      {"TMotor::RotateContinuous cmd(!1MC1:!1MA1:!1V2.500000:!1A1000.000000:!1D1:!1GO\n)",
       [&] { motor.RotateContinuous(); }},
      {"TMotor::InnerStop cmd(!S1000\n)",
       [&] {
         // Stop writes a command only when the axis moves, so its status is marked as moving here.
         // The block stays that way afterwards, which is why this case comes last.
         auto block = com::SafeArray::vector(VT_UI1, sizeof(FastStatusStruct));
         block.put<BYTE>(100, AxisStatusCode::IsMoving);
         net->block = com::Variant::fromArray(block.Detach());
         motor.Stop();
       }},
  };
  for (const auto& [start, operation] : cases) {
    try {
      operation();
      ADD_FAILURE() << start;
    } catch (const ComSrvException& e) { EXPECT_TRUE(beginsWith(e.what(), start)); }
  }
}

// Legs are aimed from the reported position, which the script holds at 0: hence 80 and then -80.
// On the simulator the same sums give 25000 + 80 and 25080 - 80.
TEST_F(ScriptedMotorTest, AFailedBacklashExchangeEndsTheThreadNamingItsLeg) {
  const std::pair<int, const char*> cases[] = {
      {1, "TMotor::InitiatePositiveBacklash cmd(!1MC0:!1MA1:!1V2.500000:!1A1000.000000:!1D80:!GO1XXX\n)"},
      {2, "TMotor::InitiateNegativeBacklash cmd(!1MC0:!1MA1:!1V2.500000:!1A1000.000000:!1D-80:!GO1XXX\n)"}};
  for (const auto& [leg, start] : cases) {
    trace::CaptureSink sink;
    // Atomic because the callback writes it on the motor's thread; declared before the motor so
    // that it outlives that thread.
    std::atomic<int> code = 0;
    TMotor motor(
        0, INetPtr(net), [&](int, int reported) { code = reported; }, [] {});
    net->failWrite = S_OK;
    motor.StartMove(100);
    clock.settle();
    // For leg 1 nothing passes and the first poll already fails. For leg 2 one poll goes through,
    // sending the positive leg, and the failure hits the next.
    clock.advance(250 * (leg - 1));
    net->failWrite = E_FAIL;
    clock.advance(250);
    EXPECT_EQ(code, MotorEventThreadFailed);
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_TRUE(beginsWith(sink.lines()[0], std::string("TMotor: the thread of axis 1 failed: ") + start));
  }
}

TEST_F(ScriptedMotorTest, AnUnreadableResolutionIsAnErrorAndTheResolutionStays) {
  TMotor motor(0, INetPtr(net), {}, [] {});
  // In turn: no number, no axis prefix, zero, a negative number, and 2^32, which would wrap to 0
  // if cut to 32 bits. Each must be refused, as the resolution is used as a divisor.
  for (const char* reply : {"1DRES", "DRES25000", "1DRES0", "1DRES-4", "1DRES4294967296"}) {
    net->reads = {std::string("!1DRES\r\n*") + reply + "\r\n> "};
    try {
      motor.StepsPerRevolution();
      ADD_FAILURE() << reply;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "Error querying steps per revolution on motor 1: " + std::string(reply));
    }
    EXPECT_EQ(motor.AxisResolution, 25000);
  }
  net->reads = {"!1DRES\r\n*1DRES4000\r\n> "};
  EXPECT_EQ(motor.StepsPerRevolution(), 4000);
  EXPECT_EQ(net->written.back(), "!1DRES\n");
}

}  // namespace
