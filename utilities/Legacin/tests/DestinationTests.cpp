// Choosing the destination: the dialog with the project browser, and new databases made from
// the template.
#include <QTreeWidget>

#include "LegacinTestSupport.h"
#include "MdbSelectDlg.h"
#include "testing/PeerProcess.h"
#include "ui/HostedControls.h"

namespace legacin::test {
namespace {

// Drives the two ways of filling the destination box, browsing for a project database and making
// one from the template, through real widgets and files. Each test queues in script the dialogs
// and boxes it expects before it clicks, because the click returns only once they are answered.
// Checks on the modal dialog therefore sit in the queued handler, while checks on the box and the
// files follow the click.
class DestinationTest : public LegacinTest {
 protected:
  // A project database in the start folder holding the sample's import.
  std::string projectDatabase(const std::string& name) {
    const stdfs::path path = files() / name;
    stdfs::copy_file(templateFile(), path);
    auto db = engine.OpenDatabase(path.string());
    auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
    Variant doc = callMethod(reduction.get(), "ImportSpectra", {Variant(SAMPLE_FILE), Variant(3)});
    com::putProperty(doc.pdispVal, "DocPath", Variant((files() / "sample.mrs").string()));
    Variant message("");
    callMethod(serializer.get(), "SaveZuziviImport",
               {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
    // Closed before returning, since a database that a connection still has open is refused when a
    // test later replaces it.
    db->Close();
    return path.string();
  }

  static QListWidgetItem* itemOf(MdbSelectDlg& dialog, const char* name) {
    auto found = dialog.views().fileView()->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  static void clickIn(MdbSelectDlg& dialog, QListWidgetItem* item) {
    QListWidget* list = dialog.views().fileView();
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
  }
  // The projects and experiments the dialog's browser shows.
  static std::string projectsShown(MdbSelectDlg& dialog) {
    auto* tree = dialog.browser().controlWindow()->findChild<QTreeWidget*>();
    std::string text;
    // Top-level items only, each ended by a semicolon: items A and B read "A;B;", and an empty
    // tree reads "", which is how the tests see that the browser was cleared.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) text += tree->topLevelItem(i)->text(0).toStdString() + ";";
    return text;
  }
  static std::string browsed(MdbSelectDlg& dialog) {
    return getProperty(dialog.browser().control(), "CurrentDatabase").toString();
  }

  std::string destination() { return widget<QLineEdit>("EdtDstPath")->text().toStdString(); }

  std::string chosenPath(const char* name) const { return (fs::dataFolder() / name).string(); }
  void expectNewFile(const std::string& path) { script.expectOpenFile("Create new destination database", path); }
  void expectOverwrite(const std::string& path, ui::MsgBoxResult answer) {
    script.expectMsgBox("File " + path + " already exists. Overwrite ?", answer);
  }
};

TEST_F(DestinationTest, TheChosenDatabaseShowsItsProjectsBeforeSelectAndTheDialogKeepsItsChoice) {
  const std::string db = projectDatabase("projects.mdb");
  projectDatabase("other.mdb");
  MdbSelectDlg* shown = nullptr;
  script.expectForm("MdbSelectDlg", [&](ui::ModalDialog& modal) {
    auto& dialog = dynamic_cast<MdbSelectDlg&>(modal);
    // Kept for the second browse, which compares addresses and so expects the form to show the
    // same dialog object again.
    shown = &dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Browse for destination database");
    EXPECT_FALSE(dialog.selectButton()->isEnabled());
    clickIn(dialog, itemOf(dialog, "projects.mdb"));
    EXPECT_EQ(dialog.FileName(), db);
    EXPECT_EQ(browsed(dialog), db);
    EXPECT_NE(projectsShown(dialog).find("Steel"), std::string::npos) << projectsShown(dialog);
    EXPECT_TRUE(dialog.selectButton()->isEnabled());
    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
  });
  click("cmdDestBrowse");
  EXPECT_EQ(destination(), db);

  // Again: the same dialog, its folder and choice kept; Cancel clears the choice.
  script.expectForm("MdbSelectDlg", [&](ui::ModalDialog& modal) {
    auto& dialog = dynamic_cast<MdbSelectDlg&>(modal);
    EXPECT_EQ(&dialog, shown);
    EXPECT_EQ(dialog.views().folder(), files());
    EXPECT_EQ(dialog.FileName(), db);
    EXPECT_TRUE(itemOf(dialog, "projects.mdb")->isSelected());
    EXPECT_NE(projectsShown(dialog).find("Steel"), std::string::npos);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    // The dialog can be read after Cancel because the object outlives its closing. Its choice is
    // emptied, yet the destination box still holds the path from the first browse.
    EXPECT_EQ(dialog.FileName(), "");
  });
  click("cmdDestBrowse");
  EXPECT_EQ(destination(), db);
}

TEST_F(DestinationTest, DeselectingOrChangingTheFolderClearsTheChoiceAndADoubleClickChooses) {
  const std::string db = projectDatabase("projects.mdb");
  script.expectForm("MdbSelectDlg", [&](ui::ModalDialog& modal) {
    auto& dialog = dynamic_cast<MdbSelectDlg&>(modal);
    QListWidgetItem* item = itemOf(dialog, "projects.mdb");
    clickIn(dialog, item);
    QTest::mouseClick(dialog.views().fileView()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      dialog.views().fileView()->visualItemRect(item).center());
    EXPECT_EQ(dialog.FileName(), "");
    EXPECT_EQ(projectsShown(dialog), "");

    clickIn(dialog, itemOf(dialog, "projects.mdb"));
    EXPECT_EQ(browsed(dialog), db);
    dialog.views().goTo(fs::dataFolder());
    EXPECT_EQ(dialog.FileName(), "");
    EXPECT_EQ(projectsShown(dialog), "");

    dialog.views().goTo(files());
    // The item is looked up again after the folder changes instead of reusing the earlier pointer.
    // Select is not pressed: the double click alone has to close the dialog and hand over the
    // path.
    doubleClickIn(*dialog.views().fileView(), itemOf(dialog, "projects.mdb"));
  });
  click("cmdDestBrowse");
  EXPECT_EQ(destination(), db);
}

TEST_F(DestinationTest, ANewDatabaseIsACopyOfTheTemplateAndAnExistingFileIsReplacedOnlyWhenConfirmed) {
  const std::string fresh = chosenPath("fresh.mdb");
  expectNewFile(fresh);
  click("cmdNewMdb");
  EXPECT_EQ(fileBytes(fresh), fileBytes(templateFile()));
  EXPECT_EQ(destination(), fresh);

  const std::string existing = chosenPath("existing.mdb");
  // The temporary stream closes at the end of this statement, so the four bytes are in the file
  // before the click.
  std::ofstream(existing) << "kept";
  // The first part left fresh.mdb in the box; emptying it lets the check below show that a refused
  // overwrite sets no destination.
  setDestination("");
  expectNewFile(existing);
  expectOverwrite(existing, ui::vbCancel);
  click("cmdNewMdb");
  EXPECT_EQ(fileBytes(existing), "kept");
  EXPECT_EQ(destination(), "");

  expectNewFile(existing);
  expectOverwrite(existing, ui::vbOK);
  click("cmdNewMdb");
  EXPECT_EQ(fileBytes(existing), fileBytes(templateFile()));
  EXPECT_EQ(destination(), existing);

  // Cancelling the file dialog changes nothing.
  script.expectOpenFile("Create new destination database", std::nullopt);
  click("cmdNewMdb");
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(DestinationTest, ADatabaseAPeerHoldsOpenIsNotReplaced) {
  const std::string held = projectDatabase("held.mdb");
  const std::string before = fileBytes(held);
  ::testing::PeerProcess peer("LegacinPeer", {held});
  // Waiting for "ready" makes sure the peer has the database open before the click; otherwise the
  // replacement could come first and succeed.
  ASSERT_EQ(peer.answer(), "ready");
  expectNewFile(held);
  // Confirming the overwrite does not override the peer's hold: the error box follows, and both
  // the file and the empty destination stay as they were.
  expectOverwrite(held, ui::vbOK);
  script.expectMsgBox("Error creating new database: Could not use '" + held + "'; file already in use.", ui::vbOK);
  click("cmdNewMdb");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(fileBytes(held), before);
  EXPECT_EQ(destination(), "");
  // No temporary copy is left beside it.
  for (const auto& entry : stdfs::directory_iterator(files()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("held.mdb.")) << entry.path();
}

TEST_F(DestinationTest, ANewDatabaseOverOneAProgramLeftOpenWhenItEndedIsTheTemplate) {
  const std::string left = projectDatabase("left.mdb");
  {
    ::testing::PeerProcess peer("LegacinPeer", {left});
    ASSERT_EQ(peer.answer(), "ready");
    ASSERT_EQ(peer.ask("save " + std::string(SAMPLE_FILE)).rfind("saved ", 0), 0u);
    // Killed rather than ended by closing its input, so the peer cannot close the database and its
    // save stays in the log beside the file.
    peer.kill();
  }
  ASSERT_TRUE(stdfs::exists(left + "-wal")) << "the peer's save is still in the database layer's log";
  expectNewFile(left);
  expectOverwrite(left, ui::vbOK);
  click("cmdNewMdb");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(dao::integrityCheck(left), "ok");
  // Before the replacement the file held a unit from projectDatabase and the log another from the
  // peer. A log left beside the new file could bring old content back, so both have to be gone.
  EXPECT_TRUE(rawUnits(left).empty()) << "nothing of the replaced database";
  EXPECT_EQ(fileBytes(left), fileBytes(templateFile()));
}

TEST_F(DestinationTest, WithoutTheTemplateNoDatabaseIsMade) {
  // Removes the copy the fixture put in the program folder; templateFile() names a different file.
  // No overwrite box is queued, as new.mdb does not exist yet.
  stdfs::remove(fs::programFolder() / "VornTemplate.mdb");
  const std::string path = chosenPath("new.mdb");
  expectNewFile(path);
  script.expectMsgBox("Error creating new database: File not found", ui::vbOK);
  click("cmdNewMdb");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_FALSE(stdfs::exists(path));
}

}  // namespace
}  // namespace legacin::test
