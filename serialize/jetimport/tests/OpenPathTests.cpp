// A Jet file where a program opens a database: asked once, converted, the original kept.
#include "JetImportTestSupport.h"
#include "dao/DBEngine.h"
#include "dao/ForeignDatabase.h"
#include "dao/JetError.h"
#include "jetimport/WindowsDatabases.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace serialize::test {
namespace {

class OpenPathTest : public JetImportTest {
 protected:
  void SetUp() override {
    JetImportTest::SetUp();
    installWindowsDatabaseConversion();
  }
  void TearDown() override { dao::setForeignDatabaseHandler({}); }

  long openError(const stdfs::path& path) {
    try {
      dao::DBEngine::instance().OpenDatabase(path.string())->Close();
    } catch (const std::exception& e) { return dao::jetErrorNumber(e) ? dao::jetErrorNumber(e) : -1; }
    return 0;
  }
};

TEST_F(OpenPathTest, KeptNameAndQuestion) {
  EXPECT_EQ(keptOriginalName("/data/Demo.mdb"), stdfs::path("/data/Demo (Windows).mdb"));
  EXPECT_EQ(
      conversionQuestion("/data/Demo.mdb"),
      "This database was made on Windows. Convert it for this system? The original is kept as Demo (Windows).mdb.");
}

TEST_F(OpenPathTest, AgreedConversionOpensUnderTheSameNameWithTheOriginalKeptBeside) {
  const stdfs::path project = fixture("nwind.mdb");
  const std::uint64_t original = checksum(project);
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(conversionQuestion(project), ui::vbYes);
  auto db = dao::DBEngine::instance().OpenDatabase(project.string());
  EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Orders", dao::dbOpenSnapshot)->Fields(0L)->Value().toLong(), 830);
  EXPECT_TRUE(db->TableDefs().find("RawtblDoc"));
  db->Close();
  EXPECT_EQ(checksum(keptOriginalName(project)), original);
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"nwind (Windows).mdb", "nwind.mdb"}));
  // Once converted, the database opens without a question.
  dao::DBEngine::instance().OpenDatabase(project.string())->Close();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(dialogs.transcript().size(), 1u);
}

TEST_F(OpenPathTest, RefusedOrFailedConversionChangesNothingAndSaysWhy) {
  const stdfs::path project = fixture("DateTestDatabase.mdb");
  const std::uint64_t original = checksum(project);
  const auto names = folderNames();
  {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(conversionQuestion(project), ui::vbNo);
    EXPECT_EQ(openError(project), dao::jetUnrecognizedFormat);
  }
  EXPECT_EQ(checksum(project), original);
  EXPECT_EQ(folderNames(), names);

  const std::string whole = contents(project);
  std::ofstream(project, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 100);
  const std::uint64_t cut = checksum(project);
  {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(conversionQuestion(project), ui::vbYes);
    dialogs.expectMsgBox(project.string() +
                             "\n\nThis database was made on Windows and could not be converted: the file "
                             "is damaged (the file is cut short",
                         ui::vbOK);
    EXPECT_EQ(openError(project), dao::jetUnrecognizedFormat);
  }
  EXPECT_EQ(checksum(project), cut);
  EXPECT_EQ(folderNames(), names);
}

TEST_F(OpenPathTest, CompactionOfAWindowsDatabaseAsksToo) {
  const stdfs::path project = fixture("DateTestDatabase.mdb");
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(conversionQuestion(project), ui::vbYes);
  dao::DBEngine::instance().CompactDatabase(project.string(), file("compacted.mdb").string());
  auto db = dao::DBEngine::instance().OpenDatabase(file("compacted.mdb").string());
  EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM DateTest", dao::dbOpenSnapshot)->Fields(0L)->Value().toLong(), 6);
}

}  // namespace
}  // namespace serialize::test
