/*
 * Writes application events and reads them back, once through readEventLog and once as raw text of
 * the file under the test's machine root. Together the tests pin down both the parsed entry and
 * the stored line.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kernel/EventLog.h"
#include "kernel/VirtualClock.h"
#include "testing/MachineRootTest.h"

namespace {

using ApplicationLog = testing::MachineRootTest;

TEST_F(ApplicationLog, EntriesAreReadBackApartFromTheSystemLog) {
  kernel::logApplicationEvent("Bootrig", "Bootrig vberr:Could not find file 'a.mdb'. lastresp:18");
  // The tab, line break and backslash must all survive the round trip through a log of
  // tab-separated lines.
  kernel::logApplicationEvent("Other", "two\tfields\nand a line\\break");
  auto entries = kernel::readEventLog(kernel::EventLog::Application);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].source, "Bootrig");
  EXPECT_EQ(entries[0].messageId, 0u);
  EXPECT_EQ(entries[0].strings, std::vector<std::string>{"Bootrig vberr:Could not find file 'a.mdb'. lastresp:18"});
  EXPECT_EQ(entries[1].source, "Other");
  EXPECT_EQ(entries[1].strings, std::vector<std::string>{"two\tfields\nand a line\\break"});
  EXPECT_TRUE(kernel::readEventLog(kernel::EventLog::System).empty());
}

TEST_F(ApplicationLog, LinesHaveTheSystemLogsFormat) {
  kernel::VirtualClock clock(1234);
  kernel::logApplicationEvent("Bootrig", "a\tb");
  std::ifstream file(machineRootPath() / "EventLog" / "Application.log");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  // The clock's 1234 opens the line, and the tab inside the message is stored as a backslash and a
  // t, so it can't pass for a column separator.
  EXPECT_EQ(text, "1234\tBootrig\t00000000\ta\\tb\n");
}

}  // namespace
