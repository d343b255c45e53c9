/*
 * Runs ParseCommandLine over a table of argument lists and compares the four parts it splits them
 * into. Each row becomes a test of its own, with the program's name put in front of its arguments.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CommandLine.h"

namespace analysis {
namespace {

struct LineCase {
  std::vector<const char*> arguments;  // after the program's name
  const char* projectPath;
  const char* screenshot;
  // Defaulted so that rows without these options expect them empty.
  const char* quickPrint = "";
  const char* layoutor = "";
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, JoinTheArgumentsButTheScreenshotByOneBlank) {
  // Only the count marks the end here: no null pointer follows the last argument.
  std::vector<const char*> argv{"analysis"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(line.projectPath, GetParam().projectPath);
  EXPECT_EQ(line.screenshot, GetParam().screenshot);
  EXPECT_EQ(line.quickPrint, GetParam().quickPrint);
  EXPECT_EQ(line.layoutor, GetParam().layoutor);
}

// An option and its value are taken out wherever they stand, and what remains is joined. An option
// that comes last has no value, so "--screenshot" stays part of the path.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(LineCase{{}, "", ""}, LineCase{{"/data/a.mdb"}, "/data/a.mdb", ""},
                      LineCase{{"/data/My", "Projects/first", "run.mdb"}, "/data/My Projects/first run.mdb", ""},
                      LineCase{{"/data/a b.mdb"}, "/data/a b.mdb", ""},
                      LineCase{{"--screenshot", "w.png", "/data/a.mdb"}, "/data/a.mdb", "w.png"},
                      LineCase{{"/data/a.mdb", "--screenshot", "w.png"}, "/data/a.mdb", "w.png"},
                      LineCase{{"/data/a.mdb", "--screenshot"}, "/data/a.mdb --screenshot", ""},
                      LineCase{{"--quickprint", "/tmp/q", "/data/a.mdb"}, "/data/a.mdb", "", "/tmp/q"},
                      LineCase{{"/data/a.mdb", "--layoutor", "/tmp/l"}, "/data/a.mdb", "", "", "/tmp/l"}));

}  // namespace
}  // namespace analysis
