/*
 * Tests the Net COM object from its caller's side, against a simulator attached in the process or
 * served over loopback TCP. Small helpers make each call, check its HRESULT and return the status
 * or data, because the object reports controller trouble in the status while the call itself still
 * gives S_OK. The fixtures build the simulator first, then the object, then the attachment or
 * server that joins them. In-process tests move a virtual clock by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "com/Dispatch.h"
#include "com/Module.h"
#include "interfaces/Com6srv.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"
#include "motion/Net.h"
#include "motion/SimServer.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "testing/ScopedVariable.h"

namespace motion {
namespace {

com::ComPtr<INet> createNet() {
  com::ComPtr<INet> net;
  EXPECT_EQ(CoCreateInstance(CLSID_Net, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, INet::iid, net.outVoid()),
            S_OK);
  return net;
}

SHORT connect(INet* net, std::string_view address) {
  // Starts at a value other than success, so that a call which leaves it untouched is not taken
  // for kNetOk.
  SHORT status = 1;
  EXPECT_EQ(net->Connect(com::Bstr(address), &status), S_OK);
  return status;
}

SHORT write(INet* net, std::string_view text) {
  SHORT status = 1;
  EXPECT_EQ(net->Write(com::Bstr(text), &status), S_OK);
  return status;
}

std::string read(INet* net) {
  com::Bstr text;
  EXPECT_EQ(net->Read(text.out()), S_OK);
  return text.str();
}

// Reads until the prompt arrives (at most `reads` reads).
std::string readAnswer(INet* net, int reads = 50) {
  std::string text;
  // One read may return only part of an answer, so the pieces are joined until either prompt ends
  // the text. The bound on reads keeps a missing prompt from looping forever.
  for (int i = 0; i < reads && !text.ends_with("> ") && !text.ends_with("? "); ++i) text += read(net);
  return text;
}

com::Variant fastStatus(INet* net) {
  com::Variant block;
  EXPECT_EQ(net->get_FastStatus(&block), S_OK);
  return block;
}

// The bytes of a fast-status block.
std::vector<BYTE> bytesOf(com::Variant block) {
  // Detach passes the array to SafeArray, which then owns it. The variant is a by-value parameter,
  // so the caller's own object is not the one emptied.
  com::SafeArray array(block.Detach().parray);
  std::vector<BYTE> bytes;
  for (LONG i = 0; i < array.count(); ++i) bytes.push_back(array.at<BYTE>(i));
  return bytes;
}

bool disconnected(INet* net) {
  VARIANT_BOOL down = VARIANT_FALSE;
  EXPECT_EQ(net->IsDisconnected(&down), S_OK);
  return down != VARIANT_FALSE;
}

class NetTest : public testing::MachineRootTest {
 protected:
  std::shared_ptr<Sim6K4> sim = std::make_shared<Sim6K4>();
  com::ComPtr<INet> net = createNet();
};

class InProcessNetTest : public NetTest {
 protected:
  kernel::VirtualClock clock;
  // Base members are built first, so sim already exists here. Members go in reverse order, which
  // removes the attachment before the clock.
  SimAttachment attachment{"10.0.0.7", sim};
};

TEST_F(InProcessNetTest, ConnectsToTheAttachedSimulatorAndExchangesText) {
  EXPECT_TRUE(disconnected(net.get()));
  // A write before the first Connect is refused with its own status, different from the one after
  // a lost connection.
  EXPECT_EQ(write(net.get(), "!K\n"), kNotConnected);
  EXPECT_EQ(connect(net.get(), "10.0.0.7"), kNetOk);
  EXPECT_FALSE(disconnected(net.get()));
  EXPECT_EQ(write(net.get(), "!@DRES\n"), kNetOk);
  EXPECT_EQ(read(net.get()), "!@DRES\r\n*DRES25000,25000,25000,25000\r\n> ");
  // The first read took echo, reply and prompt together, so nothing is left.
  EXPECT_EQ(read(net.get()), "");
  EXPECT_EQ(write(net.get(), "!K\n"), kNetOk);
  // Flush discards the waiting answer to !K, which the empty read below proves.
  EXPECT_EQ(net->Flush(), S_OK);
  EXPECT_EQ(read(net.get()), "");
}

TEST_F(InProcessNetTest, BadAddressesAndRefusedConnectionsGiveTheirStatus) {
  // Three parts, a part above 255, trailing text, nothing at all, letters, and an empty part.
  for (const char* address : {"10.0.0", "10.0.0.256", "10.0.0.7x", "", "a.b.c.d", "10..0.7"})
    EXPECT_EQ(connect(net.get(), address), kInvalidParameter) << address;
  SimFaults faults;
  faults.refuseConnections = true;
  sim->setFaults(faults);
  EXPECT_EQ(connect(net.get(), "10.0.0.7"), kCommandSocketFailed);
  EXPECT_TRUE(disconnected(net.get()));
}

TEST_F(InProcessNetTest, ADroppedConnectionIsDownAndRefusesWrites) {
  connect(net.get(), "10.0.0.7");
  sim->dropConnections();
  EXPECT_TRUE(disconnected(net.get()));
  // After a drop the status is kConnectionShutDown, not the kNotConnected of an object that never
  // connected.
  EXPECT_EQ(write(net.get(), "!K\n"), kConnectionShutDown);
  SHORT status = 0;
  EXPECT_EQ(net->RequestFastStatus(&status), S_OK);
  EXPECT_EQ(status, kConnectionShutDown);
}

TEST_F(InProcessNetTest, FastStatusIsAByteArrayRefetchedWhenOlderThanThePeriodWhileUpdatesAreOn) {
  connect(net.get(), "10.0.0.7");
  // This first block is fetched before the clock moves and with the axis at rest; the ages below
  // count from here.
  com::Variant block = fastStatus(net.get());
  ASSERT_EQ(block.vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(block.vt, 8209);
  EXPECT_EQ(bytesOf(block).size(), 280u);

  // Reads only the lowest byte of the speed, which is enough because 0.01 rev/s at 25000 steps a
  // revolution is 250 steps a second.
  auto speedOf = [&](com::Variant v) { return bytesOf(v)[speedOffset(0)]; };
  write(net.get(), "!1MC1:!1V0.01:!1A100:!1D1:!1GO\n");
  clock.advance(100);
  EXPECT_EQ(speedOf(fastStatus(net.get())), 0) << "the block kept while updates are off";
  // With a period of 200 the block, now 100 ms old, is still fresh enough, so switching updates on
  // does not refetch it.
  EXPECT_EQ(net->put_StatusPeriod(200), S_OK);
  EXPECT_EQ(net->put_StatusUpdates(VARIANT_TRUE), S_OK);
  EXPECT_EQ(speedOf(fastStatus(net.get())), 0) << "a block 100 ms old is kept";
  // The block is now exactly 200 ms old; an age equal to the period is enough for a new fetch.
  clock.advance(100);
  EXPECT_EQ(speedOf(fastStatus(net.get())), 250);
  SHORT status = 1;
  EXPECT_EQ(net->RequestFastStatus(&status), S_OK);
  EXPECT_EQ(status, kNetOk);
}

TEST_F(InProcessNetTest, ReadWaitsAShortWhileOnTheKernelClockForADelayedAnswer) {
  SimFaults faults;
  faults.replyDelay = 30;
  sim->setFaults(faults);
  connect(net.get(), "10.0.0.7");
  write(net.get(), "!K\n");
  // Lives on this stack while the thread writes to it, so the test must wait for the thread before
  // it reads the fields or returns.
  struct Reader {
    INet* net;
    std::string text;
    DWORD at = 0;
  } reader{net.get(), {}};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* r = static_cast<Reader*>(p);
        r->text = read(r->net);
        r->at = GetTickCount();
        return 0;
      },
      &reader, 0, nullptr);
  // Goes past the 30 ms at which the answer falls due. The reader must still see tick 30, which
  // shows that it woke at the due time and not at the end of the advance.
  clock.advance(100);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(reader.text, "!K\r\n> ");
  EXPECT_EQ(reader.at, 30u);
}

TEST_F(InProcessNetTest, MembersAnswerLateBoundCallsByTheirDispatchIdentifiers) {
  com::ComPtr<IDispatch> dispatch;
  ASSERT_EQ(net->QueryInterface(IDispatch::iid, dispatch.outVoid()), S_OK);
  // Clients may call by these numbers without asking for the names, so changing one would break
  // them.
  const std::pair<const char*, DISPID> members[] = {
      {"StatusUpdates", 3}, {"StatusPeriod", 12},   {"FastStatus", 17},
      {"Read", 25},         {"Write", 26},          {"Connect", 27},
      {"Flush", 30},        {"IsDisconnected", 32}, {"RequestFastStatus", 35}};
  for (auto [name, id] : members) {
    OLECHAR* names[] = {const_cast<char*>(name)};
    DISPID found = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &found), S_OK);
    EXPECT_EQ(found, id) << name;
  }
  EXPECT_EQ(com::callMethod(dispatch.get(), "Connect", {com::Variant("10.0.0.7")}).toLong(), 0);
  EXPECT_EQ(com::callMethod(dispatch.get(), "Write", {com::Variant("!4DRES\n")}).toLong(), 0);
  EXPECT_EQ(com::callMethod(dispatch.get(), "Read").toString(), "!4DRES\r\n*4DRES25000\r\n> ");
}

TEST_F(InProcessNetTest, ScriptsCreateTheRegisteredClassByItsProgId) {
  // Uses the address of a function in the server library to find the library file to register.
  ASSERT_EQ(com::registerServerLibrary(com::libraryPathOf(reinterpret_cast<const void*>(&setNetCreator))), S_OK);
  auto key = registry::Key::open(HKEY_CLASSES_ROOT, "Com6srv.Net\\CLSID");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->readString(""), std::optional<std::string>("{C612C2E2-8EB8-11D1-9789-00A0244E9FB8}"));
  auto script = com::createObject<IDispatch>("Com6srv.Net");
  EXPECT_EQ(com::callMethod(script.get(), "Connect", {com::Variant("10.0.0.7")}).toLong(), 0);
  EXPECT_FALSE(com::callMethod(script.get(), "IsDisconnected").toBool());
}

TEST_F(NetTest, ClassCreationFailsWithTheResultSet) {
  // The creator stays in force until it is replaced, so the test puts nullptr back and checks that
  // creation works again.
  setNetCreator([](REFIID, void**) { return REGDB_E_CLASSNOTREG; });
  com::ComPtr<INet> failed;
  EXPECT_EQ(
      CoCreateInstance(CLSID_Net, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, INet::iid, failed.outVoid()),
      REGDB_E_CLASSNOTREG);
  setNetCreator(nullptr);
  EXPECT_TRUE(createNet());
}

class TcpNetTest : public NetTest {
 protected:
  // Port 0 lets the system choose a free one. The server must be declared before the variable,
  // whose value is the port it got.
  SimServer server{sim, 0};
  testing::ScopedVariable port{"TARNEX_6K_PORT", std::to_string(server.port()).c_str()};
};

TEST_F(TcpNetTest, ExchangesTextAndStatusBlocksOverTwoConnections) {
  ASSERT_EQ(connect(net.get(), "127.0.0.1"), kNetOk);
  EXPECT_EQ(write(net.get(), "!4DRES\n"), kNetOk);
  // Over TCP the answer may arrive in pieces, hence readAnswer instead of a single read.
  EXPECT_EQ(readAnswer(net.get()), "!4DRES\r\n*4DRES25000\r\n> ");
  SHORT status = 1;
  EXPECT_EQ(net->RequestFastStatus(&status), S_OK);
  EXPECT_EQ(status, kNetOk);
  EXPECT_EQ(bytesOf(fastStatus(net.get())).size(), 280u);
}

TEST_F(TcpNetTest, AShortBlockArrivesShortAndTheNextWholeOneWhole) {
  connect(net.get(), "127.0.0.1");
  SimFaults faults;
  faults.shortBlock = 100;
  sim->setFaults(faults);
  SHORT status = 1;
  net->RequestFastStatus(&status);
  // The server sends 100 bytes and no more, so the channel waits out its status limit and returns
  // what it has.
  EXPECT_EQ(bytesOf(fastStatus(net.get())).size(), 100u);
  sim->setFaults({});
  // The short block must not shift the next one: the new fetch starts clean and gives all 280
  // bytes.
  net->RequestFastStatus(&status);
  EXPECT_EQ(bytesOf(fastStatus(net.get())).size(), 280u);
}

TEST_F(TcpNetTest, ANetWithNoControllerListeningFailsOnItsCommandSocket) {
  // Overrides the fixture's port with one where no controller is expected to listen, so the first
  // of the two connections fails.
  testing::ScopedVariable closed{"TARNEX_6K_PORT", "1"};
  EXPECT_EQ(connect(net.get(), "127.0.0.1"), kCommandSocketFailed);
}

TEST_F(TcpNetTest, ADroppedConnectionIsNoticedAsDown) {
  connect(net.get(), "127.0.0.1");
  write(net.get(), "!K\n");
  EXPECT_EQ(readAnswer(net.get()), "!K\r\n> ");
  server.dropConnections();
  // The channel learns of the close only from a failed receive, so some reads have to come before
  // IsDisconnected can tell.
  EXPECT_EQ(readAnswer(net.get(), 3), "");
  EXPECT_TRUE(disconnected(net.get()));
}

TEST_F(TcpNetTest, AClientGoneMidLineLeavesTheOthersServed) {
  auto other = createNet();
  connect(other.get(), "127.0.0.1");
  write(other.get(), "!1V2.5:!1A");
  // Releases the object with its line unfinished; the server has to end that connection without
  // disturbing the next client.
  other = nullptr;
  connect(net.get(), "127.0.0.1");
  write(net.get(), "!K\n");
  EXPECT_EQ(readAnswer(net.get()), "!K\r\n> ");
}

}  // namespace
}  // namespace motion
