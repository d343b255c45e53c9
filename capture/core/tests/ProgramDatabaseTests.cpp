/*
 * Checks opening the program database and reading its tables against the delivered files. The
 * fixture opens the database in its constructor, and tests about opening itself use a second
 * ProgramDatabases object so that the fixture's own stays usable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DatabaseFixture.h"
#include "vorncore/ProgramDatabase.h"

namespace vorncore {
namespace {

class ProgramDatabase : public test::DeliveredDatabasesTest {
 protected:
  ProgramDatabase() { OpenProgramDatabase(databases); }
  dao::Database& db() { return *databases.ProgramDb; }
};

TEST_F(ProgramDatabase, OpensInTheSecuredWorkspaceWhateverItsLetterCase) {
  std::filesystem::rename(fs::programFolder() / "programdb.mdb", fs::programFolder() / "ProgramDB.mdb");
  ProgramDatabases other;
  OpenProgramDatabase(other);
  ASSERT_TRUE(other.ProgramDb);
  EXPECT_EQ(other.SecuredWorkspace->Name(), "Priv");
  EXPECT_EQ(other.SecuredWorkspace->UserName(), "operator");
  EXPECT_TRUE(other.ProgramDb->Updatable());
  // The fixture closes only its own workspace, so this second one has to be closed here.
  other.SecuredWorkspace->Close();
}

TEST_F(ProgramDatabase, WithoutTheWorkgroupFileNothingOpens) {
  std::filesystem::remove(fs::programFolder() / "Veltrane.mdw");
  ProgramDatabases other;
  EXPECT_ANY_THROW(OpenProgramDatabase(other));
  EXPECT_FALSE(other.ProgramDb);
}

TEST_F(ProgramDatabase, ScofieldHasItsNineColumnsInOrder) {
  auto rs = db().OpenRecordset("select * from Scofield", dao::dbOpenSnapshot);
  std::vector<std::string> names;
  for (long i = 0; i < rs->Fields().Count(); ++i) names.push_back(rs->Fields(i)->Name());
  // Comparing whole vectors checks number, order and spelling at once; the unusual spellings are
  // the column names the table really has.
  EXPECT_EQ(names, (std::vector<std::string>{"Element", "Atomic", "TipicalEv", "CrossSec", "Lbe", "Ube", "Symol",
                                             "Name", "Principle"}));
  EXPECT_FALSE(rs->Eof());
}

TEST_F(ProgramDatabase, SeriesColoursRepeatEveryTwentyFiveSeries) {
  db().Execute("UPDATE tblColor SET C1 = Null;");
  struct Case {
    // Series a multiple of 25 apart share a colour: 27 - 25 and 127 - 125 both give 2, while 28
    // and 128 both lead to 3.
    int series;
    long colour;
  } cases[] = {{1, 16711680}, {2, 0}, {25, 12615680}, {26, 16711680}, {27, 0}, {28, 32768}, {127, 0}, {128, 32768}};
  for (const auto& c : cases) EXPECT_EQ(SeriesColour(db(), c.series), c.colour) << c.series;
}

TEST_F(ProgramDatabase, ViewerOptionsFallBackWhileTheTableIsEmpty) {
  db().Execute("UPDATE tblSystemOptions SET BackGroundColor = 1, PeakColor = 2;");
  EXPECT_EQ(ReadViewerOptions(db()).backGroundColor, 1);
  EXPECT_EQ(ReadViewerOptions(db()).peakColor, 2);
  // With a row present its values win; only without one do the defaults 65535 and 255 apply.
  db().Execute("DELETE FROM tblSystemOptions;");
  EXPECT_EQ(ReadViewerOptions(db()).backGroundColor, 65535);
  EXPECT_EQ(ReadViewerOptions(db()).peakColor, 255);
}

}  // namespace
}  // namespace vorncore
