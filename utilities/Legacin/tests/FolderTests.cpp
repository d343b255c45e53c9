// The folder tree with its region subfolders, the file list and the buttons that select.
#include <QTreeWidget>

#include "LegacinTestSupport.h"

namespace legacin::test {
namespace {

// Checks how the folder tree, the path box, the file list and the buttons follow one another, on
// small folders that the tests write themselves. The form is built on the first use of form() or
// widget(), so files are written before that and the window starts on them. The tree's current
// item is then the start folder, from which the helpers and tests go on.
class FolderTest : public LegacinTest {
 protected:
  // The names of the folders the tree lists under the start folder.
  std::vector<std::string> subfolders() {
    auto* tree = widget<QTreeWidget>("fldview");
    QTreeWidgetItem* current = tree->currentItem();
    std::vector<std::string> names;
    if (!current) return names;
    current->setExpanded(true);
    for (int i = 0; i < current->childCount(); ++i) names.push_back(current->child(i)->text(0).toStdString());
    return names;
  }
  void makeFolders() {
    write("regions/1.reg", "");
    write("regions/2.REG", "");
    stdfs::create_directories(files() / "empty");
    write("mixed/1.reg", "");
    write("mixed/notes.txt", "");
    stdfs::create_directories(files() / "nested/inner");
  }
};

TEST_F(FolderTest, ARegionFolderHoldsOnlyRegionFilesAndNoSubfolder) {
  makeFolders();
  write("upper/A.REG", "");
  // An empty folder counts as a region folder, since nothing in it speaks against that; "mixed"
  // fails by its text file and "nested" by its subfolder. The .reg files have no content, so their
  // names are enough.
  const std::pair<const char*, bool> cases[] = {
      {"regions", true}, {"upper", true}, {"empty", true}, {"mixed", false}, {"nested", false}};
  for (const auto& [folder, expected] : cases)
    EXPECT_EQ(MainForm::IsMrsRegionFolder(files() / folder), expected) << folder;
}

TEST_F(FolderTest, CheckedTheTreeLeavesRegionFoldersOutAndUncheckedItShowsThem) {
  makeFolders();
  auto* check = widget<QCheckBox>("chkHideRegFolder");
  EXPECT_TRUE(check->isChecked());
  // "empty" is left out along with "regions", because a folder without entries also counts as a
  // region folder.
  EXPECT_EQ(subfolders(), (std::vector<std::string>{"mixed", "nested"}));
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(subfolders(), (std::vector<std::string>{"empty", "mixed", "nested", "regions"}));
  EXPECT_EQ(form().views().folder(), files());
}

// A folder of many subfolders (the temporary folder of a busy machine) costs one folder icon, not one each.
TEST_F(FolderTest, EveryFolderOfTheTreeSharesOneIcon) {
  // The file in each folder matters: empty folders would count as region folders and be hidden by
  // the check box, which starts checked, and the count of 50 would fail.
  for (int i = 0; i < 50; ++i) write("folder" + std::to_string(i) + "/notes.txt", "");
  auto* tree = widget<QTreeWidget>("fldview");
  QTreeWidgetItem* start = tree->currentItem();
  ASSERT_NE(start, nullptr);
  start->setExpanded(true);
  ASSERT_EQ(start->childCount(), 50);
  const qint64 icon = start->icon(0).cacheKey();
  // Null icons share the cache key 0, so without this check the comparison below would also pass
  // for a tree with no icons.
  EXPECT_FALSE(start->icon(0).isNull());
  for (int i = 0; i < start->childCount(); ++i) EXPECT_EQ(start->child(i)->icon(0).cacheKey(), icon) << i;
}

TEST_F(FolderTest, TheListShowsTheFolderFilesOfThePatternAndFollowsTheTree) {
  write("a.mrs", "");
  write("B.MRS", "");
  write("c.dpr", "");
  write("d.txt", "");
  write("sub/e.mrs", "");
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"a.mrs", "B.MRS", "c.dpr"}));
  EXPECT_EQ(widget<QLineEdit>("lbExplorer")->text().toStdString(), files().string());

  auto* tree = widget<QTreeWidget>("fldview");
  tree->currentItem()->setExpanded(true);
  // "sub" is the only child, and as it holds an .mrs file it is not hidden as a region folder.
  tree->setCurrentItem(tree->currentItem()->child(0));
  EXPECT_EQ(itemNames(), (std::vector<std::string>{"e.mrs"}));
  EXPECT_EQ(widget<QLineEdit>("lbExplorer")->text().toStdString(), (files() / "sub").string());

  // A path typed into the box.
  auto* box = widget<QLineEdit>("lbExplorer");
  box->setText(QString::fromStdString(files().string()));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(itemNames().size(), 3u);
}

TEST_F(FolderTest, ImportIsEnabledBySelectingAFileOnlyWithADestination) {
  write("a.mrs", "");
  write("b.mrs", "");
  clickItem(item("a.mrs"));
  EXPECT_FALSE(button("cmdImport").isEnabled());
  setDestination(newDatabase("dest.mdb"));
  // A different file is clicked, so the selection changes again now that a destination is set.
  clickItem(item("b.mrs"));
  EXPECT_TRUE(button("cmdImport").isEnabled());

  click("ClearAll");
  EXPECT_TRUE(form().views().selectedItems().empty());
  EXPECT_FALSE(button("cmdImport").isEnabled());
  click("SelectAll");
  EXPECT_EQ(form().views().selectedItems().size(), 2u);
  EXPECT_TRUE(button("cmdImport").isEnabled());
}

TEST_F(FolderTest, ClearAllHidesTheMarksOfImportedFilesUntilTheNextImport) {
  copySample("sample.mrs");
  copySample("other.mrs");
  setDestination(newDatabase("dest.mdb"));
  doubleClick(item("sample.mrs"));
  EXPECT_FALSE(item("sample.mrs")->icon().isNull());
  click("ClearAll");
  // Only the icon goes, the mark is remembered: importing other.mrs below brings back the icon of
  // sample.mrs, which is not imported again.
  EXPECT_TRUE(item("sample.mrs")->icon().isNull());
  doubleClick(item("other.mrs"));
  EXPECT_FALSE(item("sample.mrs")->icon().isNull());
  EXPECT_FALSE(item("other.mrs")->icon().isNull());
}

}  // namespace
}  // namespace legacin::test
