/*
 * Drives the recipe browser and the dialogs that save or name recipes against a project database
 * copied from a template. Tests add rows to tblExperiment, the browser turns them into a tree of
 * categories and recipes, and a pasted pick is looked up again by the ID in the node's tag to fill
 * the calling dialog's fields. Modal forms are answered by callbacks queued in ScriptedDialogs.
 * The browser opened by the save dialog is instead reached through a zero timer, set before the
 * click because the click returns only once the browser has been answered. Loaded forms are found
 * by name in ui::forms(), a list shared by the dialogs and the fixture.
 */
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "testing/MachineRootTest.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "ui/Twips.h"
#include "uitesting/UiTest.h"
#include "vorndialogs/frmNewRecipe.h"
#include "vorndialogs/frmOverWriteConfirm.h"
#include "vorndialogs/frmSaveExp.h"
#include "vorndialogs/frmSaveRecipe.h"
#include "vorndialogs/frmrecipebrowse.h"

namespace vorndialogs {
namespace {

using Names = std::vector<std::string>;

// A nullopt is stored as Null, which the browser treats differently from a text in some places.
// The category goes to the field "project name" and the name to "experiment name".
struct Recipe {
  std::optional<std::string> category, name, description;
};

// A project database with recipes; the browser left loaded by a test is unloaded after it.
class DialogsTest : public ::testing::MachineRootTest {
 protected:
  // The base class is built first, so its path is ready here. copy_file throws if the target
  // exists, so the machine root must not hold a project.mdb yet.
  DialogsTest() : projectPath((machineRootPath() / "project.mdb").string()) {
    ui::testing::application();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", projectPath);
  }
  ~DialogsTest() override {
    // The test body has ended by now, so forms built on its stack are already destroyed; what can
    // remain are forms on the heap, such as a browser left hidden after a failed pick.
    for (const char* name : {"frmrecipebrowse", "frmNewRecipe", "frmSaveRecipe", "frmSaveExp", "frmOverWriteConfirm"})
      if (ui::Form* form = ui::forms().find(name)) delete form;
  }

  // The IDs of the recipes added.
  std::vector<long> add(const std::string& path, const std::vector<Recipe>& recipes) {
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    auto rows = db->OpenRecordset("tblExperiment");
    std::vector<long> ids;
    for (const auto& recipe : recipes) {
      rows->AddNew();
      auto put = [&](const char* field, const std::optional<std::string>& value) {
        (*rows)[field] = value ? com::Variant(*value) : com::Variant::null();
      };
      put("project name", recipe.category);
      put("experiment name", recipe.name);
      put("experiment desc", recipe.description);
      // The ID is read between AddNew and Update, while the new row is the one being edited. After
      // Update, DAO goes back to the record that was current before, so the same read would give
      // another row's ID or fail.
      ids.push_back((*rows)["ID"].Value().toLong());
      rows->Update();
    }
    return ids;
  }
  std::vector<long> add(const std::vector<Recipe>& recipes) { return add(projectPath, recipes); }

  // Each node as key, text, tag and the parent's key.
  static std::vector<Names> nodes(const frmrecipebrowse& browser) {
    std::vector<Names> found;
    for (int i = 0; i < browser.TreeView1->topLevelItemCount(); ++i) {
      auto* category = browser.TreeView1->topLevelItem(i);
      found.push_back({ui::KeyedTree::key(category).toStdString(), category->text(0).toStdString(),
                       ui::KeyedTree::tag(category).toStdString(), ""});
      for (int j = 0; j < category->childCount(); ++j) {
        auto* recipe = category->child(j);
        // The last entry finds the category's own row in the list. With the category at index 1,
        // the first recipe sees a size of 2 and gets 2 - 0 - 1 = 1, the second a size of 3 and
        // gets 3 - 1 - 1 = 1.
        found.push_back({ui::KeyedTree::key(recipe).toStdString(), recipe->text(0).toStdString(),
                         ui::KeyedTree::tag(recipe).toStdString(), found[found.size() - j - 1][0]});
      }
    }
    return found;
  }

  // Picks the node (none: no node) in the browser and pastes, or cancels.
  static void pick(frmrecipebrowse& browser, const QString& key, bool paste = true) {
    browser.TreeView1->setCurrentItem(key.isEmpty() ? nullptr : browser.TreeView1->node(key));
    (paste ? browser.PasteBtn : browser.Cancelbtn)->click();
  }
  static std::function<void(ui::ModalDialog&)> picking(const QString& key, bool paste = true) {
    // The key and the flag are captured by copy because the callback runs after this function has
    // returned. The cast to a reference throws if some other form is shown.
    return [=](ui::ModalDialog& shown) { pick(dynamic_cast<frmrecipebrowse&>(shown), key, paste); };
  }

  const std::string projectPath;
};

// The recipe browser

TEST_F(DialogsTest, TheBrowserShowsCategoriesAboveTheirRecipes) {
  // The rows cover a category with no recipe, recipes without a name, a missing description, and
  // two categories that differ only in case.
  const auto ids = add({{"Steel", "Depth", "deep"},
                        {"Steel", "Other", std::nullopt},
                        {"Empty", std::nullopt, std::nullopt},
                        {"Lone", std::nullopt, "first"},
                        {"Lone", std::nullopt, "second"},
                        {"steel", "Zinc", "small letters"}});
  const auto id = [&](int i) { return std::to_string(ids[i]); };
  frmrecipebrowse browser;
  ui::ScriptedDialogs dialogs;
  // Opening a database must leave the process's working folder alone, since relative paths
  // elsewhere depend on it.
  const auto folder = std::filesystem::current_path();
  browser.DatabasePath(projectPath);
  EXPECT_EQ(std::filesystem::current_path(), folder);
  // A category's key is "P" and its name, a recipe's is "E" and its ID. A category carries the ID
  // of its first row as its tag. A first row without a name adds no recipe, so "first" is absent,
  // while the later nameless row appears as ": second". Keys respect case, so "PSteel" and
  // "Psteel" stand side by side.
  EXPECT_EQ(nodes(browser), (std::vector<Names>{{"PEmpty", "Empty", id(2), ""},
                                                {"PLone", "Lone", id(3), ""},
                                                {"E" + id(4), ": second", id(4), "PLone"},
                                                {"PSteel", "Steel", id(0), ""},
                                                {"E" + id(0), "Depth: deep", id(0), "PSteel"},
                                                {"E" + id(1), "Other: ", id(1), "PSteel"},
                                                {"Psteel", "steel", id(5), ""},
                                                {"E" + id(5), "Zinc: small letters", id(5), "Psteel"}}));
  // An empty path keeps the tree; filling from it empties it without a word.
  browser.DatabasePath("");
  EXPECT_EQ(nodes(browser).size(), 8u);
  browser.FillList();
  EXPECT_TRUE(nodes(browser).empty());
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(DialogsTest, CategoriesThatAreNotAdjacentEndTheFillNamingTheDatabase) {
  // Sorted without regard to case, "steel" falls between the two "Steel" rows.
  add({{"Steel", "A", "a"}, {"steel", "B", "b"}, {"Steel", "C", "c"}});
  frmrecipebrowse browser;
  ui::ScriptedDialogs dialogs;
  // The expected text stops where the error's own wording begins, so the test does not depend on
  // that wording.
  dialogs.expectMsgBox(
      "An error occured while trying to access project database: " + projectPath + ".  The error was '", ui::vbOK);
  browser.DatabasePath(projectPath);
  EXPECT_EQ(dialogs.pending(), 0u);
  // The first two rows give two nodes each. The third needs the key "PSteel" again, which is
  // taken, so the fill ends there and the four nodes already added stay.
  EXPECT_EQ(nodes(browser).size(), 4u);
  dialogs.expectMsgBox("An error occured while trying to access project database: /nowhere.mdb", ui::vbOK);
  browser.DatabasePath("/nowhere.mdb");
  EXPECT_EQ(dialogs.pending(), 0u);
  // A database that cannot be opened also empties the tree, so recipes of the previous one are not
  // left on show.
  EXPECT_TRUE(nodes(browser).empty());
}

TEST_F(DialogsTest, TheBrowserEndsWithPasteOrCancelAndFollowsTheDatabaseChosenOrTyped) {
  add({{"Steel", "Depth", "deep"}});
  const std::string other = (machineRootPath() / "other.mdb").string();
  std::filesystem::copy_file(projectPath, other);
  // The copy was made after "Steel" was added, so both files hold it. "Iron" exists in the other
  // file alone, and finding it proves that the tree was refilled from there.
  add(other, {{"Iron", "Core", ""}});
  frmrecipebrowse browser;
  browser.show();
  // No database is set yet, so the tree is empty, and Paste still ends with flag 1. The browser
  // does not check that something is selected; that is left to the dialog that opened it.
  for (auto [button, flag] : {std::pair{browser.PasteBtn, short(1)}, std::pair{browser.Cancelbtn, short(2)}}) {
    browser.show();
    button->click();
    EXPECT_EQ(browser.exitflag, flag);
    EXPECT_FALSE(browser.isVisible());
  }
  ui::ScriptedDialogs dialogs;
  dialogs.expectOpenFile("", other);
  browser.DbBrowse->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(browser.DatabasePath(), other);
  EXPECT_NE(browser.TreeView1->node("PIron"), nullptr);

  // Typed: the tree follows when the box loses the focus with another text.
  auto focus = [&](QEvent::Type type) {
    QFocusEvent event(type);
    QCoreApplication::sendEvent(browser.dbname, &event);
  };
  focus(QEvent::FocusIn);
  browser.dbname->setText(QString::fromStdString(projectPath));
  focus(QEvent::FocusOut);
  EXPECT_NE(browser.TreeView1->node("PSteel"), nullptr);
  // With the tree emptied by hand, gaining and losing the focus without a change of text must not
  // refill it.
  browser.TreeView1->clearNodes();
  focus(QEvent::FocusIn);
  focus(QEvent::FocusOut);
  EXPECT_EQ(browser.TreeView1->node("PSteel"), nullptr);
}

// frmNewRecipe

TEST_F(DialogsTest, TheNewRecipeResultIsOneOnlyAfterSave) {
  const std::pair<const char*, std::function<void(frmNewRecipe&)>> cases[] = {
      {"1", [](frmNewRecipe& form) { form.cmbSave->click(); }},
      {"0", [](frmNewRecipe& form) { form.cmbCancel->click(); }},
      {"0", [](frmNewRecipe& form) { form.close(); }},
  };
  for (const auto& [result, press] : cases) {
    // Built on the heap because closing may unload the form. It is deleted below only if it is
    // still listed as loaded, so that the next case starts with a new one.
    auto* form = new frmNewRecipe;
    EXPECT_EQ(form->Label2->text(), "Recipe  Name");
    ui::ScriptedDialogs dialogs;
    // press is a structured binding, which a C++17 lambda cannot capture by itself, hence the
    // named reference. The callback must be queued first, as show(true) does not return until the
    // form is answered.
    dialogs.expectForm("frmNewRecipe", [&, &press = press](ui::ModalDialog&) { press(*form); });
    form->show(true);
    EXPECT_EQ(form->result(), result);
    EXPECT_FALSE(form->isVisible());
    if (ui::forms().find("frmNewRecipe")) delete form;
  }
}

TEST_F(DialogsTest, BrowsingFillsTheNewRecipeFromThePickedRecipe) {
  const auto ids = add({{"Steel", "Depth", std::nullopt}, {"Steel", "Other", "second"}});
  frmNewRecipe form;
  form.CurrentProjectDbPath = projectPath;
  // The first recipe has a Null description; the typed text shows that picking it clears the box
  // instead of leaving the old content.
  form.txtRecipeDesc->setText("typed");
  auto fields = [&] {
    return Names{form.txtCategName->text().toStdString(), form.txtRecipeName->text().toStdString(),
                 form.txtRecipeDesc->text().toStdString()};
  };
  ui::ScriptedDialogs dialogs;
  // A category stands for its first row.
  dialogs.expectForm("frmrecipebrowse", picking("PSteel"));
  form.cmbBrowse->click();
  EXPECT_EQ(fields(), (Names{"Steel", "Depth", ""}));
  // A successful pick unloads the browser, unlike a pick that fails, which leaves it loaded and
  // hidden.
  EXPECT_FALSE(ui::isFormLoaded("frmrecipebrowse"));
  dialogs.expectForm("frmrecipebrowse", picking("E" + QString::number(ids[1])));
  form.cmbBrowse->click();
  EXPECT_EQ(fields(), (Names{"Steel", "Other", "second"}));
  // Cancel changes nothing.
  dialogs.expectForm("frmrecipebrowse", picking("E" + QString::number(ids[0]), false));
  form.cmbBrowse->click();
  EXPECT_EQ(fields(), (Names{"Steel", "Other", "second"}));
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(DialogsTest, APickThatNamesNoRecipeRowIsToldAndChangesNothing) {
  const auto ids = add({{"Steel", "Depth", "deep"}});
  frmNewRecipe form;
  form.CurrentProjectDbPath = projectPath;
  struct Case {
    const char* message;
    std::function<void(frmrecipebrowse&)> pickIt;
  };
  // The order matters. The second case needs the recipe row to exist: were its tag made part of
  // the query text, the condition would match that row and no message would appear. The case that
  // deletes the rows therefore comes last.
  const Case cases[] = {
      {"You must select and item from the list before using this function.",
       [](frmrecipebrowse& browser) { pick(browser, {}); }},
      // The tag is a value for the lookup, never part of its text.
      {"The record no longer exist in the recipe table",
       [](frmrecipebrowse& browser) {
         browser.TreeView1->addNode({}, "Px", "x", "0 OR ID > 0");
         pick(browser, "Px");
       }},
      {"The record no longer exist in the recipe table",
       [&](frmrecipebrowse& browser) {
         // The tree was filled when the browser opened, so the node outlives its row and the
         // lookup after Paste finds nothing.
         dao::DBEngine::instance().OpenDatabase(projectPath)->Execute("DELETE FROM tblExperiment");
         pick(browser, "E" + QString::number(ids[0]));
       }},
  };
  // From the second case on, a browser is already loaded when the button is pressed, so browsing
  // with one left over is covered too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ui::ScriptedDialogs dialogs;
    dialogs.expectForm("frmrecipebrowse",
                       [&](ui::ModalDialog& shown) { c.pickIt(dynamic_cast<frmrecipebrowse&>(shown)); });
    dialogs.expectMsgBox(c.message, ui::vbOK);
    form.cmbBrowse->click();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(form.txtCategName->text(), "");
    // The browser stays loaded, hidden.
    EXPECT_TRUE(ui::isFormLoaded("frmrecipebrowse"));
  }
}

// frmSaveRecipe

TEST_F(DialogsTest, EachButtonOfTheSaveDialogGivesItsAnswerAndHidesIt) {
  frmSaveRecipe form;
  EXPECT_EQ(form.windowTitle(), "The recipe defined below has changed");
  for (auto [button, response] :
       {std::pair{form.AbortBtn, 3}, std::pair{form.OverWriteBtn, 1}, std::pair{form.ContinueBtn, 2}}) {
    // Shown again for each button, because the previous click has hidden the form.
    form.show();
    button->click();
    EXPECT_EQ(form.UserResponse, response);
    EXPECT_FALSE(form.isVisible());
  }
  // isHidden() tells the control's own state. The form is hidden by now, so isVisible() would be
  // false for its controls whatever the layout.
  EXPECT_TRUE(form.ProjectTxt->isHidden());
  form.saveAsLayout();
  // Qt keeps heights in whole pixels, so the expected value makes the same trip from twips to
  // pixels and back. A bare 3570 would match only where it is a whole number of pixels, as at 15
  // twips a pixel, where it is 238.
  EXPECT_EQ(form.height(), ui::pixelsToTwips(ui::twipsToPixels(3570)));
  for (QWidget* shown : std::initializer_list<QWidget*>{form.PDBLabel, form.ProjectTxt, form.BrowseBtn, form.CLabel,
                                                        form.CategoryTxt, form.FindRecipeBtn, form.Recipelbl,
                                                        form.RecipeTxt, form.recdesclbl, form.RecipeDescTxt})
    EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
  EXPECT_TRUE(form.ContinueBtn->isHidden());
  EXPECT_TRUE(form.Contlbl->isHidden());
}

TEST_F(DialogsTest, TheFileButtonsWriteTheChosenDatabase) {
  frmSaveRecipe save;
  frmSaveExp saveAs;
  ui::ScriptedDialogs dialogs;
  // The answers are used in this order: a file for the first click, a cancel for the second, and a
  // file for the other dialog. The cancel must leave "/data/a.mdb" in the box.
  dialogs.expectOpenFile("", "/data/a.mdb").expectOpenFile("", std::nullopt).expectOpenFile("", "/data/b.mdb");
  save.BrowseBtn->click();
  save.BrowseBtn->click();
  EXPECT_EQ(save.ProjectTxt->text(), "/data/a.mdb");
  saveAs.BrowseBtn->click();
  EXPECT_EQ(saveAs.ProjectTxt->text(), "/data/b.mdb");
  EXPECT_EQ(dialogs.pending(), 0u);
  saveAs.show();
  saveAs.ContinueBtn->click();
  EXPECT_FALSE(saveAs.isVisible());
  EXPECT_EQ(saveAs.msglbl->text(), "");
}

TEST_F(DialogsTest, FindingARecipeNeedsAnExistingMdbFile) {
  add({{"Steel", "Depth", "deep"}});
  const auto text = (machineRootPath() / "notes.txt").string();
  // The temporary stream is closed at the end of the statement, so the file is on disk before its
  // path is tried.
  std::ofstream(text) << "no database";
  const auto lower = (machineRootPath() / "lower.mdb").string();
  std::filesystem::copy_file(projectPath, lower);
  frmSaveRecipe form;
  // An empty path, a file that does not exist and an existing file with another extension are all
  // turned down with the same message.
  for (const std::string& path : {std::string(), (machineRootPath() / "missing.mdb").string(), text}) {
    SCOPED_TRACE(path);
    form.ProjectTxt->setText(QString::fromStdString(path));
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("You must enter a database name before using this function.", ui::vbOK);
    form.FindRecipeBtn->click();
    EXPECT_EQ(dialogs.pending(), 0u);
  }
  // Small letters pass; the browser, shown beside the dialog, is picked from while it waits.
  form.ProjectTxt->setText(QString::fromStdString(lower));
  // Set before the click, since FindRecipeBtn waits for the browser. The timer fires in the event
  // loop that runs during that wait, when the browser is already loaded and visible.
  QTimer::singleShot(0, [] {
    auto* browser = dynamic_cast<frmrecipebrowse*>(ui::forms().find("frmrecipebrowse"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    pick(*browser, "PSteel");
  });
  ui::ScriptedDialogs dialogs;
  form.FindRecipeBtn->click();
  EXPECT_EQ(form.CategoryTxt->text(), "Steel");
  EXPECT_EQ(form.RecipeTxt->text(), "Depth");
  EXPECT_EQ(form.RecipeDescTxt->text(), "deep");
  EXPECT_FALSE(ui::isFormLoaded("frmrecipebrowse"));
}

TEST_F(DialogsTest, FindingEndsQuietlyOnCancelAndSaysWhenTheDatabaseIsGone) {
  add({{"Steel", "Depth", "deep"}});
  frmSaveRecipe form;
  form.ProjectTxt->setText(QString::fromStdString(projectPath));
  // The node is selected before Cancel is pressed, which shows that a selection alone fills
  // nothing.
  QTimer::singleShot(
      0, [] { pick(dynamic_cast<frmrecipebrowse&>(*ui::forms().find("frmrecipebrowse")), "PSteel", false); });
  form.FindRecipeBtn->click();
  EXPECT_EQ(form.CategoryTxt->text(), "");
  EXPECT_FALSE(ui::isFormLoaded("frmrecipebrowse"));

  const std::string moved = projectPath + ".moved";
  QTimer::singleShot(0, [&] {
    // The file is renamed after the browser has filled its tree but before Paste, so it is the
    // lookup of the picked recipe that finds no database. Renaming it before the click would end
    // in the message about entering a database name instead.
    std::filesystem::rename(projectPath, moved);
    pick(dynamic_cast<frmrecipebrowse&>(*ui::forms().find("frmrecipebrowse")), "PSteel");
  });
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("The database:'" + projectPath + "' could not be opened.", ui::vbOK);
  form.FindRecipeBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(form.CategoryTxt->text(), "");
}

// frmOverWriteConfirm

TEST_F(DialogsTest, ANewExperimentNameIsNeededToContinue) {
  frmOverWriteConfirm form;
  form.show();
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("You must enter an experiment name before using this button.", ui::vbOK);
  form.UseNewBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(form.isVisible());
  // GFlag stays 0 while the dialog is unanswered; a refused click neither sets it nor hides the
  // form. An accepted new name gives 2 and Cancel gives 1.
  EXPECT_EQ(form.GFlag, 0);
  form.NewExp->setText("Run 2");
  form.UseNewBtn->click();
  EXPECT_EQ(form.GFlag, 2);
  EXPECT_FALSE(form.isVisible());
  form.show();
  // Cancel replaces the earlier answer even though the box still holds "Run 2".
  form.CancelBtn->click();
  EXPECT_EQ(form.GFlag, 1);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.Projecttxt->isHidden());
  EXPECT_TRUE(form.Label1->font().bold());
}

}  // namespace
}  // namespace vorndialogs
