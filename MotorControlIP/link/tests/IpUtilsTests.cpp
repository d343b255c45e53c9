/*
 * Checks the parsing of IP and hardware addresses and the making of static ARP entries. The
 * parsers are called directly, and their failures are compared as exception texts. The ARP tests
 * run against a fake IP helper that stands in for the system table: a test fills its rows or sets
 * its result codes, calls add(), and inspects the rows and the number of table reads afterwards.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/ErrorText.h"

#include <cstring>

#include "motorlink/IpUtils.h"
#include "net/FakeIpHelper.h"

namespace {

// Gives an empty string if nothing was thrown, so a comparison with a message also fails when the
// expected exception is missing.
std::string errorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) { return e.what(); }
  return "";
}

IPAddr address(BYTE a, BYTE b, BYTE c, BYTE d) {
  BYTE bytes[] = {a, b, c, d};
  IPAddr ip;
  // Copying the bytes keeps a first in memory whatever the byte order of the host, which is the
  // layout an IPAddr has.
  std::memcpy(&ip, bytes, 4);
  return ip;
}

TEST(IpUtilsTest, ParsesDottedQuadsIntoBytesInOrder) {
  EXPECT_EQ(ParseIpAddress("10.1.2.3"), address(10, 1, 2, 3));
  // A number above 255 is not refused; its low byte is kept, 266 - 256 = 10.
  EXPECT_EQ(ParseIpAddress("266.1.2.3"), address(10, 1, 2, 3));
  for (const char* bad : {"10.1.2", "", "a.b.c.d", "10-1-2-3"})
    EXPECT_EQ(errorOf([&] { ParseIpAddress(bad); }), "Invalid ip address") << bad;
}

// The result counts the separators, not the pieces: "-a--b-" has four separators and two pieces. A
// text without a separator yields no piece at all, not even itself.
TEST(IpUtilsTest, SplitsAtSeparatorsDroppingEmptyPieces) {
  struct Case {
    const char* text;
    int found;
    std::vector<std::string> parts;
  } cases[] = {
      {"00-11-22", 2, {"00", "11", "22"}},
      {"no separator", 0, {}},
      {"-a--b-", 4, {"a", "b"}},
      {"a-", 1, {"a"}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts;
    EXPECT_EQ(SplitText(c.text, "-", parts), c.found) << c.text;
    EXPECT_EQ(parts, c.parts) << c.text;
  }
}

TEST(IpUtilsTest, ParsesHardwareAddressesOfAtMostEightBytes) {
  struct Case {
    const char* text;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"00-90-55-0A-1b-FF", {0x00, 0x90, 0x55, 0x0A, 0x1B, 0xFF}},
      {"00:90:55:0A:1B:FF", {}},
      {"12-zz-34", {0x12, 0x34}},
      {"1ff-2", {0xFF, 0x02}},
      {"1-2-3-4-5-6-7-8", {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes;
    ParseHardwareAddress(c.text, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  std::vector<BYTE> bytes;
  // Nine pieces exceed the limit of eight bytes, the one case here that throws.
  EXPECT_EQ(errorOf([&] { ParseHardwareAddress("1-2-3-4-5-6-7-8-9", bytes); }), "Invalid hardware address");
}

class StaticArpTest : public testing::Test {
 protected:
  // The hardware address is the one that add() passes and 6 is its length, so a row differs from
  // the wanted entry only by its arguments.
  static MIB_IPNETROW row(DWORD index, IPAddr ip, DWORD type) {
    return {index, 6, {0x00, 0x90, 0x55, 0x0A, 0x1B, 0xFF}, ip, type};
  }
  bool add() { return AddStaticArpEntry(7, "192.0.2.10", "00-90-55-0A-1B-FF"); }

  net::FakeIpHelper fake;
  // Declared after fake, so it is removed before the fake it refers to is destroyed.
  net::ScopedIpHelper installed{fake};
};

// The type is not compared: a dynamic row with the right interface, IP address and hardware
// address suffices and no second row is made. A different interface or address length breaks the
// match.
TEST_F(StaticArpTest, AMatchingRowOfAnyTypeIsKept) {
  fake.rows = {row(7, address(192, 0, 2, 10), MIB_IPNET_TYPE_DYNAMIC)};
  EXPECT_TRUE(add());
  EXPECT_EQ(fake.rows.size(), 1u);
  EXPECT_TRUE(ArpRowMatches(fake.rows[0], 7, address(192, 0, 2, 10), 6, fake.rows[0].bPhysAddr));
  EXPECT_FALSE(ArpRowMatches(fake.rows[0], 8, address(192, 0, 2, 10), 6, fake.rows[0].bPhysAddr));
  EXPECT_FALSE(ArpRowMatches(fake.rows[0], 7, address(192, 0, 2, 10), 5, fake.rows[0].bPhysAddr));
}

TEST_F(StaticArpTest, OtherRowsOrAnEmptyTableGetAStaticEntry) {
  // The two rows miss the wanted entry in one respect each, the first by its interface and the
  // second by its IP address.
  for (auto rows : {std::vector<MIB_IPNETROW>{},
                    std::vector<MIB_IPNETROW>{row(8, address(192, 0, 2, 10), 4), row(7, address(192, 0, 2, 11), 4)}}) {
    fake.rows = rows;
    EXPECT_TRUE(add());
    ASSERT_EQ(fake.rows.size(), rows.size() + 1);
    const MIB_IPNETROW& made = fake.rows.back();
    // The row of zeros only supplies the hardware address to compare with.
    EXPECT_TRUE(ArpRowMatches(made, 7, address(192, 0, 2, 10), 6, row(0, 0, 0).bPhysAddr));
    EXPECT_EQ(made.dwType, MIB_IPNET_TYPE_STATIC);
  }
}

TEST_F(StaticArpTest, ABigTableIsReadIntoAGrownBuffer) {
  for (BYTE i = 0; i < 120; ++i) fake.rows.push_back(row(3, address(10, 0, 0, i), 3));
  // The matching row stands last, so it is found only if the second read brought the whole table;
  // an unchanged count of 121 proves that no entry was added.
  fake.rows.push_back(row(7, address(192, 0, 2, 10), 3));
  EXPECT_TRUE(add());
  EXPECT_EQ(fake.tableReads, 2);
  EXPECT_EQ(fake.rows.size(), 121u);
}

// When no read ever succeeds, the search is given up after five tries and the entry is created
// without knowing whether one exists.
TEST_F(StaticArpTest, ATableThatKeepsGrowingIsAskedFiveTimesThenTheEntryMade) {
  for (BYTE i = 0; i < 100; ++i) fake.rows.push_back(row(3, address(10, 0, 0, i), 3));
  fake.tableKeepsGrowing = true;
  EXPECT_TRUE(add());
  EXPECT_EQ(fake.tableReads, 5);
  EXPECT_EQ(fake.rows.back().dwType, MIB_IPNET_TYPE_STATIC);
}

TEST_F(StaticArpTest, FailuresCarryTheSystemText) {
  fake.tableResult = ERROR_NOT_SUPPORTED;
  EXPECT_EQ(errorOf([&] { add(); }), "Error retrieving arp table: " + base::systemErrorText(ERROR_NOT_SUPPORTED));
  // The table read has to succeed again, or the creation failure would never be reached.
  fake.tableResult = ERROR_SUCCESS;
  fake.createResult = ERROR_ACCESS_DENIED;
  EXPECT_EQ(errorOf([&] { add(); }), "Error creating arp table entry: Access is denied.");
  // The creation failure is still set, yet the address error is reported: the address is parsed
  // before the entry is created.
  EXPECT_EQ(errorOf([&] { AddStaticArpEntry(7, "192.0.2", "00-11"); }), "Invalid ip address");
}

TEST_F(StaticArpTest, BestInterfaceAsksForTheParsedAddress) {
  fake.interfaceIndex = 12;
  DWORD index = 0;
  EXPECT_EQ(BestInterfaceIndex("192.0.2.10", index), 0u);
  EXPECT_EQ(index, 12u);
  EXPECT_EQ(fake.asked, std::vector<IPAddr>{address(192, 0, 2, 10)});
}

}  // namespace
