// The engine's life, its axis operations and how reports reach the client.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include "EngineTest.h"
#include "motorlinktesting/OnClock.h"
#include "motorlinktesting/ScriptedNet.h"
#include "motorlink/TnComm.h"
#include "kernel/QtMessagePump.h"
#include "trace/Trace.h"
#include "testing/PeerProcess.h"

namespace {

// A mailslot name can have one reader at a time, and the engine's button monitor is that reader.
// This text is therefore what a second engine raises, whether in this process or in another.
const char* const kMailslotTaken =
    "TMailslotReader constructor failure in CreateFile(MtrBtnJyPress): Cannot create a file when that file already "
    "exists.";

TEST_F(EngineTest, AcquiringSharesOneEngineThatTheLastReleaseEnds) {
  // Acquired directly, not through `start()`, so the fixture's `holds` stays 0 and its destructor
  // does not release a second time.
  TIpMotorControl* first = TIpMotorControl::acquire("", nullptr);
  EXPECT_EQ(TIpMotorControl::acquire("", nullptr), first);
  EXPECT_EQ(TIpMotorControl::release(), 1);
  // One hold is left, so the engine and its mailslot reader must still exist. After the next
  // release the same construction succeeds.
  EXPECT_THROW(TMailslotReader<TBtnMsg> reader(kButtonMailslot), std::runtime_error) << "still the engine's";
  EXPECT_EQ(TIpMotorControl::release(), 0);
  EXPECT_NO_THROW(TMailslotReader<TBtnMsg> reader(kButtonMailslot));
  EXPECT_EQ(TIpMotorControl::release(), -1);
}

TEST_F(EngineTest, AnEngineThatCannotBeBuiltLeavesNoneAndTheCountAsItWas) {
  {
    // The peer holds the button mailslot from its first read until the end of this block, which is
    // why the later attempts get past the monitor.
    testing::PeerProcess other("MotorControlLinkPeer", {});
    EXPECT_EQ(other.ask("read-button"), "0 0 0");
    EXPECT_EQ(raised([] { TIpMotorControl::acquire("", nullptr); }), kMailslotTaken);
  }
  motion::SimFaults faults;
  faults.refusal = motion::SimFaults::Refusal::TextAndPrompt;
  // Refusing the query of the third axis makes the construction fail when part of the engine
  // already exists. Those parts must be taken down again, which the free mailslot below shows.
  faults.refusedLine = "!3DRES";
  sim->setFaults(faults);
  EXPECT_EQ(raised([] { TIpMotorControl::acquire("", nullptr); }),
            "Error querying steps per revolution on motor 3: REFUSED");
  EXPECT_NO_THROW(TMailslotReader<TBtnMsg> reader(kButtonMailslot)) << "the monitor went with the engine";
  sim->setFaults({});
  TIpMotorControl* engine = TIpMotorControl::acquire("", nullptr);
  EXPECT_NE(engine, nullptr);
  // One release brings the count to 0, so neither of the failed acquires has left a hold behind.
  EXPECT_EQ(TIpMotorControl::release(), 0);
}

TEST_F(EngineTest, AnEngineInASecondProcessIsRefusedWithTheReadersText) {
  start();
  testing::PeerProcess second("TarnexMotorControlEnginePeer", {});
  EXPECT_EQ(second.ask("acquire"), std::string("error ") + kMailslotTaken);
}

TEST_F(EngineTest, WithoutAControllerTheEngineFailsWithTheCollectedMessages) {
  motion::SimFaults faults;
  faults.refuseConnections = true;
  sim->setFaults(faults);
  std::vector<std::string> texts;
  // The tally of attempts outlives each failed engine, because the fifth acquire raises the limit
  // text although no engine was left by the four before it.
  for (int attempt = 0; attempt < 5; ++attempt) texts.push_back(raised([] { TIpMotorControl::acquire("", nullptr); }));
  EXPECT_EQ(texts[0].rfind("Failure connecting to 6K controller ", 0), 0u) << texts[0];
  EXPECT_EQ(texts[4], "Failure connecting to 6K controller Limit of connection attempts exceeds.\r\n");
  EXPECT_EQ(TIpMotorControl::release(), -1);
}

TEST_F(EngineTest, ReportsBecomeCallbacksOnlyWhenTheEnginesThreadPumps) {
  struct Case {
    int code;
    std::vector<std::string> callbacks;
  };
  // Codes 0, 1 and 2 all arrive as a completion with value 2, code 4 as a limit with value 0, and
  // codes 3, 5, 6 and 7 as an error with value 3. Code 8 reaches no callback.
  const Case cases[] = {
      {0, {"complete Y 2"}}, {1, {"complete Y 2"}}, {2, {"complete Y 2"}},
      {3, {"error Y 3"}},    {4, {"limit Y 0"}},    {5, {"error Y 3"}},
      {6, {"error Y 3"}},    {7, {"error Y 3"}},    {8, {}},
  };
  start();
  for (const auto& c : cases) {
    runOnClock(clock, [&] { engine->HandleMotorEvent(1, c.code); });
    // The report is only a posted message at this point; the callback runs when `pumped()`
    // dispatches it on this thread.
    EXPECT_EQ(notices, std::vector<std::string>{}) << "before the pump";
    EXPECT_EQ(pumped(), c.callbacks) << "code " << c.code;
  }
  engine->HandleJoystickPress(2, 0x1234);
  // The time stamp passes through unchanged: 0x1234 is 4660.
  EXPECT_EQ(pumped(), std::vector<std::string>{"button 2 4660"});
}

TEST_F(EngineTest, ReportsReachTheClientWhileItsThreadRunsAQtLoop) {
  int argc = 1;
  char name[] = "engine";
  char* argv[] = {name};
  // The application object has to exist before the pump and the timers, which rely on its event
  // loop.
  QCoreApplication application(argc, argv);
  kernel::QtMessagePump pump;
  start();
  // The report is posted from another thread and that thread is joined before the loop starts, so
  // the message is already waiting when `exec()` begins. `pumped()` is not called in this test:
  // the dispatch has to come from the Qt loop.
  std::thread([this] { engine->HandleMotorEvent(3, 4); }).join();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [this] {
    if (!notices.empty()) QCoreApplication::quit();
  });
  poll.start(1);
  // Ends the loop after one second of real time, so a report that never arrives fails the check
  // instead of hanging the test.
  QTimer::singleShot(1000, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_EQ(notices, std::vector<std::string>{"limit R 0"});
}

TEST_F(EngineTest, AnObjectTakesBackOnlyTheCallbacksItStillHolds) {
  start();
  int first = 0;
  int second = 0;
  // Installs all four callbacks for `first`; the next statement hands the completion to `second`.
  // Clearing `first` must then empty the other three and leave that one.
  install(&first, "first ");
  engine->MotionCompleteCallback.set(&second, [this](const std::string& axis, int notify) {
    notices.push_back("second complete " + axis + " " + std::to_string(notify));
  });
  engine->ClearCallbacks(&first);
  // One completion, one error and one limit. The last two and the button press meet closures that
  // are unset, which do nothing when called.
  for (int code : {1, 3, 4}) engine->HandleMotorEvent(0, code);
  engine->HandleJoystickPress(1, 5);
  EXPECT_EQ(pumped(), std::vector<std::string>{"second complete X 2"});
}

TEST_F(EngineTest, ACallbackTakenBackOrReplacedWhileItRunsFinishesItsCall) {
  start();
  int owner = 0;
  for (bool replace : {false, true}) {
    auto tag = std::make_shared<std::string>(replace ? "replaced " : "taken back ");
    // The callback empties or replaces the very closure it was called from and then still uses its
    // captures. This works because the call runs on a copy; run in place, `tag` would be destroyed
    // before the `push_back`.
    engine->MotionCompleteCallback.set(&owner, [this, tag, replace, &owner](const std::string& axis, int) {
      if (replace)
        engine->MotionCompleteCallback.set(&owner, [](const std::string&, int) {});
      else
        engine->ClearCallbacks(&owner);
      notices.push_back(*tag + axis);
    });
    engine->HandleMotorEvent(0, 1);
    // Both reports are queued before the pump. The second is dispatched when the callback is
    // already gone or replaced, so only X is noted.
    engine->HandleMotorEvent(1, 1);
    EXPECT_EQ(pumped(), std::vector<std::string>{*tag + "X"});
  }
}

TEST_F(EngineTest, APressFromTheJoystickProgramReachesTheJoystickCallback) {
  start();
  clock.settle();
  testing::PeerProcess joystick("MotorControlLinkPeer", {});
  EXPECT_EQ(joystick.ask("write-button 1 1 777"), "0");
  // A message whose down flag is 0 is a release, which is read but not passed on.
  EXPECT_EQ(joystick.ask("write-button 2 0 778"), "0");
  clock.advance(250);
  clock.advance(250);
  EXPECT_EQ(pumped(), std::vector<std::string>{"button 1 777"});
  engine->SetMonitorStatus(false);
  EXPECT_FALSE(engine->GetMonitorStatus());
  // The write succeeds while the monitor is off, but the press is lost: it is not delivered late
  // once the monitor is on again.
  EXPECT_EQ(joystick.ask("write-button 3 1 779"), "0");
  engine->SetMonitorStatus(true);
  EXPECT_TRUE(engine->GetMonitorStatus());
  clock.advance(250);
  EXPECT_EQ(pumped(), std::vector<std::string>{});
}

TEST_F(EngineTest, TheRotationAxisTravelsTheChosenWayAndKeepsItsTurns) {
  struct Case {
    TxMotorMeasurementSystem unit;
    std::int32_t atSteps;
    double target;
    int direction;
    std::optional<std::int32_t> commanded;  // steps; none: no move
  };
  // The axis has 36000 steps to the turn, 100 to the degree. From 35000 (350 degrees) to 10, the
  // positive way adds 20 degrees and gives 37000, the negative way takes off 340 and gives 1000. A
  // target equal to the present angle is a full turn when positive and no move otherwise. A tie of
  // 180 degrees goes the positive way. Turns are kept: 72500 to 0 adds 355 degrees and gives
  // 108000. In other units the direction is ignored and the target is absolute.
  const Case cases[] = {
      {MMS_DEG, 35000, 10, DirPositive, 37000},
      {MMS_DEG, 35000, 10, DirShortest, 37000},
      {MMS_DEG, 35000, 10, DirNegative, 1000},
      {MMS_DEG, 1000, 350, DirPositive, 35000},
      {MMS_DEG, 1000, 350, DirNegative, -1000},
      {MMS_DEG, 1000, 350, DirShortest, -1000},
      {MMS_DEG, 9000, 90, DirPositive, 45000},
      {MMS_DEG, 9000, 450, DirPositive, 45000},
      {MMS_DEG, 9000, -270, DirPositive, 45000},
      {MMS_DEG, 9000, 90, DirNegative, std::nullopt},
      {MMS_DEG, 9000, 450, DirNegative, std::nullopt},
      {MMS_DEG, 9000, -270, DirShortest, std::nullopt},
      {MMS_DEG, 9000, 90, DirShortest, std::nullopt},
      {MMS_DEG, 0, 180, DirShortest, 18000},
      {MMS_DEG, 18000, 0, DirShortest, 36000},
      {MMS_DEG, 72500, 0, DirPositive, 108000},
      {MMS_DEG, 35000, 10, 7, 37000},
      {MMS_RAW, 0, 40000, DirNegative, 40000},
      {MMS_IN, 0, 2, DirShortest, 720000},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " at " << c.atSteps << " to " << c.target << " direction "
                                    << c.direction);
    // The move of the previous case is never run to its end, so the axis is killed before its
    // position is set anew.
    engine->KillMotor(3);
    engine->SetMotorMeasurementUnit(3, c.unit);
    // The three empty fields leave the other axes alone. The commanded and the encoder position
    // are set to the same value, so that the axis does not appear displaced.
    command("!PSET,,," + std::to_string(c.atSteps) + ":!PESET,,," + std::to_string(c.atSteps));
    clock.advance(250);
    // Discards the set-up lines here and the notices of the kill below, so that the checks see
    // only what `MoveMotorR` causes.
    received();
    pumped();
    engine->MoveMotorR(static_cast<TxMotorDirection>(c.direction), c.target, nullptr);
    if (c.commanded) {
      EXPECT_EQ(received(), std::vector<std::string>{"!4MC0:!4MA1:!4V0.500000:!4A694.444444:!4D" +
                                                     std::to_string(*c.commanded) + ":!GOXXX1"});
    } else {
      EXPECT_EQ(received(), std::vector<std::string>{});
      // A target already reached sends nothing to the controller, yet the completion is still
      // reported, so a client waiting for the event is not left hanging.
      EXPECT_EQ(pumped(), std::vector<std::string>{"complete R 2"});
    }
  }
}

TEST_F(EngineTest, TheRotationPositionIsTakenModuloATurnOnlyInDegrees) {
  start();
  // 72500 steps are two turns of 36000 and 500 steps more, which is 5 degrees.
  command("!PSET,,,72500:!PESET,,,72500");
  clock.advance(250);
  EXPECT_EQ(engine->GetMotorPositionR(), 5.0);
  engine->SetMotorMeasurementUnit(3, MMS_RAW);
  EXPECT_EQ(engine->GetMotorPositionR(), 72500.0);
  EXPECT_EQ(engine->GetMotorPosition(3), 72500.0);
}

TEST_F(EngineTest, DegreesNormaliseIntoOneTurn) {
  // -1e-20 is the hard case: adding 360 to it rounds to exactly 360, which lies outside the range,
  // so it has to become 0. The tiny positive 1e-9 must come through unchanged.
  const std::pair<double, double> cases[] = {{0, 0},     {350, 350}, {360, 0},    {725, 5},
                                             {-90, 270}, {-720, 0},  {-1e-20, 0}, {1e-9, 1e-9}};
  for (const auto& [degrees, normal] : cases) EXPECT_EQ(NormalizeDegrees(degrees), normal) << degrees;
}

TEST_F(EngineTest, AxisOperationsRefuseABadIndexAndAnAbsentAxisWithTheirTexts) {
  using Call = std::function<void(TIpMotorControl&, int)>;
  struct Case {
    const char* invalid;
    const char* absent;  // for axis 1
    Call call;
  };
  DWORD estimate = 0;
  bool flag = false;
  // The texts are compared to the letter, including the odd colons of `IsMotorMoving`.
  // `GetAxisResolution` uses the same text for a bad index and an absent axis.
  const Case cases[] = {
      {"IsMotorMoving:: invalid motor index", "IsMotorMoving : Motor 1 not available",
       [&](TIpMotorControl& e, int i) { e.IsMotorMoving(i, flag); }},
      {"GetMotorState: invalid motor index", "GetMotorState: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.GetMotorState(i); }},
      {"GetMotorPosition: invalid motor index", "GetMotorPosition: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.GetMotorPosition(i); }},
      {"GetMotorSlew: invalid motor index", "GetMotorSlew: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.GetMotorSlew(i); }},
      {"SetMotorSlew: invalid motor index", "SetMotorSlew: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.SetMotorSlew(i, 1); }},
      {"GetMotorMeasurementUnit: invalid motor index", "GetMotorMeasurementUnit: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.GetMotorMeasurementUnit(i); }},
      {"SetMotorMeasurementUnit: invalid motor index", "SetMotorMeasurementUnit: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.SetMotorMeasurementUnit(i, MMS_MM); }},
      {"MoveMotor: invalid motor index", "MoveMotor: Motor 1 not available",
       [&](TIpMotorControl& e, int i) { e.MoveMotor(i, 1, &estimate); }},
      {"HomeMotor: invalid motor index", "HomeMotor: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.HomeMotor(i); }},
      {"StopMotor: invalid motor index", "StopMotor: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.StopMotor(i); }},
      {"KillMotor: invalid motor index", "KillMotor: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.KillMotor(i); }},
      {"QueryLimitSwitch: invalid motor index", "QueryLimitSwitch: Motor 1 not available",
       [&](TIpMotorControl& e, int i) { e.QueryLimitSwitch(static_cast<TxMotorID>(i), flag, flag, flag, flag); }},
      {"WaitForMotor: invalid motor index", "WaitForMotor: Motor 1 not available",
       [](TIpMotorControl& e, int i) { e.WaitForMotor(i, 0); }},
      {"GetAxisResolution: Invalid motor", "GetAxisResolution: Invalid motor",
       [](TIpMotorControl& e, int i) { e.GetAxisResolution(i); }},
  };
  start();
  engine->SetMotorAvailable(1, false);
  // Drops the lines sent by the start and by removing axis 1, so that the later check covers the
  // refused calls alone.
  received();
  for (const auto& c : cases) {
    // -1 and 4 are the nearest values on either side of the valid range 0..3.
    for (int index : {-1, 4}) EXPECT_EQ(raised([&] { c.call(*engine, index); }), c.invalid) << index;
    EXPECT_EQ(raised([&] { c.call(*engine, 1); }), c.absent);
  }
  EXPECT_EQ(received(), std::vector<std::string>{}) << "nothing reaches the controller";
  // Asking for availability does not raise: a bad index is answered with false, like an absent
  // axis. Setting it does raise.
  EXPECT_FALSE(engine->GetMotorAvailable(4));
  EXPECT_FALSE(engine->GetMotorAvailable(-1));
  EXPECT_FALSE(engine->GetMotorAvailable(1));
  EXPECT_EQ(raised([&] { engine->SetMotorAvailable(4, true); }), "SetMotorAvailable: invalid motor index");
  EXPECT_EQ(raised([&] { engine->ReInitMotor(-1); }), "ReInitMotor: invalid motor index");
}

TEST_F(EngineTest, RotationOperationsRefuseAnAbsentRotationAxisWithTheirTexts) {
  using Call = std::function<void(TIpMotorControl&)>;
  const std::pair<const char*, Call> cases[] = {
      {"GetMotorPositionR: Rotation Motor not initialized", [](TIpMotorControl& e) { e.GetMotorPositionR(); }},
      {"MoveMotorR: Rotation motor not available", [](TIpMotorControl& e) { e.MoveMotorR(DirShortest, 10, nullptr); }},
      {"RotateContinuous: Rotation motor not available", [](TIpMotorControl& e) { e.RotateContinuous(); }},
      {"StopRotation: Motor not available", [](TIpMotorControl& e) { e.StopRotation(); }},
  };
  start();
  engine->SetMotorAvailable(3, false);
  received();
  for (const auto& [text, call] : cases) {
    // The init-capture gives the lambda a name of its own for `call`, since a structured binding
    // cannot be captured by default before C++20.
    EXPECT_EQ(raised([&, &call = call] { call(*engine); }), text);
  }
  EXPECT_EQ(received(), std::vector<std::string>{});
}

TEST_F(EngineTest, MakingAnAxisAvailableRebuildsItOnlyWhenAbsentOrInError) {
  start();
  engine->SetMotorAvailable(0, true);
  EXPECT_EQ(received(), std::vector<std::string>{}) << "a healthy axis is left alone";
  engine->SetMotorAvailable(0, false);
  // Taking an axis away kills its motor on the controller first.
  EXPECT_EQ(received(), std::vector<std::string>{"!1K"});
  EXPECT_FALSE(engine->GetMotorAvailable(0));
  engine->SetMotorAvailable(0, true);
  // Building an axis asks for its resolution again, so this single query is the mark of a rebuild.
  EXPECT_EQ(received(), std::vector<std::string>{"!1DRES"});
  EXPECT_TRUE(engine->GetMotorAvailable(0));

  sim->injectAxisFault(2, motion::AxisFault::DriveFault);
  // Gives the axis one cycle to notice the fault.
  clock.advance(250);
  EXPECT_FALSE(engine->GetMotorAvailable(2));
  engine->SetMotorAvailable(2, true);
  // The axis in error is still in its slot, so its kill is sent as well as the query of the new
  // one.
  EXPECT_EQ(received(), (std::vector<std::string>{"!3K", "!3DRES"}));
  // A rebuild does not cure the drive: the new axis finds the same fault. Once the drives are
  // enabled again it recovers in its next cycle, with no further rebuild.
  EXPECT_FALSE(engine->GetMotorAvailable(2)) << "still in error";
  command("!@DRIVE1");
  clock.advance(250);
  EXPECT_TRUE(engine->GetMotorAvailable(2));
}

TEST_F(EngineTest, WaitingForAllAxesFailsAtOnceWhenNoneIsAvailable) {
  start();
  for (int index = 0; index < 3; ++index) engine->SetMotorAvailable(index, false);
  // Axis 3 stays in its slot but is in error, so it does not count as available. The second wait
  // below covers the case of four empty slots.
  sim->injectAxisFault(3, motion::AxisFault::Shutdown);
  clock.advance(250);
  // With an infinite timeout, anything but an immediate answer would hang the test.
  EXPECT_EQ(engine->WaitForAllMotors(INFINITE), WAIT_FAILED);
  engine->SetMotorAvailable(3, false);
  EXPECT_EQ(engine->WaitForAllMotors(INFINITE), WAIT_FAILED);
}

TEST_F(EngineTest, AMoveHoldsTheJoystickBackAndReportsItsEndWhenPumped) {
  start();
  // The state is read from another process because the contention is shared between processes: 0
  // lets the joystick drive, 1 holds it back.
  testing::PeerProcess joystick("MotorControlLinkPeer", {});
  EXPECT_EQ(joystick.ask("joystick-state"), "0");
  DWORD estimate = 0;
  engine->MoveMotor(0, 25000, &estimate);
  EXPECT_EQ(estimate, 628u);
  // A timeout of 0 only asks for the present state and does not block.
  EXPECT_EQ(engine->WaitForMotor(0, 0), WAIT_TIMEOUT);
  EXPECT_EQ(engine->WaitForAllMotors(0), WAIT_TIMEOUT);
  EXPECT_EQ(joystick.ask("joystick-state"), "1");
  runUntilAtRest();
  EXPECT_EQ(engine->WaitForMotor(0, 0), WAIT_OBJECT_0);
  EXPECT_EQ(engine->WaitForAllMotors(0), WAIT_OBJECT_0);
  EXPECT_EQ(joystick.ask("joystick-state"), "0");
  EXPECT_EQ(pumped(), std::vector<std::string>{"complete X 2"});
  EXPECT_EQ(engine->GetMotorPosition(0), 25000.0);
}

TEST_F(EngineTest, AnAxisWhoseThreadDiedIsReportedInErrorUntilItIsRebuilt) {
  start();
  testing::PeerProcess joystick("MotorControlLinkPeer", {});
  engine->MoveMotor(0, 25000, nullptr);
  motion::SimFaults faults;
  faults.refusal = motion::SimFaults::Refusal::Prompt;
  // Set after the move was accepted, so the refusal strikes the axis thread at the next line it
  // sends by itself, not the caller of `MoveMotor`.
  sim->setFaults(faults);
  for (int cycle = 0; cycle < 4; ++cycle) clock.advance(250);
  EXPECT_EQ(pumped(), std::vector<std::string>{"error X 3"}) << "the backlash leg was refused";
  // A dead axis counts as at rest, so nobody waits for it forever; its error shows in
  // `GetMotorAvailable` and in the refusal of a new move.
  EXPECT_EQ(engine->WaitForMotor(0, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(engine->GetMotorAvailable(0));
  // The text counts motors from 1, so index 0 appears as motor(1).
  EXPECT_EQ(raised([&] { engine->MoveMotor(0, 0, nullptr); }), "TMotor::StartMove: motor(1) is in error state");
  EXPECT_EQ(joystick.ask("joystick-state"), "1") << "held back by the dead axis";
  sim->setFaults({});
  // Replacing the dead axis also gives up its claim, which lets the joystick drive again.
  engine->SetMotorAvailable(0, true);
  EXPECT_TRUE(engine->GetMotorAvailable(0));
  EXPECT_EQ(joystick.ask("joystick-state"), "0");
}

TEST_F(EngineTest, AxesReplacedWhileOthersFinishTheirMovesLeaveTheJoystickFree) {
  start();
  for (int index = 0; index < 3; ++index) engine->MoveMotor(index, 100000, nullptr);
  // Axes are replaced while the threads of the others end their moves and report their joystick
  // flags. Even rounds make axis `round % 3` available and odd rounds remove it: round 1 removes
  // axis 1 and round 4 builds it again. This exercises the lock on the slots from both sides.
  auto run = runOnClock(clock, [this] {
    for (int round = 0; round < 40; ++round) {
      engine->ReInitMotor(3);
      engine->SetMotorAvailable(round % 3, round % 2 == 0);
      Sleep(50);
    }
  });
  EXPECT_EQ(errorText(run), "");
  // Some axes may be absent after the last rounds; all three are brought back before the final
  // wait.
  for (int index = 0; index < 3; ++index) engine->SetMotorAvailable(index, true);
  runUntilAtRest();
  // A claim left behind by an axis that was destroyed during its move would show here as a
  // joystick held back for good.
  EXPECT_EQ(TJoystickMotorContention().JoystickState(), JoystickMayDrive);
}

// An engine whose controller answers every command with one scripted reply.
class ScriptedEngineTest : public testing::MachineRootTest {
 protected:
  ScriptedEngineTest() {
    // The one reply serves every command. It reads as a resolution, so the axes can be built, but
    // it is no answer to an address query.
    net->floodRead = "\r\n*1DRES25000\r\n> ";
    net->block = com::Variant::fromArray(com::SafeArray::vector(VT_UI1, sizeof(FastStatusStruct)).Detach());
    // The creator captures the fixture, so the destructor has to remove it before the fixture is
    // gone.
    motion::setNetCreator([this](REFIID riid, void** ppv) { return net->QueryInterface(riid, ppv); });
  }
  ~ScriptedEngineTest() override { motion::setNetCreator(nullptr); }

  kernel::VirtualClock clock;
  LinkProcess process;
  com::ComPtr<ScriptedNet> net = com::make<ScriptedNet>();
};

TEST_F(ScriptedEngineTest, AnUnreadableAddressReplyKeepsTheAddressWithATraceLine) {
  trace::CaptureSink sink;
  // The address is queried once during construction and once by `ReInitialize`, hence two trace
  // lines and two connects, both with the address that was passed in.
  TIpMotorControl::acquire("10.1.2.3", nullptr)->ReInitialize(true);
  TIpMotorControl::release();
  const auto lines = sink.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "TIpMotorControl::ReInitialize keeps the address \"10.1.2.3\": QueryIpAddress: unreadable "
                       "reply \"1DRES25000\""),
            2);
  EXPECT_EQ(std::count(net->calls.begin(), net->calls.end(), "Connect 10.1.2.3"), 2);
}

TEST_F(ScriptedEngineTest, EachControllerCommandNamesItselfAndItsLineWhenTheExchangeFails) {
  TIpMotorControl& engine = *TIpMotorControl::acquire("", nullptr);
  std::string reply;
  bool isError = false;
  // Commands of several lines name the one that failed, which is the first here: `PanicKill(true)`
  // names the kill and `RelayDRIVECommand(false)` the stop.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"TIpMotorControl::StopAllMotors cmd(!@S\n)", [&] { engine.StopAllMotors(); }},
      {"TIpMotorControl::KillAllMotors cmd(!@K\n)", [&] { engine.KillAllMotors(process.connection, false); }},
      {"TIpMotorControl::PanicKill cmd(!@K\n)", [&] { engine.PanicKill(true); }},
      {"TIpMotorControl::DRIVE command cmd(!@DRIVE1\n)", [&] { engine.RelayDRIVECommand(true); }},
      {"TIpMotorControl::DRIVE command cmd(!@S\n)", [&] { engine.RelayDRIVECommand(false); }},
      {"TIpMotorControl::TCMDER command cmd(!TCMDER\n)", [&] { engine.TCMDER(); }},
      {"PassThroughClientCommand cmd(!NTADDR\n)", [&] { engine.PassThroughCommand("!NTADDR", reply, isError); }},
  };
  // Set only after the engine has been built, because its construction has to write too.
  net->failWrite = E_FAIL;
  for (const auto& [start, call] : cases) EXPECT_TRUE(beginsWith(raised(call), start));
  // Writing works again before the release, so the engine is not taken down over a failing
  // connection.
  net->failWrite = S_OK;
  TIpMotorControl::release();
}

}  // namespace
