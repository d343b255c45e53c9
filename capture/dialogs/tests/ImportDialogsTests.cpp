// The import dialogs over two copies of the delivered project database, the source's stored
// queries giving their fields in another order than the target's.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "testing/MachineRootTest.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vorndialogs/ImportDlg.h"
#include "vorndialogs/ImportTables.h"

namespace vorndialogs {
namespace {

using Names = std::vector<std::string>;
namespace stdfs = std::filesystem;

constexpr const char* kCannotOpen = "The database you have selected can not be opened.";

// Gives each test fresh source and target files. The dialog under test copies into the open
// target, asks for the selected category through `selected`, and reports a finished copy by
// counting up `reloads`.
class ImportTest : public ::testing::MachineRootTest {
 protected:
  // copy() may run in the initialiser list because it needs just the base class, which is complete
  // by then.
  ImportTest() : sourcePath(copy("source.mdb")), targetPath(copy("target.mdb")) {
    ui::testing::application();
    auto source = dao::DBEngine::instance().OpenDatabase(sourcePath);
    // With the columns rearranged, a copy that went by position would mix up the texts, and
    // copied() would show it.
    source->QueryDefs("qrytblExperiment")
        ->SQL("SELECT [experiment desc], [experiment name], ID, [project name] FROM tblExperiment ORDER BY ID");
    source->QueryDefs("qrytblExpList")
        ->SQL("SELECT ov1, Sort, funcName, funcType, ExperimentLink, id FROM tblExpList ORDER BY experimentlink, Sort");
    // The data covers one category in two spellings, a recipe without lines, and recipes of one to
    // three lines.
    add(*source, "Films", "Gold", 2);
    add(*source, "Films", "Silver", 1);
    add(*source, "films", "Copper", 0);
    add(*source, "Oxides", "Alumina", 3);
    // Sets a category and no recipe name, which makes "Spare" a category without recipes.
    auto empty = source->OpenRecordset("tblExperiment", dao::dbOpenDynaset);
    empty->AddNew();
    (*empty)["project name"] = com::Variant("Spare");
    empty->Update();
    source->Close();
    target = dao::DBEngine::instance().OpenDatabase(targetPath);
  }
  // A dialog left loaded holds callbacks that use this fixture, so it has to go before the members
  // do.
  ~ImportTest() override {
    for (const char* name : {"ImportDlg", "ImportTables"})
      if (ui::Form* form = ui::forms().find(name)) delete form;
  }

  // copy_file throws when the template is missing or the copy already exists, so a test cannot run
  // on a stale database.
  std::string copy(const char* name) const {
    const auto path = machineRootPath() / name;
    stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
    return path.string();
  }
  // Stores a recipe and its numbered lines. For ("Films", "Gold", 2) the lines are Gold1 with o1
  // and Sort 1, and Gold2 with o2 and Sort 2.
  static void add(dao::Database& db, const char* category, const char* name, int lines) {
    auto recipes = db.OpenRecordset("tblExperiment", dao::dbOpenDynaset);
    recipes->AddNew();
    (*recipes)["project name"] = com::Variant(category);
    (*recipes)["experiment name"] = com::Variant(name);
    (*recipes)["experiment desc"] = com::Variant(std::string(name) + " survey");
    // The new row's ID can be read once AddNew has run, while after Update the recordset no longer
    // stands on that row. It is taken here so that the lines can link to it.
    const com::Variant id = (*recipes)["ID"].Value();
    recipes->Update();
    auto rows = db.OpenRecordset("tblExpList", dao::dbOpenDynaset);
    for (int line = 1; line <= lines; ++line) {
      rows->AddNew();
      (*rows)["ExperimentLink"] = id;
      (*rows)["funcType"] = com::Variant("Label");
      (*rows)["funcName"] = com::Variant(std::string(name) + std::to_string(line));
      (*rows)["ov1"] = com::Variant("o" + std::to_string(line));
      (*rows)["Sort"] = com::Variant(static_cast<short>(line));
      rows->Update();
    }
  }

  // The dialog loaded on the source database.
  ImportDlg& open() {
    ui::ScriptedDialogs dialogs;
    // The dialog asks for its source file while it loads, so the answer must be queued before
    // load().
    dialogs.expectOpenFile("Open", sourcePath);
    ImportDlg& dialog = load();
    EXPECT_EQ(dialogs.pending(), 0u);
    dialog.show();
    return dialog;
  }
  ImportDlg& load() {
    // The factory runs at load time and its callbacks read the fixture's members when they are
    // called, so a test may change `selected` between dialogs.
    ui::forms().define("ImportDlg", [this] {
      return new ImportDlg({target, [this] { return selected; }, [this] { ++reloads; }});
    });
    return dynamic_cast<ImportDlg&>(ui::forms().load("ImportDlg"));
  }
  // Searches by the label without its mark, so "Gold" is found whether the node reads "(-)Gold" or
  // "(+)Gold". A missing name is recorded as a test failure and gives null.
  static QTreeWidgetItem* node(ImportDlg& dialog, const char* name) {
    for (QTreeWidgetItemIterator it(dialog.TreeView1); *it; ++it)
      if (ImportForm::label(*it) == name) return *it;
    ADD_FAILURE() << name;
    return nullptr;
  }
  // Works as a user would, selecting the node and pressing Space, so a second call takes the mark
  // off again.
  static void mark(ImportDlg& dialog, const char* name) {
    dialog.TreeView1->setCurrentItem(node(dialog, name));
    QTest::keyClick(dialog.TreeView1, Qt::Key_Space);
  }

  // The target's recipes as "category/name/description: line, line" with the lines' fields.
  Names copied() const {
    Names names;
    // Ordering by ID lists the recipes as they were stored, so the expected lists also fix the
    // order of copying.
    for (auto recipes = target->OpenRecordset("SELECT * FROM tblExperiment ORDER BY ID"); !recipes->Eof();
         recipes->MoveNext()) {
      std::string text = (*recipes)["project name"].Value().toString() + "/" +
                         (*recipes)["experiment name"].Value().toString() + "/" +
                         (*recipes)["experiment desc"].Value().toString() + ":";
      const std::string id = (*recipes)["ID"].Value().toString();
      for (auto lines =
               target->OpenRecordset("SELECT * FROM tblExpList WHERE ExperimentLink = " + id + " ORDER BY Sort");
           !lines->Eof(); lines->MoveNext())
        text += " " + (*lines)["funcType"].Value().toString() + "," + (*lines)["funcName"].Value().toString() + "," +
                (*lines)["ov1"].Value().toString() + "," + (*lines)["Sort"].Value().toString();
      names.push_back(text);
    }
    return names;
  }

  std::string sourcePath, targetPath;
  std::shared_ptr<dao::Database> target;
  std::string selected;
  int reloads = 0;
};

TEST_F(ImportTest, TheTreeListsCategoriesWithTheirRecipesUnmarked) {
  ImportDlg& dialog = open();
  EXPECT_EQ(dialog.windowTitle(), "Get Category/Recipe");
  // Films, films, Oxides and Spare are four spellings but three nodes, since the first two fall
  // together.
  ASSERT_EQ(dialog.TreeView1->topLevelItemCount(), 3);
  // The category's rows come in name order without case; the first names the node.
  EXPECT_EQ(dialog.TreeView1->topLevelItem(0)->text(0), "(-)films");
  EXPECT_EQ(dialog.TreeView1->topLevelItem(0)->childCount(), 3) << "a category in other case is one";
  EXPECT_EQ(dialog.TreeView1->topLevelItem(2)->text(0), "(-)Spare");
  EXPECT_EQ(dialog.TreeView1->topLevelItem(2)->childCount(), 0);
  // Keys are "P" with the category and "E" with the recipe's ID.
  EXPECT_EQ(ui::KeyedTree::key(dialog.TreeView1->topLevelItem(1)), "POxides");
  EXPECT_TRUE(ui::KeyedTree::key(node(dialog, "Gold")).startsWith("E"));
}

TEST_F(ImportTest, SpaceTogglesTheSelectedNodesMark) {
  ImportDlg& dialog = open();
  mark(dialog, "Gold");
  EXPECT_EQ(node(dialog, "Gold")->text(0), "(+)Gold");
  mark(dialog, "Gold");
  EXPECT_EQ(node(dialog, "Gold")->text(0), "(-)Gold");
}

// The marks are set in the order given, `selected` is the category offered for lone recipes, and
// `copied` is the whole expected content of the target.
struct CopyCase {
  const char* name;
  std::vector<const char*> marks;
  std::string selected;
  Names copied;
};

// What copied() returns for recipes made by add(), with funcType, funcName, ov1 and Sort for each
// line.
const std::string kGold = "Films/Gold/Gold survey: Label,Gold1,o1,1 Label,Gold2,o2,2";
const std::string kSilver = "Films/Silver/Silver survey: Label,Silver1,o1,1";

TEST_F(ImportTest, TheMarksDecideWhatIsCopiedFieldByFieldNameWithRelinkedRows) {
  // A marked category brings in all its recipes only when none of them is marked: "films" alone
  // gives Copper, Gold and Silver, but with Gold and Silver marked Copper stays out. With its
  // category marked, Gold keeps "Films" although "Oxides" is selected. Alumina marked alone moves
  // to the selected "Metals", and is not copied when no category is selected.
  const CopyCase cases[] = {
      {"a category alone takes all its recipes", {"films"}, "", {"films/Copper/Copper survey:", kGold, kSilver}},
      {"a category and two recipes", {"films", "Gold", "Silver"}, "", {kGold, kSilver}},
      {"a recipe and its category", {"Gold", "films"}, "Oxides", {kGold}},
      {"a lone recipe goes to the selected category",
       {"Alumina"},
       "Metals",
       {"Metals/Alumina/Alumina survey: Label,Alumina1,o1,1 Label,Alumina2,o2,2 Label,Alumina3,o3,3"}},
      {"a lone recipe without a selected category", {"Alumina"}, "", {}},
      {"a category without recipes", {"Spare"}, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one target, so each starts by emptying it, lines before the recipes they
    // link to.
    target->Execute("DELETE FROM tblExpList");
    target->Execute("DELETE FROM tblExperiment");
    selected = c.selected;
    reloads = 0;
    ImportDlg& dialog = open();
    for (const char* name : c.marks) mark(dialog, name);
    // No box is expected in these cases, so an empty transcript shows that the copy ran without a
    // message.
    ui::ScriptedDialogs dialogs;
    dialog.CopyBtn->click();
    // The test runs no event loop, so deferred deletions are delivered by hand; otherwise the
    // dialog could still count as loaded below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs.transcript().empty());
    EXPECT_EQ(copied(), c.copied);
    // The reload is asked for once even in the cases where no recipe was copied.
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(ui::isFormLoaded("ImportDlg"));
  }
}

// A name already present in the target is neither refused nor overwritten: the second round adds
// another recipe with its own line.
TEST_F(ImportTest, CopyingTwiceGivesTwoRecipesOfOneName) {
  for (int i = 0; i < 2; ++i) {
    ImportDlg& dialog = open();
    mark(dialog, "Silver");
    mark(dialog, "films");
    dialog.CopyBtn->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(copied(), (Names{kSilver, kSilver}));
}

// The target refuses script rows: each recipe comes whole or not at all, and the operator is told.
TEST_F(ImportTest, ARecipeWhoseRowsCannotBeStoredIsNotCopiedAndTheFailureIsShown) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(targetPath.c_str(), &raw), SQLITE_OK);
  // The trigger rejects the single line Silver1. Copper has no lines and Gold's have other names,
  // so Silver alone fails out of the three recipes of the category.
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TRIGGER refuse BEFORE INSERT ON tblExpList WHEN NEW.funcName = 'Silver1' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  ImportDlg& dialog = open();
  mark(dialog, "films");
  ui::ScriptedDialogs dialogs;
  // The expected text stops where the error itself begins, as its wording comes from the database
  // layer.
  dialogs.expectMsgBox("The recipe 'Silver' could not be copied.  The error was '", ui::vbOK);
  dialog.CopyBtn->click();
  EXPECT_EQ(dialogs.pending(), 0u);
  // Silver's recipe row must be missing as well, although it was the line that was refused. Gold
  // is present, so one failure does not undo the other recipes.
  EXPECT_EQ(copied(), (Names{"films/Copper/Copper survey:", kGold}));
  EXPECT_EQ(reloads, 1);
}

TEST_F(ImportTest, TheChoiceOfTheDatabaseIsCheckedAndMayBeRepeated) {
  const auto text = machineRootPath() / "notes.mdb";
  // The file exists and has the right extension, so it passes the name checks and fails when it is
  // opened as a database.
  std::ofstream(text) << "not a database\n";
  // An answer without a value differs from an empty one: the first is met with "Invalid file
  // name", the second with "No file selected".
  struct Case {
    std::vector<std::optional<std::string>> answers;
    std::vector<std::pair<const char*, ui::MsgBoxResult>> boxes;
    bool loaded;
  };
  // Only a file that exists but cannot be opened leads to a question. No ends the loading, while
  // Yes asks for a file again, answered in the last case by the real source. The other answers end
  // it after one message.
  const Case cases[] = {
      {{""}, {{"No file selected.  Get operation aborted.", ui::vbOK}}, false},
      {{std::nullopt}, {{"Invalid file name.  Get operation aborted.", ui::vbOK}}, false},
      {{"*.MDB"}, {{"Invalid file name.  Get operation aborted.", ui::vbOK}}, false},
      {{(machineRootPath() / "missing.mdb").string()},
       {{"Invalid file name.  Get operation aborted.", ui::vbOK}},
       false},
      {{text.string()}, {{kCannotOpen, ui::vbNo}}, false},
      {{text.string(), sourcePath}, {{kCannotOpen, ui::vbYes}}, true},
  };
  for (const auto& c : cases) {
    ui::ScriptedDialogs dialogs;
    // Answers and boxes are queued alternately, as the dialog will ask for them. In the last case
    // the second answer opens properly and so has no box.
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      dialogs.expectOpenFile("Open", c.answers[i]);
      if (i < c.boxes.size()) dialogs.expectMsgBox(c.boxes[i].first, c.boxes[i].second);
    }
    load();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(ui::isFormLoaded("ImportDlg"), c.loaded);
    // The last case leaves a loaded dialog, which must not outlive its round.
    ui::forms().unload("ImportDlg");
  }
}

TEST_F(ImportTest, ImportTablesListsThePositionTablesAndCopiesNothing) {
  auto source = dao::DBEngine::instance().OpenDatabase(sourcePath);
  auto tables = source->OpenRecordset("tblPositionTabls", dao::dbOpenDynaset);
  // "Wafer" is stored twice and out of order, while the tree below has two nodes with Grid first,
  // so names are merged and sorted.
  for (const char* name : {"Wafer", "Grid", "Wafer"}) {
    tables->AddNew();
    (*tables)["TableName"] = com::Variant(name);
    tables->Update();
  }
  source->Close();
  ui::ScriptedDialogs dialogs;
  dialogs.expectOpenFile("Open", sourcePath);
  ui::forms().define("ImportTables", [] { return new ImportTables; });
  auto& dialog = dynamic_cast<ImportTables&>(ui::forms().load("ImportTables"));
  EXPECT_EQ(dialog.windowTitle(), "Import Tables");
  ASSERT_EQ(dialog.TreeView1->topLevelItemCount(), 2);
  EXPECT_EQ(dialog.TreeView1->topLevelItem(0)->text(0), "(-)Grid");
  dialog.TreeView1->setCurrentItem(dialog.TreeView1->topLevelItem(1));
  QTest::keyClick(dialog.TreeView1, Qt::Key_Space);
  EXPECT_EQ(dialog.TreeView1->topLevelItem(1)->text(0), "(+)Wafer");
  // An unchanged write time shows that the Copy button closed the dialog without writing to the
  // target file.
  const auto before = stdfs::last_write_time(targetPath);
  dialog.CopyBtn->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::isFormLoaded("ImportTables"));
  EXPECT_EQ(stdfs::last_write_time(targetPath), before);
  // Here a choice without a value gives "No file selected", where ImportDlg answers it with
  // "Invalid file name".
  dialogs.expectOpenFile("Open", std::nullopt).expectMsgBox("No file selected.  Get operation aborted.", ui::vbOK);
  ui::forms().load("ImportTables");
  EXPECT_FALSE(ui::isFormLoaded("ImportTables"));
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace vorndialogs
