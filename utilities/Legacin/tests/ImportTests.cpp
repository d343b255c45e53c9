// Imports as a user makes them: by double click and by "Import" with several files selected,
// the log they leave, the boxes they show and the databases they fill.
#include "LegacinTestSupport.h"
#include "testing/PeerProcess.h"

namespace legacin::test {
namespace {

using namespace zuzivifiles;

// One file of each layout the reader takes: regions as nodes, as following blocks, as region
// files in the file's folder, and a depth profile with a cycle file.
struct Layouts {
  std::vector<stdfs::path> files;
};

class ImportTest : public LegacinTest {
 protected:
  Layouts writeLayouts() {
    Layouts layouts;
    layouts.files.push_back(write("a-nodes.mrs", nodesFile({"desc=nodes"}, {twoPointRegion(1), twoPointRegion(3)})));
    layouts.files.push_back(
        write("b-blocks.mrs", block({"type=0", "head_count=0", "data=Multiple RegionS", "regions=2", "desc=blocks"}) +
                                  "\x0C\r\n" + twoPointRegion(5) + "\x0C\r\n" + twoPointRegion(7)));
    layouts.files.push_back(
        write("c-files.mrs", block({"type=0", "head_count=0", "data=Multiple RegionS", "regions=2"})));
    write("c-files/1.reg", twoPointRegion(9));
    write("c-files/2.reg", twoPointRegion(11));
    layouts.files.push_back(
        write("d-profile.dpr", block({"type=0", "head_count=0", "data=Depth Profile", "file_name=Profile"})));
    write("d-profile/1.mrs", nodesFile({"etch_cycle=1"}, {twoPointRegion(13), twoPointRegion(15)}));
    return layouts;
  }
};

TEST_F(ImportTest, ADoubleClickImportsTheFileAndTheFirstImportReplacesTheHelpText) {
  const stdfs::path sample = copySample("sample.mrs");
  const std::string db = newDatabase("dest.mdb");
  EXPECT_EQ(form().logText(), kHelpText);
  setDestination(db);

  doubleClick(item("sample.mrs"));
  auto units = rawUnits(db);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].project, "Steel");
  const std::string first = "\r\nSaved " + sample.string() + " to " + db + ":Steel:" + units[0].experiment;
  EXPECT_EQ(form().logText(), "Messages:\r\n" + first);
  EXPECT_TRUE(ShellViews::isMarked(item("sample.mrs")));
  EXPECT_FALSE(item("sample.mrs")->icon().isNull());

  // The same file again: a second experiment, its line appended.
  doubleClick(item("sample.mrs"));
  units = rawUnits(db);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(form().logText(), "Messages:\r\n" + first + "\r\n\r\nSaved " + sample.string() + " to " + db +
                                  ":Steel:" + units[1].experiment);
  EXPECT_NE(units[1].experiment, units[0].experiment);
  EXPECT_EQ(loadRaw(db, units[0].id), savedDirectly(sample));
  EXPECT_TRUE(script.transcript().empty());
}

TEST_F(ImportTest, ImportTakesEverySelectedFileOfEveryLayoutAndEachLoadsBackAsSavedDirectly) {
  const Layouts layouts = writeLayouts();
  const std::string db = newDatabase("dest.mdb");
  setDestination(db);
  clickItem(item("a-nodes.mrs"));
  for (const char* name : {"b-blocks.mrs", "c-files.mrs", "d-profile.dpr"}) clickItem(item(name), Qt::ControlModifier);
  EXPECT_TRUE(button("cmdImport").isEnabled());

  click("cmdImport");
  const auto units = rawUnits(db);
  ASSERT_EQ(units.size(), layouts.files.size());
  std::string expected = "Messages:";
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(layouts.files[i].string());
    expected += "\r\n\r\nSaved " + layouts.files[i].string() + " to " + db + ":Steel:" + units[i].experiment;
    EXPECT_EQ(loadRaw(db, units[i].id), savedDirectly(layouts.files[i]));
  }
  EXPECT_EQ(form().logText(), expected);
  EXPECT_TRUE(form().views().selectedItems().empty());
  EXPECT_FALSE(button("cmdImport").isEnabled());
  EXPECT_EQ(dao::integrityCheck(db), "ok");
}

TEST_F(ImportTest, ADamagedFileIsReportedAndTheLoopGoesOnWhileAPeerSavesIntoTheSameDatabase) {
  const Layouts layouts = writeLayouts();
  const stdfs::path damaged = write("b-damaged.mrs", "type=0\r\nhead_count=1\r\ndata=Multiple RegionS\r\n!\r\nxx");
  const stdfs::path sample = copySample("sample.mrs");
  const std::string db = newDatabase("dest.mdb");
  setDestination(db);
  // The reader reports the damaged block, the import its failure.
  script.expectMsgBox("DataControlBlock abort", ui::vbOK);
  script.expectMsgBox("Error occurred: Zuzivi Import: Failure reading file " + damaged.string(), ui::vbOK);
  {
    // The peer saves before, between the imports (while the boxes are up) and after.
    ::testing::PeerProcess peer("LegacinPeer", {db});
    ASSERT_EQ(peer.answer(), "ready");
    EXPECT_EQ(peer.ask("save " + sample.string()).rfind("saved ", 0), 0u);
    click("SelectAll");
    click("cmdImport");
    EXPECT_EQ(peer.ask("save " + sample.string()).rfind("saved ", 0), 0u);
  }
  EXPECT_EQ(script.pending(), 0u);
  const std::string& log = form().logText();
  // The damaged file's result is empty: its line break alone, before the next file's line.
  EXPECT_NE(log.find(layouts.files[1].filename().string() + "\r\n\r\n\r\nSaved " + layouts.files[2].string()),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Saved " + damaged.string()), std::string::npos);
  EXPECT_FALSE(ShellViews::isMarked(item("b-damaged.mrs")));
  for (const stdfs::path& file : layouts.files) {
    EXPECT_NE(log.find("Saved " + file.string() + " to "), std::string::npos) << file;
    EXPECT_TRUE(ShellViews::isMarked(item(file.filename().string())));
  }

  const auto units = rawUnits(db);
  EXPECT_EQ(units.size(), layouts.files.size() + 1 + 2);  // the good files, the sample, the peer's two
  EXPECT_EQ(dao::integrityCheck(db), "ok");
  for (const auto& unit : units) EXPECT_NE(loadRaw(db, unit.id), "\n") << unit.experiment;
}

TEST_F(ImportTest, WithoutADestinationEachFileAsksForOne) {
  writeLayouts();
  const std::string db = newDatabase("dest.mdb");
  setDestination(db);
  click("SelectAll");
  setDestination("");
  for (int i = 0; i < 4; ++i)
    script.expectMsgBox("Please select or create a destination database before importing files", ui::vbOK);
  click("cmdImport");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(form().logText(), kHelpText);
}

TEST_F(ImportTest, AMissingDestinationIsNamedAndNothingIsImported) {
  copySample("sample.mrs");
  const std::string missing = (fs::dataFolder() / "gone.mdb").string();
  setDestination(missing);
  script.expectMsgBox(
      "The destination database '" + missing + "' does not exist.\r\nPlease correct before importing data.", ui::vbOK);
  doubleClick(item("sample.mrs"));
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(form().logText(), kHelpText);
  EXPECT_FALSE(stdfs::exists(missing));
}

TEST_F(ImportTest, ADocumentTheSerializerSavesNothingOfIsLoggedAsNotSavedWithItsReason) {
  // No region files in its folder: a document without spectra.
  const stdfs::path empty = write("empty.mrs", block({"type=0", "head_count=0", "data=Multiple RegionS", "regions=0"}));
  stdfs::create_directories(files() / "empty");
  const std::string db = newDatabase("dest.mdb");
  setDestination(db);
  doubleClick(item("empty.mrs"));
  EXPECT_EQ(form().logText(), "Messages:\r\n\r\nNot saved " + empty.string() + ": Empty data set not saved");
  EXPECT_FALSE(ShellViews::isMarked(item("empty.mrs")));
  EXPECT_TRUE(rawUnits(db).empty());
}

TEST_F(ImportTest, WithoutTheWorkgroupFileTheImportSaysSoAndLogsAnEmptyResult) {
  copySample("sample.mrs");
  const std::string db = newDatabase("dest.mdb");
  stdfs::remove(fs::programFolder() / "Veltrane.mdw");
  setDestination(db);
  // The workspace asks for the workgroup file, which is not chosen.
  script.expectOpenFile("", std::nullopt);
  script.expectMsgBox("Sorry, unable to locate system database for manipulating databases", ui::vbOK);
  doubleClick(item("sample.mrs"));
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(form().logText(), "Messages:\r\n");
  EXPECT_TRUE(rawUnits(db).empty());
}

TEST_F(ImportTest, AListedFileThatIsGoneIsLeftAlone) {
  const stdfs::path sample = copySample("sample.mrs");
  const std::string db = newDatabase("dest.mdb");
  setDestination(db);
  stdfs::remove(sample);
  // The listed file is gone: not a file of the file system, so nothing happens.
  doubleClick(item("sample.mrs"));
  EXPECT_EQ(form().logText(), kHelpText);
  EXPECT_TRUE(script.transcript().empty());
}

}  // namespace
}  // namespace legacin::test
