// The engine's controller-wide commands and status queries.
#include <functional>

#include "EngineTest.h"
#include "motorlinktesting/OnClock.h"

namespace {

using Call = std::function<void(TIpMotorControl&)>;

// A command, the lines it sends and the start of the text it raises when its first line is
// refused, and when only its last line is (none: a one-line command or no text of its own).
struct CommandCase {
  // Names the case in failure messages; it plays no part in the call.
  const char* name;
  Call call;
  std::vector<std::string> sent;
  const char* refused;
  const char* lastRefused = nullptr;
};

class ControllerCommandTest : public EngineTest {
 protected:
  // The controller refuses `line`, or every line when it is empty.
  void refuse(const std::string& line = "") {
    // An empty `refusedLine` refuses every line. The new set takes the place of the faults set
    // before, so a call with `{}` ends a refusal.
    motion::SimFaults faults;
    faults.refusal = motion::SimFaults::Refusal::TextAndPrompt;
    faults.refusedLine = line;
    sim->setFaults(faults);
  }
};

TEST_F(ControllerCommandTest, CommandsSendTheirLinesAndRaiseTheirTextsOnTheErrorPrompt) {
  // A case has a `lastRefused` text only if its last line raises one of its own. The per-axis kill
  // sends five lines but names none, so it is tested for a refusal of its first line alone.
  // Switching the drives off sends the stop before the drive command, and both lines raise the
  // same text.
  const CommandCase cases[] = {
      {"panic kill", [](TIpMotorControl& e) { e.PanicKill(false); }, {"!@K"}, "Error commanding motors to stop: "},
      {"panic kill with the drives",
       [](TIpMotorControl& e) { e.PanicKill(true); },
       {"!@K", "!@DRIVE0"},
       "Error commanding motors to stop: ",
       "Error disabling drives: "},
      {"drives off",
       [](TIpMotorControl& e) { e.RelayDRIVECommand(false); },
       {"!@S", "!@DRIVE0"},
       "Error sending DRIVE command: ",
       "Error sending DRIVE command: "},
      {"drives on",
       [](TIpMotorControl& e) { e.RelayDRIVECommand(true); },
       {"!@DRIVE1"},
       "Error sending DRIVE command: "},
      {"command error", [](TIpMotorControl& e) { e.TCMDER(); }, {"!TCMDER"}, "Error sending TCMDER command: "},
      {"stop all", [](TIpMotorControl& e) { e.StopAllMotors(); }, {"!@S"}, "Error commanding motors to stop: "},
      {"kill all",
       [this](TIpMotorControl& e) { e.KillAllMotors(process.connection, false); },
       {"!@K"},
       "Error commanding motors to stop: "},
      {"kill all and each axis",
       [this](TIpMotorControl& e) { e.KillAllMotors(process.connection, true); },
       {"!@K", "!1K", "!2K", "!3K", "!4K"},
       "Error commanding motors to stop: "},
  };
  start();
  // Each case runs its call up to three times on one engine: accepted, refused at the first line,
  // then refused at the last line only. `received()` returns just the lines since its previous
  // call, so each check sees the lines of one run.
  for (const auto& c : cases) {
    // Lifts the refusal that the previous case left behind; without this the accepted run would
    // raise.
    sim->setFaults({});
    c.call(*engine);
    EXPECT_EQ(received(), c.sent) << c.name;
    refuse();
    EXPECT_EQ(raised([&] { c.call(*engine); }), std::string(c.refused) + "REFUSED") << c.name;
    EXPECT_EQ(received(), std::vector<std::string>{c.sent.front()}) << c.name << ": nothing after the refusal";
    if (!c.lastRefused) continue;
    // Only the last line is refused now, so the earlier ones go through and the whole list is
    // expected in the log although the call raises.
    refuse(c.sent.back());
    EXPECT_EQ(raised([&] { c.call(*engine); }), std::string(c.lastRefused) + "REFUSED") << c.name;
    EXPECT_EQ(received(), c.sent) << c.name;
  }
}

TEST_F(ControllerCommandTest, StoppingAllAxesReportsEachPresentAxisComplete) {
  start();
  engine->SetMotorAvailable(1, false);
  // Drops any notices queued by the start and by taking the axis away, so that the check below
  // sees only those of the stop.
  pumped();
  engine->StopAllMotors();
  EXPECT_EQ(pumped(), (std::vector<std::string>{"complete X 2", "complete Z 2", "complete R 2"}));
}

TEST_F(ControllerCommandTest, AnAxisThatWillNotStopDoesNotKeepTheOthersFromStopping) {
  start();
  // The axis is set going by raw commands instead of `MoveMotor`, with an acceleration of 0.001.
  // After 100000 ms of running it cannot come to rest within the time that `StopAllMotors` waits.
  command("!1MC1:!1MA1:!1V1:!1A0.001:!1D1:!1GO");
  clock.advance(100000);
  pumped();
  // The stop waits on the virtual clock, which stands still unless it is advanced, so the call is
  // made through `runOnClock` and its error is collected from there.
  auto run = runOnClock(clock, [this] { engine->StopAllMotors(); });
  EXPECT_EQ(errorText(run), "Timed out waiting for motor to stop");
  // X failed first, yet Y, Z and R still report their end: the failure is raised only after the
  // remaining axes have had their turn.
  EXPECT_EQ(pumped(), (std::vector<std::string>{"complete Y 2", "complete Z 2", "complete R 2"}));
}

TEST_F(ControllerCommandTest, APassedThroughCommandReportsTheErrorPromptInsteadOfRaisingIt) {
  start();
  std::string reply;
  // Starts as true so that the accepted command has to clear it.
  bool isError = true;
  engine->PassThroughCommand("!NTADDR", reply, isError);
  EXPECT_EQ(reply, "NTADDR127,0,0,1");
  EXPECT_FALSE(isError);
  EXPECT_FALSE(engine->GetErrorStatusBit(0));
  engine->PassThroughCommand("!XYZZY", reply, isError);
  EXPECT_TRUE(isError);
  // The status query made between the two commands adds no line to this log.
  EXPECT_EQ(received(), (std::vector<std::string>{"!NTADDR", "!XYZZY"}));
  EXPECT_TRUE(engine->GetErrorStatusBit(0));
  EXPECT_EQ(engine->GetErrorStatus() & 1U, 1U);
  // `TCMDER` has to come after the status checks, because reading the command error also resets
  // bit 0 of the error status.
  EXPECT_NE(engine->TCMDER().find("XYZZY"), std::string::npos);
  EXPECT_FALSE(engine->GetErrorStatusBit(0)) << "the query clears it";
}

TEST_F(ControllerCommandTest, StatusBitsAreReadFromTheWordsAndBitsPastTheWordAreFalse) {
  start();
  EXPECT_FALSE(engine->GetSystemStatusBit(0));
  engine->MoveMotor(2, 50000, nullptr);
  EXPECT_TRUE(engine->GetSystemStatusBit(0)) << "an axis moves";
  EXPECT_EQ(engine->GetSystemStatus() & 1U, 1U);
  EXPECT_FALSE(engine->GetSystemStatusBit(1));
  motion::SimFaults words;
  // 0x80000000 has only bit 31 set, the highest that a 32-bit word can hold. Bit 32 must be
  // answered without shifting, since a shift by the full width of the word is undefined in C++.
  words.systemStatusBits = 0x80000000u;
  words.errorStatusBits = 0x80000000u;
  sim->setFaults(words);
  EXPECT_TRUE(engine->GetSystemStatusBit(31));
  EXPECT_TRUE(engine->GetErrorStatusBit(31));
  EXPECT_FALSE(engine->GetSystemStatusBit(32));
  EXPECT_FALSE(engine->GetErrorStatusBit(32));
  FastStatusStruct record{};
  engine->GetFastStatus(record, true);
  // The clock has not been advanced since `MoveMotor`, so axis 2 is still moving in the refreshed
  // record.
  EXPECT_EQ(record.AxisStatus[2] & 1U, 1U);
  EXPECT_EQ(record.SystemStatus, engine->GetSystemStatus());
}

TEST_F(ControllerCommandTest, WithoutAConnectionCommandsAreRefusedUntilTheEngineReconnects) {
  start();
  EXPECT_TRUE(engine->GetConnectionOK());
  motion::SimFaults faults;
  faults.refuseConnections = true;
  sim->setFaults(faults);
  // The old connection is given up before the new one is made, so a failed reconnect leaves the
  // engine alive but without a connection.
  EXPECT_THROW(engine->ReInitialize(true), std::runtime_error);
  EXPECT_FALSE(engine->GetConnectionOK());
  std::string reply;
  bool isError = false;
  FastStatusStruct record{};
  // `KillAllMotors` is not among these because it works on the connection its caller passes in,
  // not on the engine's own.
  const Call calls[] = {
      [](TIpMotorControl& e) { e.StopAllMotors(); },
      [](TIpMotorControl& e) { e.PanicKill(true); },
      [](TIpMotorControl& e) { e.RelayDRIVECommand(true); },
      [](TIpMotorControl& e) { e.TCMDER(); },
      [&](TIpMotorControl& e) { e.PassThroughCommand("!NTADDR", reply, isError); },
      [&](TIpMotorControl& e) { e.GetFastStatus(record, false); },
      [](TIpMotorControl& e) { e.GetSystemStatusBit(0); },
      [](TIpMotorControl& e) { e.GetErrorStatus(); },
      [](TIpMotorControl& e) { e.ReInitMotor(0); },
  };
  for (const auto& call : calls) {
    EXPECT_EQ(raised([&] { call(*engine); }), "6K controller not connected");
  }
  sim->setFaults({});
  // No connection is left to reuse, so even without `resetConnection` this call has to make a new
  // one.
  engine->ReInitialize(false);
  EXPECT_TRUE(engine->GetConnectionOK());
  EXPECT_NO_THROW(engine->StopAllMotors());
}

}  // namespace
