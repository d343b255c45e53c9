// Two processes on one book file: the test and a script client that finds the workbook
// through its registration.
#include <gtest/gtest.h>

#include "sheet/BookObject.h"
#include "sheet/BookFile.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace sheet {
namespace {

class ScriptClient : public ::testing::MachineRootTest {
 protected:
  // Gives the client's exit status and output. The quotes keep the shell from interpreting
  // characters such as * and ( in the formula.
  std::pair<int, std::string> run(const std::string& formula) {
    return ::testing::runCommand(std::string(SHEET_SCRIPT_CLIENT) + " '" + file + "' '" + formula + "'");
  }

  std::string file = (machineRootPath() / "__S.xls").string();
};

TEST_F(ScriptClient, AClientInItsOwnProcessReadsChangesAndWritesTheBook) {
  // Must come before the first run, as the client finds the workbook by its ProgID alone.
  ASSERT_EQ(com::registerServerLibrary(SHEET_AUTOMATION_LIBRARY), S_OK);
  Book book;
  book.setNumberRC(1, 1, 21);
  book.setActiveCell(7, 4);
  writeEx(book, file, FileType::Own);

  EXPECT_EQ(run("A1*2"), std::make_pair(0, std::string()));
  Book read;
  readEx(read, file);
  EXPECT_EQ(read.numberRC(2, 1), 42);
  // The client stores row * 100 + column of the active cell, here 7 * 100 + 4.
  EXPECT_EQ(read.numberRC(3, 1), 704) << "the active cell came back by reference";

  auto [status, output] = run("A1*(2");
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("Invalid formula"), std::string::npos) << output;
  readEx(read, file);
  // The client stops at the bad formula, before it reaches WriteEx, so the file still holds the
  // first run's result.
  EXPECT_EQ(read.formulaRC(2, 1), "A1*2") << "the failed client wrote nothing";
}

}  // namespace
}  // namespace sheet
