// The link's named objects and its connection with a second and third process.
#include <gtest/gtest.h>

#include <fstream>

#include "motorlink/CompumotorUtil.h"
#include "motorlink/JoystickContention.h"
#include "motorlink/TnComm.h"
#include "kernel/Synch.h"
#include "motion/SimServer.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"
#include "testing/ScopedVariable.h"

namespace {

// The eight built-in start-up commands as the simulator logs them, without their line feeds.
const std::vector<std::string> kStartup = {"!K",         "!@AXSDEF0", "!@DRFEN1", "!DRES25000,25000,25000,36000",
                                           "!LH3,3,3,0", "!@DRIVE1",  "!SCALE0",  "!COMEXC1"};

class LinkPeer : public testing::PeerProcess {
 public:
  LinkPeer() : PeerProcess("MotorControlLinkPeer", {}) {}
};

class ControllerAcrossProcessesTest : public testing::MachineRootTest {
 protected:
  INetPtr connect() {
    INetPtr connection;
    HRESULT status = S_OK;
    bool reset = false;
    Get6KConnection(connection, status, reset, nullptr, nullptr, &messages);
    EXPECT_EQ(status, S_OK);
    return connection;
  }

  // Members are built in this order because each needs the one before: the server takes the
  // simulator, and the variable takes the server's port. They end in reverse, so the process drops
  // its connection while the server still runs.
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimServer server{sim, 0};
  testing::ScopedVariable port{"TARNEX_6K_PORT", std::to_string(server.port()).c_str()};
  LinkProcess process;
  std::vector<std::string> messages;
};

TEST_F(ControllerAcrossProcessesTest, TheFirstProcessSendsTheStartUpCommandsTheSecondNone) {
  ASSERT_TRUE(connect());
  LinkPeer second;
  EXPECT_EQ(second.ask("connect"), "status 0 bound");
  EXPECT_EQ(second.ask("exchanges 1"), "DRES25000,25000,25000,36000");
  // The log holds one list for each connection. The peer's list has only its own query, which
  // shows that it sent no start-up commands.
  EXPECT_EQ(sim->logs(), (std::vector<std::vector<std::string>>{kStartup, {"!@DRES"}}));
  EXPECT_EQ(messages, std::vector<std::string>{});
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kControllerKey);
  ASSERT_TRUE(key);
  // Connecting with nothing configured leaves these values present in the registry as empty texts.
  for (const char* name : {"IpAddress", "HardwareAddress", "PathToInitStrings"})
    EXPECT_EQ(key->readString(name), std::optional<std::string>("")) << name;
}

TEST_F(ControllerAcrossProcessesTest, AStarterWhoseFirstAttemptFailedSendsThemAtItsFirstSuccess) {
  LinkPeer starter;
  EXPECT_EQ(starter.ask("fail-creations 1"), "ok");
  // The status is 0x80040154 written as a signed decimal number.
  EXPECT_EQ(starter.ask("connect"), "status -2147221164 empty|Failure creating instance of Com6srv: 0x80040154");
  EXPECT_EQ(starter.ask("connect"), "status 0 bound");
  std::string reply;
  // This process connects after the starter's success, so its log holds only this query; the
  // failed first attempt did not hand the start-up role on.
  Send6KCommand(connect(), "Test", "!@DRES", reply);
  EXPECT_EQ(sim->logs(), (std::vector<std::vector<std::string>>{kStartup, {"!@DRES"}}));
}

TEST_F(ControllerAcrossProcessesTest, TheStartUpFileGoesOutWithoutItsComments) {
  auto file = machineRootPath() / "init6k.txt";
  // Four kinds of line: a plain command, a whole-line comment that vanishes, a command whose
  // trailing comment and spaces are cut, and a blank line that still goes out as an empty command.
  std::ofstream(file) << "!1V1\n;a comment line\n!2V2   ; the speed of Y\n\t \n";
  registry::Key::create(HKEY_LOCAL_MACHINE, kControllerKey).writeString("PathToInitStrings", file.string());
  connect();
  EXPECT_EQ(sim->logs(), (std::vector<std::vector<std::string>>{{"!1V1", "!2V2", ""}}));
}

// A path that leads nowhere falls back to kStartup instead of failing the attempt.
TEST_F(ControllerAcrossProcessesTest, AMissingStartUpFileSendsTheBuiltInCommands) {
  registry::Key::create(HKEY_LOCAL_MACHINE, kControllerKey)
      .writeString("PathToInitStrings", (machineRootPath() / "missing.txt").string());
  connect();
  EXPECT_EQ(sim->logs(), (std::vector<std::vector<std::string>>{kStartup}));
}

TEST_F(ControllerAcrossProcessesTest, RefusedStartUpCommandsAreListedAndTheAttemptSucceeds) {
  motion::SimFaults faults;
  faults.refusal = motion::SimFaults::Refusal::TextAndPrompt;
  sim->setFaults(faults);
  ASSERT_TRUE(connect());
  // One message for each command in kStartup: a refusal neither ends the sequence nor changes the
  // S_OK that connect() checks.
  ASSERT_EQ(messages.size(), 8u);
  EXPECT_EQ(messages[0], "Com6srv error with init string(!K): REFUSED");
  EXPECT_EQ(messages[7], "Com6srv error with init string(!COMEXC1): REFUSED");
}

TEST_F(ControllerAcrossProcessesTest, TheCommandLockKeepsEveryLineOutOfOtherExchanges) {
  motion::SimFaults faults;
  // The delay stretches each exchange, so that two processes working at once would overlap if
  // nothing held them apart.
  faults.replyDelay = 20;
  sim->setFaults(faults);
  connect();  // the start-up commands go out first
  {
    // The inner block ends these peers before the second pair starts, and both answers are awaited
    // before the count is read.
    LinkPeer first, second;
    first.send("exchanges 15");
    second.send("exchanges 15");
    EXPECT_EQ(first.answer(), "DRES25000,25000,25000,36000");
    EXPECT_EQ(second.answer(), "DRES25000,25000,25000,36000");
  }
  EXPECT_EQ(sim->interleavedLines(), 0);
  LinkPeer first, second;
  // The counter-check: the raw runs must interleave, which shows that the simulator notices mixing
  // and that the zero above means something.
  first.send("raw 15");
  second.send("raw 15");
  first.answer();
  second.answer();
  EXPECT_GT(sim->interleavedLines(), 0);
}

TEST(ContentionAcrossProcessesTest, PositionMovesBlockTheJoystickInEveryProcess) {
  testing::TempMachineRoot root;
  LinkPeer peer;
  // The peer answers 0 when the joystick may drive, 1 when position mode blocks it and 2 when it
  // is disabled.
  EXPECT_EQ(peer.ask("joystick-state"), "0");
  {
    TPositionModeContention position;
    EXPECT_FALSE(position.IsPositionModeActive());
    // Asking is enough to claim: position mode was inactive on the line before and is active on
    // the line after.
    EXPECT_TRUE(position.MayMove());
    EXPECT_TRUE(position.IsPositionModeActive());
    EXPECT_EQ(peer.ask("joystick-state"), "1");
    // Claiming again changes nothing and gives 0; the first release gives -1, and a second one,
    // with no claim left, gives 0.
    EXPECT_EQ(position.SetPositionModeActive(true), 0);
    EXPECT_EQ(position.SetPositionModeActive(false), -1);
    EXPECT_EQ(position.SetPositionModeActive(false), 0);
    EXPECT_EQ(peer.ask("joystick-state"), "0");
    // Now the roles are swapped: the peer claims and releases, and the joystick object in this
    // process has to follow.
    EXPECT_EQ(peer.ask("claim"), "1");
    TJoystickMotorContention joystick;
    EXPECT_FALSE(joystick.MayMove());
    EXPECT_EQ(joystick.JoystickState(), JoystickBlocked);
    EXPECT_EQ(peer.ask("release"), "-1");
    EXPECT_EQ(joystick.JoystickState(), JoystickMayDrive);
    EXPECT_EQ(peer.ask("disable"), "ok");
    EXPECT_EQ(joystick.JoystickState(), JoystickDisabled);
    // Being disabled outranks being blocked, so a new claim does not change the reported state.
    position.MayMove();
    EXPECT_EQ(joystick.JoystickState(), JoystickDisabled);
    position.SetPositionModeActive(false);
  }
  // A process started after this one's objects are gone still finds the joystick disabled, until
  // it enables it again.
  LinkPeer later;
  EXPECT_EQ(later.ask("joystick-state"), "2");
  EXPECT_EQ(later.ask("enable"), "ok");
  EXPECT_EQ(later.ask("joystick-state"), "0");
}

class ButtonChannelTest : public testing::MachineRootTest {
 protected:
  static TBtnMsg record(std::int32_t button, std::uint8_t down) { return {button, down, {}, 0}; }
  // Gives the read's result followed by the button number on success, or by the error code
  // otherwise; "0 0" means that no message was waiting.
  std::string readOne() {
    TBtnMsg message{};
    int error = 0;
    int got = reader->read(message, error);
    return std::to_string(got) + " " + (got == 1 ? std::to_string(message.button) : std::to_string(error));
  }
  // Optional, so that a test decides when the mailslot has a reader and when it goes away.
  std::optional<TMailslotReader<TBtnMsg>> reader;
};

TEST_F(ButtonChannelTest, WithoutAReaderWritersFailQuietlyOrWithTheirText) {
  LinkPeer writer;
  EXPECT_EQ(writer.ask("write-button 1 1"), "-1");
  try {
    // With 1 as its second argument the broadcaster throws when there is no reader; the peer's
    // writer above only answers -1.
    TMailslotBroadcaster<TBtnMsg, 1> loud(kButtonMailslot);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "TMailslotBroadcaster constructor failure in CreateFile(MtrBtnJyPress): The system cannot find the "
                 "file specified.");
  }
}

TEST_F(ButtonChannelTest, OneReaderGetsTheRecordsOfEveryWriterInOrder) {
  reader.emplace(kButtonMailslot);
  EXPECT_EQ(readOne(), "0 0");
  LinkPeer first, second;
  // A mailslot has one reader at a time, so the peer is refused while this process holds it. Once
  // the reader is reset at the end, the same request succeeds.
  EXPECT_EQ(first.ask("read-button"),
            "error TMailslotReader constructor failure in CreateFile(MtrBtnJyPress): Cannot create a file when that "
            "file already exists.");
  EXPECT_EQ(first.ask("write-button 1 1"), "0");
  EXPECT_EQ(second.ask("write-button 2 1"), "0");
  // Five bytes do not make a TBtnMsg. Reading them gives error 13, and the record written after
  // them still arrives whole.
  EXPECT_EQ(first.ask("write-bytes 5"), "written");
  EXPECT_EQ(first.ask("write-button 3 0"), "0");
  EXPECT_EQ(readOne(), "1 1");
  EXPECT_EQ(readOne(), "1 2");
  EXPECT_EQ(readOne(), "-1 13") << "a message of another size is dropped";
  EXPECT_EQ(readOne(), "1 3");
  EXPECT_EQ(readOne(), "0 0");
  reader.reset();
  EXPECT_EQ(first.ask("read-button"), "0 0 0");
}

TEST_F(ButtonChannelTest, APulseWakesAWaiterInAnotherProcess) {
  EventOwner button(kButtonEvent, true, false);
  LinkPeer waiter;
  waiter.send("wait-button 10000");
  EXPECT_EQ(waiter.answer(), "waiting");
  // A pulse wakes only threads that are already waiting. The peer answers "waiting" before it
  // waits, so this pause gives it time to get there.
  Sleep(200);
  button.Pulse();
  EXPECT_EQ(waiter.answer(), "woken");
  // The event is manual-reset, yet the pulse leaves it unsignalled, so a later waiter would not be
  // let through.
  EXPECT_FALSE(button.IsSignalled());
}

}  // namespace
