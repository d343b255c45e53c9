/*
 * Checks how an address reply is parsed, how an axis mask is appended to a command and when a
 * cached status block is read again, using a scripted connection in place of a controller. A test
 * puts reply text in net->reads or a status block in net->block, calls the function, then looks at
 * its result, at net->written or at the cache record. The cache tests give successive blocks
 * different marks, so the mark that comes back tells which read filled the cache. Time moves when
 * a test advances its VirtualClock, which makes the ages exact.
 */
#include <gtest/gtest.h>

#include "LinkFunctions.h"
#include "motorlinktesting/ScriptedNet.h"
#include "kernel/VirtualClock.h"
#include "testing/MachineRootTest.h"

namespace {

class LinkFunctionsTest : public testing::MachineRootTest {
 protected:
  LinkProcess process;
  com::ComPtr<ScriptedNet> net = com::make<ScriptedNet>();
};

TEST_F(LinkFunctionsTest, TheControllerAddressKeepsTheLowByteOfEachNumber) {
  kernel::VirtualClock clock;
  // 266 is 256 + 10, so its low byte is 10 and the second reply gives the same address as the
  // first.
  const std::pair<const char*, const char*> cases[] = {
      {"NTADDR10,1,2,3", "10.1.2.3"},
      {"NTADDR266,1,2,3", "10.1.2.3"},
      {"NTADDR192,168,0,255", "192.168.0.255"},
  };
  for (const auto& [reply, address] : cases) {
    net->reads = {std::string("NTADDR\r\n*") + reply + "\r\n> "};
    EXPECT_EQ(QueryIpAddress(INetPtr(net)), address) << reply;
    EXPECT_EQ(net->written.back(), "NTADDR\n");
  }
}

TEST_F(LinkFunctionsTest, ARefusedOrUnreadableAddressIsAnErrorWithTheReply) {
  kernel::VirtualClock clock;
  // With the "? " prompt the reply text itself becomes the message. With "> " the reply must hold
  // four numbers, so three numbers or no reply line at all are reported as unreadable, with the
  // text in quotes.
  const std::pair<const char*, const char*> cases[] = {
      {"NTADDR\r\n*REFUSED\r\n? ", "REFUSED"},
      {"NTADDR\r\n*NTADDR10,1,2\r\n> ", "QueryIpAddress: unreadable reply \"NTADDR10,1,2\""},
      {"NTADDR\r\n> ", "QueryIpAddress: unreadable reply \"\""},
  };
  for (const auto& [answer, message] : cases) {
    net->reads = {answer};
    try {
      QueryIpAddress(INetPtr(net));
      ADD_FAILURE() << answer;
    } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), message); }
  }
}

TEST(AxisMask, PutsTheAxisCharacterAtTheAxisPosition) {
  struct Case {
    int axis;
    char atAxis, elsewhere;
    const char* expected;
  };
  // Axes count from 0 and the suffix has four places: axis 1 with '1' and '0' gives 0100, appended
  // to what the command already holds.
  const Case cases[] = {
      {0, '1', 'X', "!GO1XXX"}, {1, '1', 'X', "!GOX1XX"}, {3, '1', 'X', "!GOXXX1"}, {1, '1', '0', "!GO0100"}};
  for (const Case& c : cases) {
    std::string command = "!GO";
    AxisMaskSuffix(command, c.axis, c.atAxis, c.elsewhere);
    EXPECT_EQ(command, c.expected);
  }
}

class CachedStatusTest : public LinkFunctionsTest {
 protected:
  // A block whose system status word is `mark`.
  void setMark(std::uint32_t mark) {
    auto array = com::SafeArray::vector(VT_UI1, sizeof(FastStatusStruct));
    // Stores the mark low byte first at offsets 132 to 135; mark 5 becomes the bytes 5, 0, 0, 0.
    for (int b = 0; b < 4; ++b) array.put<BYTE>(132 + b, BYTE(mark >> (8 * b)));
    net->block = com::Variant::fromArray(array.Detach());
  }
  // Marks the block with `mark` at `tick` and returns the mark the cache gives.
  std::uint32_t readAt(kernel::VirtualClock& clock, std::uint64_t tick, std::uint32_t mark) {
    // The difference is unsigned, so tick must not lie before the clock's present time; an equal
    // tick moves it by 0.
    clock.advance(tick - clock.now());
    setMark(mark);
    return GetCachedFastStatus(cache, INetPtr(net)).SystemStatus;
  }

  FastStatusCache cache{.RefreshPeriod = 200};
};

TEST_F(CachedStatusTest, AReadComesOnlyWhenTheRecordIsOlderThanItsPeriod) {
  struct Case {
    const char* name;
    std::uint64_t start;
  };
  // The second start puts the refresh 100 ms before the 32-bit tick count wraps.
  for (const Case& c : {Case{"plain", 1000}, Case{"wrapping", 0xFFFFFF9Cull}}) {
    SCOPED_TRACE(c.name);
    kernel::VirtualClock clock(c.start);
    cache = FastStatusCache{.RefreshPeriod = 200};
    EXPECT_EQ(readAt(clock, c.start, 1), 1u);
    EXPECT_EQ(readAt(clock, c.start + 50, 2), 1u);
    // In the wrapping case this is tick 50, and 50 - 0xFFFFFF9C in 32 bits is 150, still within
    // the period. A signed or 64-bit comparison of the ticks would get this age wrong.
    EXPECT_EQ(readAt(clock, c.start + 150, 3), 1u);
    EXPECT_EQ(readAt(clock, c.start + 200, 4), 1u) << "an age equal to the period does not refresh";
    EXPECT_EQ(readAt(clock, c.start + 250, 5), 5u);
    EXPECT_EQ(cache.LastRefresh, static_cast<DWORD>(c.start + 250));
  }
}

TEST_F(CachedStatusTest, TheFirstReadWaitsUntilTheTickCountPassesThePeriod) {
  kernel::VirtualClock clock(0);
  // LastRefresh starts at 0, so tick 200 gives an age of 200, which does not exceed the period,
  // and the zeroed record comes back. Tick 201 is the first that reads.
  EXPECT_EQ(readAt(clock, 200, 1), 0u);
  EXPECT_EQ(readAt(clock, 201, 2), 2u);
}

TEST_F(CachedStatusTest, AFailedReadKeepsTheRecordAndItsTick) {
  kernel::VirtualClock clock(1000);
  EXPECT_EQ(readAt(clock, 1000, 1), 1u);
  clock.advance(300);
  // A plain number instead of a byte array makes the read throw. Because LastRefresh stays at
  // 1000, the record still counts as old, and the next call at the same tick 1300 reads again at
  // once.
  net->block = com::Variant(3L);
  EXPECT_THROW(GetCachedFastStatus(cache, INetPtr(net)), std::runtime_error);
  EXPECT_EQ(cache.LastRefresh, 1000u);
  EXPECT_EQ(cache.Status.SystemStatus, 1u);
  EXPECT_EQ(readAt(clock, 1300, 6), 6u);
}

}  // namespace
