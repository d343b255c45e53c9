// The process's connection with a scripted communication server.
#include <gtest/gtest.h>

#include <filesystem>

#include "motorlink/CompumotorUtil.h"
#include "motorlinktesting/OnClock.h"
#include "motorlinktesting/ScriptedNet.h"
#include "motion/Net.h"
#include "net/FakeIpHelper.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

class ConnectionTest : public testing::MachineRootTest {
 protected:
  ConnectionTest() {
    // Every read beyond the script gives the ready prompt, so each exchange succeeds at its first
    // read unless a test changes this.
    net->floodRead = "\r\n> ";
    motion::setNetCreator([this](REFIID riid, void** ppv) {
      // Counts failed creations too. A success hands out the same scripted object each time.
      ++creations;
      return FAILED(creationResult) ? creationResult : net->QueryInterface(riid, ppv);
    });
  }
  // The creator captures this fixture, so it must be taken out before the fixture is gone.
  ~ConnectionTest() override { motion::setNetCreator(nullptr); }

  INetPtr connect(bool reset = false) {
    INetPtr connection;
    Get6KConnection(connection, status, reset, nullptr, nullptr, &messages);
    return connection;
  }
  static void setting(const char* name, const std::string& value) {
    registry::Key::create(HKEY_LOCAL_MACHINE, kControllerKey).writeString(name, value);
  }

  LinkProcess process;
  com::ComPtr<ScriptedNet> net = com::make<ScriptedNet>();
  HRESULT creationResult = S_OK;
  int creations = 0;
  // Starts at a value that is not S_OK, so a later check for S_OK shows that the call has set it.
  HRESULT status = 1;
  std::vector<std::string> messages;
};

TEST_F(ConnectionTest, TheStarterConnectsSendsTheBuiltInsThenSetsTheStatusProperties) {
  ASSERT_TRUE(connect());
  EXPECT_EQ(status, S_OK);
  EXPECT_EQ(net->written,
            (std::vector<std::string>{"!K\n", "!@AXSDEF0\n", "!@DRFEN1\n", "!DRES25000,25000,25000,36000\n",
                                      "!LH3,3,3,0\n", "!@DRIVE1\n", "!SCALE0\n", "!COMEXC1\n"}));
  std::vector<std::string> calls = net->calls;
  // Every exchange adds a flush; without them the list shows the connect first and the status
  // properties last, with updates switched off while the period is set.
  std::erase(calls, "Flush");
  EXPECT_EQ(calls, (std::vector<std::string>{"Connect 127.0.0.1", "StatusUpdates FALSE", "StatusPeriod 200",
                                             "StatusUpdates TRUE"}));
  EXPECT_EQ(connect(), INetPtr(net)) << "the shared connection, no second attempt";
  EXPECT_EQ(creations, 1);
}

TEST_F(ConnectionTest, TheAddressComesFromTheCallerThenTheRegistryThenTheDefault) {
  // The registry value serves the first connect, which passes no address. The second passes one
  // together with a reset, and it takes precedence over the registry.
  setting("IpAddress", "10.0.0.5");
  connect();
  std::string address = "10.0.0.6";
  INetPtr connection;
  bool reset = true;
  Get6KConnection(connection, status, reset, &address);
  // The request is cleared once carried out, so a caller that reuses its variable does not reset
  // again.
  EXPECT_FALSE(reset);
  EXPECT_EQ(net->calls[0], "Connect 10.0.0.5");
  EXPECT_NE(std::find(net->calls.begin(), net->calls.end(), "Connect 10.0.0.6"), net->calls.end());
}

TEST_F(ConnectionTest, FiveFailedCreationsGiveFourMessagesThenTheLimit) {
  creationResult = REGDB_E_CLASSNOTREG;
  // Four calls reach the creator and fail. The fifth stops at the limit without trying, so there
  // are five messages but four creations.
  for (int call = 0; call < 5; ++call) EXPECT_FALSE(connect());
  EXPECT_EQ(status, E_FAIL);
  EXPECT_EQ(creations, 4);
  std::vector<std::string> expected(4, "Failure creating instance of Com6srv: 0x80040154");
  expected.push_back("Limit of connection attempts exceeds.");
  EXPECT_EQ(messages, expected);
}

// What the creation reports, the class that is not registered, follows the result; a failure
// that reports nothing leaves no earlier report in the message.
TEST_F(ConnectionTest, AFailedCreationsMessageCarriesWhatTheCreationReported) {
  const std::string missing = "Class not registered: " + com::toString(CLSID_Net);
  motion::setNetCreator([&](REFIID, void**) { return com::reportError(REGDB_E_CLASSNOTREG, missing, GUID_NULL, {}); });
  EXPECT_FALSE(connect());
  motion::setNetCreator([](REFIID, void**) { return REGDB_E_CLASSNOTREG; });
  // Leaves a report behind on purpose: the second creator reports nothing of its own, and this
  // text must not turn up in its message.
  com::reportError(E_FAIL, "an earlier failure", GUID_NULL, {});
  EXPECT_FALSE(connect());
  EXPECT_EQ(messages, (std::vector<std::string>{"Failure creating instance of Com6srv: 0x80040154 (" + missing + ")",
                                                "Failure creating instance of Com6srv: 0x80040154"}));
}

TEST_F(ConnectionTest, AFailedConnectEmptiesTheSlotSoTheNextCallTriesAgain) {
  // Com6srvErrorText turns -3 into "Connection attempt failed", the text expected in the message.
  net->connectStatus = -3;
  EXPECT_FALSE(connect());
  EXPECT_EQ(status, E_FAIL);
  EXPECT_EQ(messages, std::vector<std::string>{"Com6srv connection failure: Connection attempt failed"});
  net->connectStatus = 0;
  EXPECT_TRUE(connect());
  EXPECT_EQ(status, S_OK);
  // The failed object was given up, so the second call had to create again.
  EXPECT_EQ(creations, 2);
  EXPECT_EQ(net->written.size(), 8u) << "the starter's first successful attempt sends the start-up commands";
}

TEST_F(ConnectionTest, AStartUpCommandThatTimesOutLeavesTheConnectedObjectAndSkipsTheProperties) {
  net->floodRead.clear();
  // A single prompt lets the first start-up command through. The second, !@AXSDEF0, gets only
  // empty reads until Send6KCommand gives up; the virtual clock passes its pauses at once.
  net->reads = {"\r\n> "};
  kernel::VirtualClock clock;
  ClockRun run = runOnClock(
      clock, [&] { connect(); }, 200);
  EXPECT_EQ(errorText(run), "Connecting to Com6srv cmd(!@AXSDEF0\n) err 0 (Communications timeout)");
  // The connect itself had worked, so the object stays in place and no failed attempt is counted,
  // although the exception skipped the status properties.
  EXPECT_EQ(process.connection, INetPtr(net));
  EXPECT_EQ(std::count(net->calls.begin(), net->calls.end(), "StatusPeriod 200"), 0);
  EXPECT_EQ(process.failedAttempts, 0);
}

TEST_F(ConnectionTest, AStartUpMarkerThatCannotBeMadeFailsWithTheSystemText) {
  // A runtime folder that others may read is refused for named objects.
  std::filesystem::path run = machineRootPath() / "run";
  std::filesystem::permissions(run, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  try {
    connect();
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Get6KConnection error creating mutex: Access is denied.");
  }
  std::filesystem::permissions(run, std::filesystem::perms::group_read, std::filesystem::perm_options::remove);
  // The marker is made before the object, so its failure reaches no creation; with the permission
  // put back the next call succeeds.
  EXPECT_EQ(creations, 0);
  EXPECT_TRUE(connect());
}

TEST_F(ConnectionTest, TheHardwareAddressIsPinnedBeforeTheObjectIsMade) {
  net::FakeIpHelper fake;
  // Declared after the fake it refers to, so it is removed first.
  net::ScopedIpHelper installed(fake);
  setting("HardwareAddress", "00-90-55-0A-1B-FF");
  setting("IpAddress", "192.0.2.10");
  fake.interfaceIndex = 4;
  connect();
  ASSERT_EQ(fake.rows.size(), 1u);
  EXPECT_EQ(fake.rows[0].dwIndex, 4u);
  EXPECT_EQ(fake.rows[0].dwType, MIB_IPNET_TYPE_STATIC);

  // The first address has only three numbers and fails in ParseIpAddress. The second differs from
  // the pinned one, so no present row matches and the refused creation is reached.
  const std::pair<std::string, std::string> failures[] = {
      {"192.0.2", "Invalid ip address"},
      {"192.0.2.11", "Error creating arp table entry: Access is denied."},
  };
  fake.createResult = ERROR_ACCESS_DENIED;
  for (const auto& [address, error] : failures) {
    setting("IpAddress", address);
    try {
      connect(true);
      ADD_FAILURE() << address;
    } catch (const std::runtime_error& e) { EXPECT_EQ(e.what(), error); }
  }
  // Still the one object from the first connect: both failures came before a creation, and neither
  // counts towards the limit of attempts.
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(process.failedAttempts, 0);

  fake.bestInterfaceResult = ERROR_NETWORK_UNREACHABLE;
  EXPECT_TRUE(connect(true)) << "no interface reaches it: no entry, and the attempt goes on";
}

}  // namespace
