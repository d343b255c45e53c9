// The File menu's project-database commands as an operator uses them: open, recent entries, a new
// database from the template, and the compaction and backup requests for the start-up program.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "WindowTest.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "registry/Registry.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorndialogs/frmBackup.h"

namespace vorncap::test {
namespace {

namespace stdfs = std::filesystem;

// The tests read the values Compact, Backup and BackupDest under this key, and write BackupLoc
// there before the backup dialog opens.
constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* kCloseQuestion = "You need to close the Database, ";
constexpr const char* kRunRefusal = "You may not use this function while a scan is running.";

// A missing key gives nullopt instead of a failure, so a test can ask for a request before
// anything has created the key. "No request recorded" therefore reads the same whether or not the
// key exists.
std::optional<std::string> requestValue(const char* name) {
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
  return key ? key->readString(name) : std::nullopt;
}

// Opens the database by its path on each call instead of going through the window, so it also
// works after the window has closed.
long rowCount(const std::string& path, const std::string& sql) {
  return dao::DBEngine::instance().OpenDatabase(path)->OpenRecordset(sql, dao::dbOpenSnapshot)->RecordCount();
}

// Two spectra in each table, one of them marked obsolete; the reduced ones belong to a document.
void addSpectra(const std::string& path) {
  auto db = dao::DBEngine::instance().OpenDatabase(path);
  auto docs = db->OpenRecordset("tblDoc", dao::dbOpenDynaset);
  docs->AddNew();
  (*docs)["DocName"] = com::Variant("DR1");
  // DocID is not set here, so its value comes from the engine. It is read before Update, because a
  // DAO recordset does not stand on the new row once Update has stored it.
  const com::Variant doc = (*docs)["DocID"].Value();
  docs->Update();
  for (const char* table : {"RawDataSets", "DataSets"}) {
    auto rows = db->OpenRecordset(table, dao::dbOpenDynaset);
    // One obsolete and one current row go into each table, so a count of 2 means nothing was
    // deleted and a count of 1 means only the obsolete row went.
    for (bool obsolete : {true, false}) {
      rows->AddNew();
      (*rows)["name"] = com::Variant("C1s");
      (*rows)["obsolete"] = com::Variant(obsolete);
      if (std::string(table) == "DataSets") (*rows)["DocID"] = doc;
      rows->Update();
    }
  }
  db->Close();
}

// Creates the project file with the recipe Films/Gold before the window starts, but does not load
// it. Tests that need an open database call open() first, and the others see the window without
// one.
class ProjectDatabaseTest : public WindowTest {
 protected:
  ProjectDatabaseTest() : project(newProject("first.mdb")) {
    addRecipe(project, "Films", "Gold", 2);
    window = start();
    window->show();
  }

  // Loads the database directly, without the FMOpen command and its dialogs, so no scripted answer
  // is used up before the test proper begins.
  void open(const std::string& path) {
    window->LoadProject(path);
    window->FillList();
  }
  // Calls the bar's handler directly and then delivers the pending deferred deletes. Qt otherwise
  // destroys objects released with deleteLater only when an event loop runs, and tests ask right
  // after the click whether MoldedMain is still loaded.
  void click(const char* name) const {
    window->ActiveBar1_Click(name);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The Normal copy of Films/Gold, changed.
  void changedScript() {
    window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("Films"), com::Variant("Gold")});
    // The dirty mark is what brings up frmSaveRecipe. Tests that open a database without it expect
    // the file dialog straight away.
    window->ScriptObj().MarkLastScriptDirty();
  }
  // Gives a driver that runs once the form is shown and presses the button with this object name.
  // The name must exist in that form, since the result of findChild is used without a check.
  static ui::ScriptedDialogs::FormDriver pressing(const char* button) {
    return [button](ui::ModalDialog& shown) { dynamic_cast<QWidget&>(shown).findChild<QPushButton*>(button)->click(); };
  }

  std::string project;
  MoldedMain* window = nullptr;
};

TEST_F(ProjectDatabaseTest, OpenWithTheDialogCancelledResetsTheWindowAndKeepsTheDatabase) {
  open(project);
  changedScript();
  // A view other than 0 is chosen first, so the 0 expected at the end can only come from the
  // command's reset.
  window->RecipeView(1);
  ui::ScriptedDialogs dialogs;
  // ContinueBtn lets the command go on to the file dialog, and nullopt stands for cancelling that
  // one. The reset has to happen although no new database was chosen.
  dialogs.expectForm("frmSaveRecipe", pressing("ContinueBtn")).expectOpenFile("Open", std::nullopt);
  click("FMOpen");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(window->MainWindowState(), "NoScript");
  EXPECT_EQ(window->RecipeView(), 0);
  EXPECT_EQ(window->CurrentProject(), project);
  EXPECT_EQ(window->TreeView1_->topLevelItemCount(), 1) << "the tree rebuilt";
  EXPECT_EQ(window->ScriptObj().ScriptCnt(), 0) << "the working copies cleared";
}

TEST_F(ProjectDatabaseTest, OpenWithTheSaveOfferCancelledDoesNothing) {
  open(project);
  changedScript();
  // Taken after the script was changed, because loading and changing it may itself move the window
  // to another state.
  const std::string state = window->MainWindowState();
  ui::ScriptedDialogs dialogs;
  dialogs.expectForm("frmSaveRecipe", pressing("AbortBtn"));
  click("FMOpen");
  EXPECT_EQ(dialogs.pending(), 0u);
  // The transcript holds one entry for the save form. A file dialog shown after AbortBtn would
  // make it two.
  EXPECT_EQ(dialogs.transcript().size(), 1u) << "no file dialog";
  EXPECT_EQ(window->MainWindowState(), state);
  EXPECT_GT(window->ScriptObj().ScriptCnt(), 0);
}

TEST_F(ProjectDatabaseTest, OpenOpensTheChosenDatabaseAndSelectsItsFirstNode) {
  open(project);
  const std::string second = newProject("second.mdb");
  addRecipe(second, "Oxides", "Alumina");
  ui::ScriptedDialogs dialogs;
  // No save form is expected here, as no working copy has been changed.
  dialogs.expectOpenFile("Open", second);
  click("FMOpen");
  EXPECT_EQ(window->CurrentProject(), second);
  ASSERT_NE(window->TreeView1_->currentItem(), nullptr);
  EXPECT_EQ(window->TreeView1_->currentItem()->text(0), "Oxides");
  EXPECT_TRUE(window->ActiveBar1->band("FMPopup")->tool("Mnu1")) << "the recent list rebuilt";
}

// The program database lists "first.mdb" and "second.mdb"; an entry's identifier is its row's
// nbrsort, and a tool whose row is gone opens nothing but still closes the document.
TEST_F(ProjectDatabaseTest, ARecentEntryOpensItsRowsDatabaseAndAGoneRowOpensNothing) {
  const std::string second = newProject("second.mdb");
  {
    // The second database is opened first and the project last. That leaves the project as the
    // current one and second.mdb as an older entry, so triggering that entry has a visible effect.
    ui::ScriptedDialogs dialogs;
    dialogs.expectOpenFile("Open", second).expectOpenFile("Open", project);
    click("FMOpen");
    click("FMOpen");
  }
  ui::Band& band = *window->ActiveBar1->band("FMPopup");
  ui::Tool* older = nullptr;
  // The entry is looked up by its caption, not by a tool name, so the test does not depend on its
  // place in the list.
  for (ui::Tool* each : band.tools())
    if (each->caption().toStdString().find("second.mdb") != std::string::npos) older = each;
  ASSERT_NE(older, nullptr);
  // Nothing is scripted, and the transcript must still be empty at the end: opening a recent entry
  // shows no dialog, and neither does an entry whose row is gone.
  ui::ScriptedDialogs dialogs;
  older->trigger();
  EXPECT_EQ(window->CurrentProject(), second);
  // Gives the tool an identifier for which the program database has no row. The click must then
  // leave second.mdb as the current project.
  band.tool("Mnu1")->setId(999999);
  window->ActiveBar1_Click("Mnu1");
  EXPECT_EQ(window->CurrentProject(), second);
  EXPECT_TRUE(dialogs.transcript().empty());
}

// Pairs the name typed in the file dialog with the file name that must result.
struct NewDatabaseCase {
  const char* typed;
  const char* created;
};

TEST_F(ProjectDatabaseTest, ANewDatabaseIsCopiedFromTheTemplateUnderItsMdbName) {
  const std::string folder = fs::dataFolder().string();
  // The extension is added only where it is missing, whatever its letter case: "run5" becomes
  // "run5.mdb", while "run6.MDB" stays as typed and must not turn into "run6.MDB.mdb".
  const NewDatabaseCase cases[] = {{"run5", "run5.mdb"}, {"run6.MDB", "run6.MDB"}, {"run 7.mdb", "run 7.mdb"}};
  for (const auto& c : cases) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectSaveFile("Save As", folder + "/" + c.typed);
    click("mnuNewDb");
    EXPECT_EQ(dialogs.pending(), 0u) << c.typed;
    EXPECT_TRUE(dialogs.transcript().size() == 1) << c.typed;
    EXPECT_EQ(window->CurrentProject(), folder + "/" + c.created) << c.typed;
    // The one row in tbldbdesc shows that the new file has the template's content, and the empty
    // tree below shows that it brings no recipes.
    EXPECT_EQ(rowCount(folder + "/" + c.created, "SELECT * FROM tbldbdesc"), 1) << c.typed;
    EXPECT_EQ(window->TreeView1_->topLevelItemCount(), 0) << c.typed;
  }
  EXPECT_FALSE(stdfs::exists(folder + "/run6.MDB.mdb"));
}

TEST_F(ProjectDatabaseTest, ANewDatabaseIsRefusedWithoutANameOrOverAnExistingFile) {
  open(project);
  // The write time is compared at the end, so a file that was overwritten would be noticed even if
  // its name and the current project stayed the same.
  const auto before = stdfs::last_write_time(project);
  struct Case {
    std::optional<std::string> answer;
    const char* message;
  };
  // The bare pattern "*.MDB" counts as no name. The last case cuts the four characters ".mdb" off
  // the project's path, so the file is found to exist only if the check comes after the extension
  // has been added.
  const Case cases[] = {
      {std::nullopt, "You must enter a database name for this function to work.  Action aborted!"},
      {"", "You must enter a database name for this function to work.  Action aborted!"},
      {"*.MDB", "You must enter a database name for this function to work.  Action aborted!"},
      {project.substr(0, project.size() - 4), "File already exist.  Please choose a new name."},
  };
  for (const auto& c : cases) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectSaveFile("Save As", c.answer).expectMsgBox(c.message, ui::vbOK);
    // The tool name ends in "DB" here and in "Db" in the other tests. Both spellings must reach
    // the same command.
    click("mnuNewDB");
    EXPECT_EQ(dialogs.pending(), 0u) << c.message;
  }
  EXPECT_EQ(window->CurrentProject(), project);
  EXPECT_EQ(stdfs::last_write_time(project), before);
}

TEST_F(ProjectDatabaseTest, ANewDatabaseOffersToSaveAChangedScriptFirst) {
  open(project);
  changedScript();
  ui::ScriptedDialogs dialogs;
  // The save offer has to come before the question for a file name, so its cancellation ends the
  // command with the old project still current.
  dialogs.expectForm("frmSaveRecipe", pressing("AbortBtn"));
  click("mnuNewDb");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(dialogs.transcript().size(), 1u) << "no file dialog after Cancel";
  EXPECT_EQ(window->CurrentProject(), project);
}

// The commands replace every working copy: a changed Last Run copy is offered as well.
TEST_F(ProjectDatabaseTest, TheCommandsThatReplaceTheCopiesOfferAChangedLastRunCopyFirst) {
  open(project);
  window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("Films"), com::Variant("Gold")});
  // Adds the Last Run copy beside the Normal one, which makes the two copies counted below. Only
  // Last Run is marked as changed, so an offer that looked at the Normal copy alone would not
  // appear.
  window->ScriptObj().Runcopy("Normal");
  window->ScriptObj().MarkDirty("Last Run", true);
  // The three commands can run one after another on the same state, because AbortBtn keeps both
  // copies and leaves Last Run marked as changed.
  for (const char* name : {"FMOpen", "Mnu1", "mnuNewDb"}) {
    SCOPED_TRACE(name);
    ui::ScriptedDialogs dialogs;
    dialogs.expectForm("frmSaveRecipe", [](ui::ModalDialog& shown) {
      auto& dialog = dynamic_cast<QWidget&>(shown);
      EXPECT_EQ(dialog.windowTitle(), "The script in Last Run is to be saved.");
      dialog.findChild<QPushButton*>("AbortBtn")->click();
    });
    click(name);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(dialogs.transcript().size(), 1u) << "nothing more after Cancel";
    EXPECT_EQ(window->ScriptObj().ScriptCnt(), 2) << "the copies kept";
  }
}

TEST_F(ProjectDatabaseTest, TheDatabaseCommandsWaitForTheEndOfARun) {
  open(project);
  for (const char* name : {"FMOpen", "Mnu1", "mnuNewDb", "mnuCompact", "mnuBackup", "mnuAQuick"}) {
    // Exactly one of the two flags is set in each pass, first run.active and then inscan, so
    // either one alone must be enough for the refusal.
    for (bool acquiring : {true, false}) {
      run.active = acquiring;
      window->ScriptObj().inscan = !acquiring;
      ui::ScriptedDialogs dialogs;
      dialogs.expectMsgBox(kRunRefusal, ui::vbOK);
      click(name);
      EXPECT_EQ(dialogs.pending(), 0u) << name;
      EXPECT_EQ(dialogs.transcript().size(), 1u) << name;
    }
  }
  // The last pass leaves inscan set, so both flags are cleared before the window is taken down.
  run.active = false;
  window->ScriptObj().inscan = false;
  EXPECT_EQ(window->CurrentProject(), project);
}

TEST_F(ProjectDatabaseTest, TheRequestsNeedAnOpenDatabaseAndAClosedPositionTable) {
  // The project is not opened until after this loop, so both commands must stop at the missing
  // database.
  for (const char* name : {"mnuCompact", "mnuBackup"}) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("You must have a database open before using this function.  Action Aborted!", ui::vbOK);
    click(name);
    EXPECT_EQ(dialogs.pending(), 0u) << name;
  }
  open(project);
  const std::pair<const char*, const char*> refusals[] = {
      {"mnuCompact", "You must close the Position Table before Compacting database."},
      {"mnuBackup", "You must close the Position Table before Backing up database."},
      {"FMOpen", "You must close the Position Table before opening a new database."},
      {"mnuNewDb", "You must close the Position Table before opening a new database."},
  };
  // A form of this name stands in for the open Position Table. It lives until the end of the test,
  // so every command in the loop meets it.
  ui::Form table("TblPosM");
  for (const auto& [name, message] : refusals) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(message, ui::vbOK);
    click(name);
    EXPECT_EQ(dialogs.pending(), 0u) << name;
    EXPECT_EQ(dialogs.transcript().size(), 1u) << name;
  }
}

// The answers to the two questions in the order they are asked, and whether a request must result.
// With vbCancel in closed the second question is not asked, and shutDown has no effect.
struct CompactCase {
  ui::MsgBoxResult closed, shutDown;
  bool recorded;
};

// The obsolete spectra go only with the request: a declined one leaves every row.
TEST_F(ProjectDatabaseTest, CompactionRecordsItsRequestAndDeletesObsoleteRowsOnlyAfterYes) {
  addSpectra(project);
  // The accepted case has to come last, because it deletes rows and closes the window that the
  // cases before it still need.
  const CompactCase cases[] = {
      {ui::vbCancel, ui::vbYes, false}, {ui::vbOK, ui::vbNo, false}, {ui::vbOK, ui::vbYes, true}};
  open(project);
  for (const auto& c : cases) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(kCloseQuestion + project + ", in all applications", c.closed);
    if (c.closed == ui::vbOK)
      dialogs.expectMsgBox("The database will be compacted during the shut down.  Do you want to continue?",
                           c.shutDown);
    click("mnuCompact");
    EXPECT_EQ(dialogs.pending(), 0u);
    // For a declined case the request is absent, both tables keep 2 rows and the window stays. For
    // the accepted one the request is there, each table is down to 1 row and the window is gone.
    EXPECT_EQ(requestValue("Compact").has_value(), c.recorded);
    EXPECT_EQ(rowCount(project, "SELECT * FROM RawDataSets"), c.recorded ? 1 : 2);
    EXPECT_EQ(rowCount(project, "SELECT * FROM DataSets"), c.recorded ? 1 : 2);
    EXPECT_EQ(ui::isFormLoaded("MoldedMain"), !c.recorded);
  }
  EXPECT_EQ(requestValue("Compact"), project);
}

// The window system refuses the close: the program stays and the request stays recorded.
TEST_F(ProjectDatabaseTest, ARefusedCloseKeepsTheCompactionRequest) {
  open(project);
  struct RefuseClose : QObject {
    // Returning true stops the event in the filter, so the window's own close handling never sees
    // it.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Close; }
  } refuse;
  window->installEventFilter(&refuse);
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(kCloseQuestion, ui::vbOK).expectMsgBox("compacted during the shut down", ui::vbYes);
  click("mnuCompact");
  EXPECT_TRUE(ui::isFormLoaded("MoldedMain"));
  EXPECT_EQ(requestValue("Compact"), project);
  // Taken off again so that a later close of the window is no longer swallowed.
  window->removeEventFilter(&refuse);
}

// Each test starts with the project open and two rows in each spectrum table, one of them
// obsolete. The base constructor has already created the project and the window by then.
class BackupTest : public ProjectDatabaseTest {
 protected:
  BackupTest() {
    addSpectra(project);
    open(project);
  }
  // The backup command up to its window, which `drive` answers.
  void backUp(ui::ScriptedDialogs& dialogs, const std::function<void(vorndialogs::frmBackup&)>& drive) {
    // The answers are queued in the order the command asks for them. `drive` runs while the dialog
    // is open and can queue further answers on the same `dialogs`, which then follow frmBackup in
    // the sequence.
    dialogs.expectMsgBox(kCloseQuestion, ui::vbOK)
        .expectMsgBox("The database will be backed-up during the shut down.  Do you want to continue?", ui::vbYes)
        .expectForm("frmBackup", [drive](ui::ModalDialog& shown) {
          auto& dialog = dynamic_cast<vorndialogs::frmBackup&>(shown);
          drive(dialog);
          // A dialog that `drive` leaves open is cancelled here, since otherwise the modal call
          // would not return and the test would hang.
          if (dialog.isVisible()) dialog.CancelBtn->click();
        });
    click("mnuBackup");
  }
  void target(vorndialogs::frmBackup& dialog, const std::string& path) {
    dialog.Backuptxt->setText(QString::fromStdString(path));
  }
  // Checks both effects of a confirmed backup: no request is recorded, and the obsolete row is
  // still there, which makes 2 rows.
  bool untouched() { return !requestValue("Backup") && rowCount(project, "SELECT * FROM RawDataSets") == 2; }
};

TEST_F(BackupTest, TheProposedTargetIsTheBackupLocationOrTheDatabaseWithBak) {
  for (const char* location : {"", "/backups/p.mdb"}) {
    // Written before the command runs, since the dialog already shows its proposal when the driver
    // gets to it. The second pass can use the same window because the first one ended with Cancel.
    registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey).writeString("BackupLoc", location);
    ui::ScriptedDialogs dialogs;
    std::string shown;
    backUp(dialogs, [&](vorndialogs::frmBackup& dialog) {
      shown = dialog.Backuptxt->text().toStdString();
      EXPECT_EQ(dialog.windowTitle(), "Backup the current database.");
    });
    // A location with at least one character is proposed as it stands. Otherwise the proposal is
    // the full database path with .bak added after its extension, so first.mdb gives
    // first.mdb.bak.
    EXPECT_EQ(shown, *location ? location : project + ".bak");
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(untouched()) << "Cancel records nothing and keeps the program open";
    EXPECT_TRUE(ui::isFormLoaded("MoldedMain"));
  }
}

TEST_F(BackupTest, BackupNowRecordsTheRequestDeletesTheObsoleteRowsAndEndsTheProgram) {
  const std::string copy = fs::dataFolder().string() + "/copy.mdb";
  ui::ScriptedDialogs dialogs;
  backUp(dialogs, [&](vorndialogs::frmBackup& dialog) {
    // Queued inside the driver because the question comes only when UpdateBtn is pressed, with the
    // dialog already open.
    dialogs.expectMsgBox("Using this function will close the current session.  Proceed?", ui::vbYes);
    target(dialog, copy);
    dialog.UpdateBtn->click();
  });
  EXPECT_EQ(dialogs.pending(), 0u);
  // Backup names the database to copy and BackupDest the file to write. The obsolete row is
  // deleted from the database itself, so the count below falls from 2 to 1.
  EXPECT_EQ(requestValue("Backup"), project);
  EXPECT_EQ(requestValue("BackupDest"), copy);
  EXPECT_EQ(rowCount(project, "SELECT * FROM RawDataSets"), 1);
  EXPECT_FALSE(ui::isFormLoaded("MoldedMain"));
}

TEST_F(BackupTest, NoToEitherQuestionKeepsTheDialogOpenAndTheFileInPlace) {
  const std::string existing = newProject("existing.mdb");
  ui::ScriptedDialogs dialogs;
  backUp(dialogs, [&](vorndialogs::frmBackup& dialog) {
    // The first press stops at the session question. The second one gets past it and stops at the
    // overwrite question, which appears only because the target now exists.
    dialogs.expectMsgBox("Using this function will close the current session.  Proceed?", ui::vbNo);
    dialog.UpdateBtn->click();
    EXPECT_TRUE(dialog.isVisible());
    target(dialog, existing);
    dialogs.expectMsgBox("Using this function will close the current session.  Proceed?", ui::vbYes)
        .expectMsgBox("The target file name already exist.  Do you want to over write it?", ui::vbNo);
    dialog.UpdateBtn->click();
    EXPECT_TRUE(dialog.isVisible());
  });
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(stdfs::exists(existing));
  EXPECT_TRUE(untouched());
}

TEST_F(BackupTest, AnExistingTargetIsDeletedAfterYes) {
  const std::string existing = newProject("existing.mdb");
  ui::ScriptedDialogs dialogs;
  backUp(dialogs, [&](vorndialogs::frmBackup& dialog) {
    target(dialog, existing);
    dialogs.expectMsgBox("Using this function will close the current session.  Proceed?", ui::vbYes)
        .expectMsgBox("The target file name already exist.  Do you want to over write it?", ui::vbYes);
    dialog.UpdateBtn->click();
  });
  EXPECT_EQ(dialogs.pending(), 0u);
  // The old file is gone as soon as the command returns, and only the recorded request still names
  // its path.
  EXPECT_FALSE(stdfs::exists(existing));
  EXPECT_EQ(requestValue("BackupDest"), existing);
}

// Another spelling, a symbolic and a hard link to the open database all name it.
TEST_F(BackupTest, TheOpenDatabaseIsRefusedByAnyNameThatReachesIt) {
  const stdfs::path folder = stdfs::path(project).parent_path();
  // Comparing path texts would miss both links. Resolving the paths would catch the symbolic one
  // but not the hard one, whose resolved path is still its own, so the check has to recognise the
  // file itself.
  stdfs::create_symlink(project, folder / "linked.mdb");
  stdfs::create_hard_link(project, folder / "hard.mdb");
  const auto before = stdfs::current_path();
  // "./first.mdb" is resolved against the current directory, which therefore has to be the
  // database's folder.
  stdfs::current_path(folder);
  for (const std::string& name : {project, std::string("./first.mdb"), (folder / "linked.mdb").string(),
                                  (folder / "sub" / ".." / "hard.mdb").string()}) {
    // The folder must exist for "sub/../hard.mdb" to be resolved. Creating it again in the later
    // passes does nothing.
    stdfs::create_directories(folder / "sub");
    ui::ScriptedDialogs dialogs;
    backUp(dialogs, [&](vorndialogs::frmBackup& dialog) {
      target(dialog, name);
      dialogs.expectMsgBox("Using this function will close the current session.  Proceed?", ui::vbYes)
          .expectMsgBox("You may not use the same name as the current database.  Action aborted.", ui::vbOK);
      dialog.UpdateBtn->click();
      EXPECT_TRUE(dialog.isVisible()) << name;
    });
    EXPECT_EQ(dialogs.pending(), 0u) << name;
    EXPECT_TRUE(stdfs::exists(project)) << name;
    EXPECT_TRUE(untouched()) << name;
  }
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow.
  stdfs::current_path(before);
}

TEST_F(BackupTest, BrowseTakesTheChosenFileAndKeepsTheTextWhenCancelled) {
  ui::ScriptedDialogs dialogs;
  backUp(dialogs, [&](vorndialogs::frmBackup& dialog) {
    // The cancelled choice comes first, while the field still holds the proposed name, so an
    // emptied field would be noticed.
    dialogs.expectOpenFile("Open", std::nullopt);
    dialog.DbBrowse->click();
    EXPECT_EQ(dialog.Backuptxt->text().toStdString(), project + ".bak");
    dialogs.expectOpenFile("Open", "/media/usb/p.mdb");
    dialog.DbBrowse->click();
    EXPECT_EQ(dialog.Backuptxt->text().toStdString(), "/media/usb/p.mdb");
  });
  EXPECT_EQ(dialogs.pending(), 0u);
}

// A registry that takes no writes: the failure is shown and the program stays.
TEST_F(BackupTest, AFailedRegistryWriteIsReportedAndTheProgramStaysOpen) {
  ui::ScriptedDialogs dialogs;
  backUp(dialogs, [&](vorndialogs::frmBackup& dialog) {
    target(dialog, fs::dataFolder().string() + "/copy.mdb");
    dialogs.expectMsgBox("Using this function will close the current session.  Proceed?", ui::vbYes)
        .expectMsgBox("The backup request could not be recorded.  The error was '", ui::vbOK);
    // The hive refuses writes only around the button press and is writable again before the dialog
    // is cancelled, so the failure stays within this one step.
    registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true);
    dialog.UpdateBtn->click();
    registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, false);
    EXPECT_TRUE(dialog.isVisible());
  });
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(requestValue("Backup"));
  EXPECT_TRUE(ui::isFormLoaded("MoldedMain"));
}

}  // namespace
}  // namespace vorncap::test
