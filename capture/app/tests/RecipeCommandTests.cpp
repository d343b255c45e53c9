// The recipe commands of the bar: new recipe entries, saving the shown working copy, the refresh
// of the Normal copy after its recipe was saved from the Last Run copy, and the quick recipe.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "WindowTest.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncore/SharedModules.h"
#include "vorndialogs/ImportDlg.h"
#include "vorndialogs/frmNewRecipe.h"

namespace vorncap::test {
namespace {

using Names = std::vector<std::string>;

// Unlike a bare WindowTest, this one has its project loaded and the tree filled before each test
// begins, with Films/Gold as the only recipe.
class RecipeCommandTest : public WindowTest {
 protected:
  RecipeCommandTest() : project(newProject("recipes.mdb")) {
    addRecipe(project, "Films", "Gold", 2);
    window = start();
    window->show();
    window->LoadProject(project);
    window->FillList();
  }

  void click(const char* name) const { window->ActiveBar1_Click(name); }
  // Reads the project file itself, not the tree, as "category/name/description" in ID order. Nz
  // turns a Null description into an empty text, so the fixture's recipe reads "Films/Gold/".
  Names recipes() const {
    Names names;
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    for (auto rows = db->OpenRecordset("SELECT * FROM tblExperiment ORDER BY ID"); !rows->Eof(); rows->MoveNext())
      names.push_back((*rows)["project name"].Value().toString() + "/" + (*rows)["experiment name"].Value().toString() +
                      "/" + vorncore::Nz((*rows)["experiment desc"].Value(), com::Variant("")).toString());
    return names;
  }
  // The new-recipe dialog answered with these texts and its Save or Cancel button.
  static ui::ScriptedDialogs::FormDriver newRecipe(const char* category, const char* name, const char* description,
                                                   bool save = true) {
    // The lambda copies the pointers, not the texts, so the strings passed in must still exist
    // when the dialog is shown. Literals do.
    return [=](ui::ModalDialog& shown) {
      auto& dialog = dynamic_cast<vorndialogs::frmNewRecipe&>(shown);
      dialog.txtCategName->setText(category);
      dialog.txtRecipeName->setText(name);
      dialog.txtRecipeDesc->setText(description);
      (save ? dialog.cmbSave : dialog.cmbCancel)->click();
    };
  }
  // The function names of a working copy's lines in the program database, in order.
  Names copyLines(const char* head) const {
    // `head` is an SQL condition on tblExperiment that picks the working copy, such as "islast =
    // True" for Last Run. It goes into the statement as it stands.
    Names names;
    auto rows = databases.ProgramDb->OpenRecordset(
        std::string("SELECT funcName FROM tblExpList WHERE ExperimentLink IN (SELECT ID FROM tblExperiment WHERE ") +
        head + ") ORDER BY Sort");
    for (; !rows->Eof(); rows->MoveNext()) names.push_back((*rows)["funcName"].Value().toString());
    return names;
  }

  std::string project;
  MoldedMain* window = nullptr;
};

TEST_F(RecipeCommandTest, ANewRecipeIsAddedAsEnteredAndTheTreeShowsIt) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectForm("frmNewRecipe", newRecipe("Oxides", "Alumina", "Al 2p"));
  click("Newrecipe");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(recipes(), (Names{"Films/Gold/", "Oxides/Alumina/Al 2p"}));
  EXPECT_EQ(window->TreeView1_->topLevelItemCount(), 2);
}

TEST_F(RecipeCommandTest, ACancelledEmptyOrTakenNameAddsNothing) {
  struct Case {
    const char *category, *name;
    bool save;
    const char* message;
  };
  // A name of blanks counts as empty, and "FILMS/gold" is taken because Films/Gold exists and
  // letter case is ignored. The cancelled case has no message, so any message box there would be
  // unexpected.
  const Case cases[] = {
      {"Oxides", "Alumina", false, nullptr},
      {"Oxides", "  ", true, "You must enter a category and a recipe name.  Action aborted!"},
      {"", "Alumina", true, "You must enter a category and a recipe name.  Action aborted!"},
      {"FILMS", "gold", true, "This recipe name is already in use.  Please choose another."},
  };
  for (const auto& c : cases) {
    ui::ScriptedDialogs dialogs;
    dialogs.expectForm("frmNewRecipe", newRecipe(c.category, c.name, "", c.save));
    if (c.message) dialogs.expectMsgBox(c.message, ui::vbOK);
    click("Newrecipe");
    EXPECT_EQ(dialogs.pending(), 0u) << c.name;
    EXPECT_EQ(recipes(), (Names{"Films/Gold/"})) << c.name;
  }
  EXPECT_EQ(window->TreeView1_->topLevelItemCount(), 1);
}

class NoProjectTest : public WindowTest {};

TEST_F(NoProjectTest, TheRecipeCommandsNeedAnOpenProject) {
  MoldedMain* window = start();
  ui::ScriptedDialogs dialogs;
  // Newrecipe and GetRemote refuse with their own message. The quick recipe fails further on, and
  // its error comes back inside the general message for a failed command.
  dialogs.expectMsgBox("You must open a project database before using this function.", ui::vbOK)
      .expectMsgBox("You must open a project database before using this function.", ui::vbOK)
      .expectMsgBox(
          "There was an error while trying to process this command.  The error was 'No project database is "
          "open.  Please attempt",
          ui::vbOK);
  window->ActiveBar1_Click("Newrecipe");
  window->ActiveBar1_Click("GetRemote");
  window->ActiveBar1_Click("mnuAQuick");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(window->ScriptObj().ScriptCnt(), 0);
}

// A lone recipe of the other database goes to the category selected in the window's tree, and the
// tree shows it.
TEST_F(RecipeCommandTest, TheImportWindowCopiesARecipeIntoTheSelectedCategory) {
  const std::string other = newProject("other.mdb");
  addRecipe(other, "Oxides", "Alumina", 3);
  window->TreeView1_->expandAll();
  // Selects the recipe Gold, not a category, so the copy has to go to the category above it, which
  // is Films.
  window->TreeView1_->setCurrentItem(window->TreeView1_->topLevelItem(0)->child(0));
  ui::ScriptedDialogs dialogs;
  dialogs.expectOpenFile("Open", other);
  click("GetRemote");
  // The window is modeless, so the click returns while it is open. The test therefore finds it in
  // the list of forms and works it directly instead of through a scripted driver.
  auto* dialog = dynamic_cast<vorndialogs::ImportDlg*>(ui::forms().find("ImportDlg"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible()) << "modeless";
  EXPECT_EQ(dialog->parentWidget(), window);
  dialog->TreeView1->expandAll();
  dialog->TreeView1->setCurrentItem(dialog->TreeView1->topLevelItem(0)->child(0));
  // The key press marks the current recipe, Alumina, which CopyBtn then copies.
  QTest::keyClick(dialog->TreeView1, Qt::Key_Space);
  dialog->CopyBtn->click();
  // This fixture's click() does not deliver deferred deletes, so it is done here before asking
  // whether the window is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(ui::isFormLoaded("ImportDlg"));
  EXPECT_EQ(recipes(), (Names{"Films/Gold/", "Films/Alumina/"}));
  ASSERT_EQ(window->TreeView1_->topLevelItemCount(), 1);
  EXPECT_EQ(window->TreeView1_->topLevelItem(0)->childCount(), 2);
}

TEST_F(RecipeCommandTest, AQuickCopyIsNotSavedInPlace) {
  window->ScriptTab_->addTab("Quick");
  window->ScriptTab(3);
  // Stops the test if the tab did not change, since the save commands below would then act on
  // another copy.
  ASSERT_EQ(window->ScriptTab(), 3);
  ui::ScriptedDialogs dialogs;
  for (int i = 0; i < 2; ++i)
    dialogs.expectMsgBox("You may not save a quick recipe.  Use Save AS function to save this script.", ui::vbOK);
  click("save");
  click("toolsave");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(dialogs.transcript().size(), 2u);
}

// The Normal copy names the Last Run copy's recipe in other letter case: saving the Last Run copy
// reads the Normal copy again, so that it shows what was saved.
TEST_F(RecipeCommandTest, SavingTheLastRunCopyRefreshesTheNormalCopyOfTheSameRecipe) {
  // "FILMS" differs from the recipe's category only in letter case and must refresh the Normal
  // copy. "Layers" is another category and must leave that copy alone.
  for (const char* category : {"FILMS", "Layers"}) {
    SCOPED_TRACE(category);
    window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("Films"), com::Variant("Gold")});
    ASSERT_TRUE(window->ScriptObj().Runcopy("Normal"));
    auto& programDb = *databases.ProgramDb;
    const std::string saved = std::string("Saved from ") + category;
    // Marks the Last Run lines directly in the program database, so their text shows later where
    // the lines of the Normal copy came from.
    programDb.Execute("UPDATE tblExpList SET funcName = '" + saved +
                      "' WHERE ExperimentLink IN (SELECT ID FROM tblExperiment WHERE islast = True)");
    programDb.Execute(std::string("UPDATE tblExperiment SET [project name] = '") + category +
                      "' WHERE IsRunning = True AND islast = False");
    // Shows the Last Run copy, because the save command acts on the copy whose tab is selected.
    window->ScriptTab(2);
    const Names before = copyLines("IsRunning = True AND islast = False");
    ui::ScriptedDialogs dialogs;
    click("save");
    // No dialog is scripted or expected, so whatever the transcript holds is reported as a failure
    // with its text.
    for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
    const bool same = std::string(category) == "FILMS";
    // The recipe was added with two lines, so the saved text must appear twice.
    EXPECT_EQ(copyLines("islast = True"), (Names{saved, saved}));
    EXPECT_EQ(copyLines("IsRunning = True AND islast = False"), same ? (Names{saved, saved}) : before);
    window->ScriptTab(1);
    for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  }
}

TEST_F(RecipeCommandTest, TheQuickRecipeBecomesTheNormalCopyOfANewQuickDocument) {
  ui::ScriptedDialogs dialogs;
  click("mnuAQuick");
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  std::string path, category, recipe, saved;
  window->ScriptObj().GetNormalScripDetails(path, category, recipe, saved);
  // The copy's category is expected in lower case, while the document below carries "A Quickie",
  // so the two are compared with different texts.
  EXPECT_EQ(category + "/" + recipe, "a quickie/Quick spectrum");
  EXPECT_EQ(com::getProperty(window->DocCtl1->control(), "ProjectName").toString(), "A Quickie");
  EXPECT_EQ(com::getProperty(window->DocCtl1->control(), "Expname").toString(), "A Temp");
}

// The quick recipe closes the document: a changed one is first saved in place, an unchanged one
// is not.
TEST_F(RecipeCommandTest, TheQuickRecipeSavesAChangedDocumentFirst) {
  // The first run creates the quick document whose saving is checked below.
  click("mnuAQuick");
  const auto documents = [&] {
    return dao::DBEngine::instance()
        .OpenDatabase(project)
        ->OpenRecordset("SELECT * FROM RawtblDoc", dao::dbOpenSnapshot)
        ->RecordCount();
  };
  // The unchanged document goes first, so the count must still be 0 after that pass and 1 after
  // the changed one.
  for (bool changed : {false, true}) {
    com::Variant doc = com::getProperty(window->GetPgraph(), "cdoc");
    // pdispVal may be read only if the variant holds a dispatch pointer, so any other type ends
    // the test here.
    ASSERT_EQ(doc.type(), VT_DISPATCH);
    com::putProperty(doc.pdispVal, "IsDirty", com::Variant(changed));
    ui::ScriptedDialogs dialogs;
    // The script's own save question is answered No, so a row in RawtblDoc can come only from the
    // document.
    dialogs.expectMsgBox("The current script has been changed.", ui::vbNo);
    click("mnuAQuick");
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(documents(), changed ? 1 : 0) << changed;
  }
}

}  // namespace
}  // namespace vorncap::test
