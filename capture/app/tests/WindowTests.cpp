/*
 * Drives the main window as an operator would, by clicks, keys, label edits, drags and control
 * events, and checks the outcome in the window and in the project database. The fixtures first
 * write recipes into a new project, then load the window and open that project in it. Most tests
 * then act through small helpers that find tree nodes by their text and read the database through
 * a connection of their own, so that they see what was really stored. Message boxes and modal
 * dialogs are answered by a ScriptedDialogs object, which has to exist before the action that
 * raises them; a pending count of zero afterwards shows that the expected ones came. The last
 * fixture loads the window on a RunEngineHost instead of the recording engine and lets a recipe
 * run to its end.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <sqlite3.h>

#include "BigDisplay.h"
#include "WindowTest.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "com/ConnectionPoint.h"
#include "interfaces/VornViewer.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "ui/Twips.h"
#include "vorndialogs/frmSetUpMotors.h"
#include "vornrun/RunEngineHost.h"
#include "vornruntesting/SessionSetUp.h"

namespace vorncap::test {
namespace {

using Names = std::vector<std::string>;

// The window started on a project of two categories: "Films" with "Gold" (two script rows) and
// "Silver", and "Oxides" with "Alumina".
class OperatorTest : public WindowTest {
 protected:
  // The recipes are stored before the window starts, so the first fill of the tree already finds
  // them. The last argument of addRecipe is the number of script rows. "Alumina" is added without
  // it and has none, which is why the tests below count 2 + 1 = 3 rows at the outset.
  OperatorTest() : project(newProject("demo.mdb")) {
    gold = addRecipe(project, "Films", "Gold", 2);
    addRecipe(project, "Films", "Silver", 1);
    addRecipe(project, "Oxides", "Alumina");
    window = start();
    // Restored from its maximised start to a size of its own.
    window->setWindowState(Qt::WindowNoState);
    // The qualified name takes Qt's own resize, which counts in pixels.
    window->QWidget::resize(1200, 900);
    window->show();
    window->LoadProject(project);
    window->FillList();
    // An item under a collapsed category has no rectangle on the viewport, so at() could not give
    // a place to click. Tests that refill the tree expand it again for the same reason.
    tree().expandAll();
  }

  ui::KeyedTree& tree() const { return *window->TreeView1_; }
  // The match is on the whole text, letter case included, at any depth. With two nodes of one text
  // the first found is returned, so a test with such twins has to tell them apart by key. Null
  // when there is none.
  QTreeWidgetItem* node(const QString& text) const {
    const auto found = tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // In viewport coordinates, so mouse and drag events built on it must go to tree().viewport() and
  // not to the tree itself. The node must exist and its category must be expanded.
  QPoint at(const QString& text) const { return tree().visualItemRect(node(text)).center(); }
  void click(const QString& text) const { QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, at(text)); }

  // The recipes of the project database as "category/name", in ID order.
  Names recipes() const {
    // The database is opened anew at each call, so the list shows what was written and not what
    // the window holds. By ID a renamed recipe keeps its place and a copy comes last.
    Names names;
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    for (auto rows = db->OpenRecordset("SELECT * FROM tblExperiment ORDER BY ID"); !rows->Eof(); rows->MoveNext())
      names.push_back((*rows)["project name"].Value().toString() + "/" + (*rows)["experiment name"].Value().toString());
    return names;
  }
  // Takes the complete clause with its WHERE, or an empty string to count the whole table.
  long scriptRows(const std::string& where) const {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    return db->OpenRecordset("SELECT * FROM tblExpList " + where, dao::dbOpenSnapshot)->RecordCount();
  }

  // Setting the item's text makes the tree report a changed item, as an edit in place does, and
  // the window's rename starts from there. The window may put the old text back, so look the node
  // up again afterwards.
  void editLabel(const QString& text, const QString& name) const { node(text)->setText(0, name); }
  // A run's spectrum in the project database and the script copy saved with it.
  void addSavedRun(const char* category, const char* experiment) const {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    auto saved = db->OpenRecordset("tblSavedExperiment", dao::dbOpenDynaset);
    saved->AddNew();
    (*saved)["cproject name"] = com::Variant(category);
    (*saved)["cexperiment name"] = com::Variant(experiment);
    // The ID is read between AddNew and Update, while the new row is the one the fields refer to.
    // After Update a DAO recordset no longer stands on the row just added.
    const com::Variant id = (*saved)["ID"].Value();
    saved->Update();
    // The spectrum row points to the script copy by ScriptCopyID, so each call adds exactly one
    // row to each of the two tables.
    auto spectra = db->OpenRecordset("RawDataSets", dao::dbOpenDynaset);
    spectra->AddNew();
    (*spectra)["name"] = com::Variant("C1s");
    (*spectra)["Project Name"] = com::Variant(category);
    (*spectra)["experiment name"] = com::Variant(experiment);
    (*spectra)["ScriptCopyID"] = id;
    spectra->Update();
    db->Close();
  }
  // A statement run beneath the data layer, as another program would.
  static void beneath(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    // A failed ASSERT leaves only this function. The failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }

  void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const {
    QTest::keyClick(target, key, modifiers);
  }

  // The connection point of a hosted control's events, which the test fires as the control does.
  static com::ConnectionPoint& connectionPoint(IDispatch* control, const IID& events) {
    // The control is asked for its connection point container and that for the point of the given
    // event interface. The cast to a reference throws if the point is of another implementation.
    // The reference outlives the local pointer, so use it only while the control keeps its point.
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(
        com::ComPtr<IDispatch>(control).query<IConnectionPointContainer>()->FindConnectionPoint(events, point.out()));
    return dynamic_cast<com::ConnectionPoint&>(*point);
  }

  std::string project;
  // The ID of the recipe "Gold": its node key is "E" followed by this number, and its script rows
  // carry it in experimentlink.
  long gold = 0;
  // Not owned here. The base fixture's destructor deletes the window by its form name if it is
  // still loaded.
  MoldedMain* window = nullptr;
};

TEST_F(OperatorTest, TheTreeListsTheCategoriesWithTheirRecipes) {
  ASSERT_EQ(tree().topLevelItemCount(), 2);
  EXPECT_EQ(tree().topLevelItem(0)->text(0), "Films");
  EXPECT_EQ(tree().topLevelItem(0)->childCount(), 2);
  // A recipe's key is built from its ID and a category's from its name: ID 7 gives "E7", the
  // category "Oxides" gives "POxides". Recipes of one name in two categories therefore have
  // different keys.
  EXPECT_EQ(ui::KeyedTree::key(node("Gold")), "E" + QString::number(gold));
  EXPECT_EQ(ui::KeyedTree::key(node("Oxides")), "POxides");
  EXPECT_FALSE(node("Gold")->icon(0).isNull());
}

TEST_F(OperatorTest, AClickOnARecipeLoadsIt) {
  ui::ScriptedDialogs dialogs;
  click("Gold");
  EXPECT_EQ(window->MainWindowState(), "ScriptEditing");
  EXPECT_EQ(window->Experimentname(), "Gold");
  EXPECT_FALSE(window->Xscript->isHidden());
  EXPECT_EQ(tree().currentItem(), node("Gold"));
  // "Alumina" stands in the other category, which must be open for the click to find its row.
  tree().expandAll();
  click("Alumina");
  EXPECT_EQ(window->Experimentname(), "Alumina");
}

TEST_F(OperatorTest, RenamingARecipeRenamesItsRowAndTheShownCopy) {
  click("Gold");
  ui::ScriptedDialogs dialogs;
  editLabel("Gold", "Platinum");
  EXPECT_EQ(recipes(), (Names{"Films/Platinum", "Films/Silver", "Oxides/Alumina"}));
  EXPECT_EQ(window->Experimentname(), "Platinum");
  // "Silver" is not the loaded recipe, so its row changes while the shown name stays "Platinum".
  editLabel("Silver", "Bronze");
  EXPECT_EQ(recipes(), (Names{"Films/Platinum", "Films/Bronze", "Oxides/Alumina"}));
  EXPECT_EQ(window->Experimentname(), "Platinum");
}

TEST_F(OperatorTest, ARecipeNameInUseInItsCategoryIsRefused) {
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("This recipe name is already in use.  Please choose another.", ui::vbOK);
  // Names are compared without regard to case, so "GOLD" collides with "Gold" in the same
  // category. After the refusal the label reads "Silver" again, as the last check shows.
  editLabel("Silver", "GOLD");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(recipes(), (Names{"Films/Gold", "Films/Silver", "Oxides/Alumina"}));
  EXPECT_TRUE(node("Silver"));
}

TEST_F(OperatorTest, RenamingACategoryRenamesAllItsRecipes) {
  ui::ScriptedDialogs dialogs;
  editLabel("Films", "Layers");
  EXPECT_EQ(recipes(), (Names{"Layers/Gold", "Layers/Silver", "Oxides/Alumina"}));
  // Two boxes, one for each of the two refused edits below.
  dialogs.expectMsgBox("This project name is already in use.  Please choose another.", ui::vbOK);
  dialogs.expectMsgBox("This project name is already in use.  Please choose another.", ui::vbOK);
  window->FillList();
  editLabel("Layers", "oxides");
  // A category's own name in other capitals is refused as well, so the recipes keep "Oxides".
  editLabel("Oxides", "OXIDES");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(recipes(), (Names{"Layers/Gold", "Layers/Silver", "Oxides/Alumina"}));
}

// One step of a sequence. The names and the row count left are those after this step, on top of
// what the steps before it removed.
struct DeleteCase {
  const char* node;
  ui::MsgBoxResult answer;
  const char* question;
  Names left;
  long rowsLeft;
};

TEST_F(OperatorTest, DeleteAsksAndDeletesRecipesWithTheirRows) {
  // The order matters, since each step starts from the database the last one left. Of 2 + 1 script
  // rows, "No" leaves 3, deleting "Gold" leaves 1, and deleting "Films" takes "Silver" with its
  // row and leaves 0.
  const DeleteCase cases[] = {
      {"Gold",
       ui::vbNo,
       "Are you sure you want to delete this recipe? ",
       {"Films/Gold", "Films/Silver", "Oxides/Alumina"},
       3},
      {"Gold", ui::vbYes, "Are you sure you want to delete this recipe? ", {"Films/Silver", "Oxides/Alumina"}, 1},
      {"Films", ui::vbYes, "Are you sure you want to delete the entire category? ", {"Oxides/Alumina"}, 0},
  };
  for (const auto& c : cases) {
    // The tree is rebuilt for each step, because the nodes of the step before may be gone.
    window->FillList();
    tree().expandAll();
    tree().setCurrentItem(node(c.node));
    // A fresh script for each step, so that a box left unanswered is counted against its own case.
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(c.question, c.answer);
    press(&tree(), Qt::Key_Delete);
    EXPECT_EQ(dialogs.pending(), 0u) << c.node;
    EXPECT_EQ(recipes(), c.left) << c.node;
    EXPECT_EQ(scriptRows(""), c.rowsLeft) << c.node;
  }
  EXPECT_EQ(tree().topLevelItemCount(), 1);
}

// A recipe whose script rows cannot be deleted stays whole, and the operator is told.
TEST_F(OperatorTest, AFailedDeleteIsShownAndLeavesTheRecipeWithItsRows) {
  // The trigger stands on the recipe table and not on the script rows, so deleting the rows by
  // themselves would succeed. Finding both rows of "Gold" afterwards shows that a refused recipe
  // delete does not cost the recipe its script.
  beneath(project, "CREATE TRIGGER refuse BEFORE DELETE ON tblExperiment BEGIN SELECT RAISE(ABORT, 'refused'); END");
  tree().setCurrentItem(node("Gold"));
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Are you sure you want to delete this recipe? ", ui::vbYes)
      .expectMsgBox("The changes you requested to the table were not successful", ui::vbOK);
  press(&tree(), Qt::Key_Delete);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(recipes(), (Names{"Films/Gold", "Films/Silver", "Oxides/Alumina"}));
  EXPECT_EQ(scriptRows("WHERE experimentlink = " + std::to_string(gold)), 2);
  tree().expandAll();
  EXPECT_TRUE(node("Gold"));
}

// The dragged node's own recipe is copied, not the first recipe of its name.
TEST_F(OperatorTest, DraggingARecipeOntoACategoryCopiesItWithItsRows) {
  // A second "Silver", with 3 rows where the one in "Films" has 1, so that the row count tells
  // which of the two was copied.
  const long other = addRecipe(project, "Oxides", "Silver", 3);
  window->FillList();
  tree().expandAll();
  // node("Silver") could return the one in "Films", so the dragged node is picked by its key.
  QTreeWidgetItem* dragged = nullptr;
  for (QTreeWidgetItem* found : tree().findItems("Silver", Qt::MatchExactly | Qt::MatchRecursive))
    if (ui::KeyedTree::key(found) == "E" + QString::number(other)) dragged = found;
  ASSERT_NE(dragged, nullptr);
  QMimeData mime;
  mime.setText("drag");
  // The mime data only says "drag" and names no recipe, so this press is what tells the window
  // which node is being dragged. It has to come before the drag events.
  QTest::mousePress(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(dragged).center());
  // The drop lands on a recipe, and the copy goes into the category that recipe belongs to, here
  // "Films".
  const QPoint target = at("Gold");
  QDragEnterEvent enter(target, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree().viewport(), &enter);
  QDragMoveEvent move(target, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree().viewport(), &move);
  QDropEvent drop(target, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree().viewport(), &drop);
  EXPECT_EQ(recipes(), (Names{"Films/Gold", "Films/Silver", "Oxides/Alumina", "Oxides/Silver", "Films/Silver"}));
  EXPECT_EQ(scriptRows("WHERE experimentlink = " + std::to_string(other)), 3);
  // "Gold" has 2 rows, the first "Silver" 1, the dragged recipe 3 and its copy 3, which makes 9.
  EXPECT_EQ(scriptRows(""), 2 + 1 + 3 + 3);
  window->FillList();
  EXPECT_EQ(node("Films")->childCount(), 3);
}

// Saved experiments of one name in any letter case make one node.
TEST_F(OperatorTest, TheExperimentViewListsSavedExperimentsOnly) {
  // Switching the view refills the tree by itself. It is empty here although the project has
  // recipes, because no run has been saved yet.
  window->RecipeView(1);
  EXPECT_EQ(tree().topLevelItemCount(), 0);
  for (const char* experiment : {"A", "a", "B"}) addSavedRun("Data", experiment);
  window->FillList();
  ASSERT_EQ(tree().topLevelItemCount(), 1);
  const QTreeWidgetItem* category = tree().topLevelItem(0);
  EXPECT_EQ(category->text(0), "Data");
  Names experiments;
  for (int i = 0; i < category->childCount(); ++i) experiments.push_back(category->child(i)->text(0).toStdString());
  // "A" and "a" fall together and "B" stands alone. Which of the two spellings is shown is left
  // open; only the count and the last name are checked.
  EXPECT_EQ(experiments.size(), 2u);
  EXPECT_EQ(experiments.back(), "B");
  window->RecipeView(0);
  EXPECT_EQ(tree().topLevelItemCount(), 2);
}

// A run's spectra and the script copy saved with them, shown in the Experiment view.
TEST_F(OperatorTest, DeleteInTheExperimentViewAsksAndDeletesTheSavedScripts) {
  for (const char* experiment : {"Run 1", "Run 2"}) addSavedRun("Data", experiment);
  // Opens the database for each count, so the window's deletes are read back from the file.
  const auto count = [&](const char* table) {
    auto rows = dao::DBEngine::instance().OpenDatabase(project)->OpenRecordset(std::string("SELECT * FROM ") + table,
                                                                               dao::dbOpenSnapshot);
    return rows->RecordCount();
  };
  struct Case {
    const char* node;
    ui::MsgBoxResult answer;
    const char* question;
    long left;
  };
  // The steps build on each other: two runs at first, still two after "No", one after the first
  // "Yes", none once the category is deleted.
  const Case cases[] = {
      {"Run 1", ui::vbNo, "Are you absolutly sure that you want to delete the this experiment?", 2},
      {"Run 1", ui::vbYes, "Are you absolutly sure that you want to delete the this experiment?", 1},
      {"Data", ui::vbYes, "Are you absolutly sure that you want to delete the entire project?", 0},
  };
  window->RecipeView(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.node) + (c.answer == ui::vbYes ? " yes" : " no"));
    window->FillList();
    tree().expandAll();
    ASSERT_NE(node(c.node), nullptr);
    tree().setCurrentItem(node(c.node));
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(c.question, c.answer);
    press(&tree(), Qt::Key_Delete);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(count("tblSavedExperiment"), c.left);
    // Each saved run put one row in each table, so the two counts must fall together. A difference
    // would mean spectra left without their script copy, or the reverse.
    EXPECT_EQ(count("RawDataSets"), c.left);
  }
  EXPECT_EQ(recipes(), (Names{"Films/Gold", "Films/Silver", "Oxides/Alumina"})) << "the recipes stay";
}

// The flags set up the state before the close: a loaded form named "TblPosM", the run engine's
// active flag, and the script object's inscan.
struct CloseCase {
  const char* name;
  bool positionTable;
  bool acquiring;
  bool scriptRunning;
  const char* message;
};

// An etch or a stage move runs with the script, between accumulations.
TEST_F(OperatorTest, CloseIsRefusedWhileThePositionTableIsOpenOrARunGoesOn) {
  // The first case also has an accumulation going on, which shows that the position table's
  // message comes before the one about the scan. In the last case only inscan is set, and that
  // alone is enough to refuse.
  const CloseCase cases[] = {
      {"position table", true, true, false, "You must close the Position Table befor this program can be closed."},
      {"accumulating", false, true, true,
       "You may not close this program without first stoping the currently running scan."},
      {"etching", false, false, true,
       "You may not close this program without first stoping the currently running scan."},
  };
  for (const auto& c : cases) {
    // A bare form of that name is enough for the window to take the table as open. It is destroyed
    // at the end of the pass, so the next case starts without it.
    std::unique_ptr<ui::Form> table(c.positionTable ? new ui::Form("TblPosM") : nullptr);
    run.active = c.acquiring;
    window->ScriptObj().inscan = c.scriptRunning;
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(c.message, ui::vbOK);
    EXPECT_FALSE(window->close()) << c.name;
    EXPECT_EQ(dialogs.pending(), 0u) << c.name;
    EXPECT_TRUE(ui::isFormLoaded("MoldedMain")) << c.name;
  }
  // Both flags must be down before the close can be accepted. It then goes through without a
  // question, as the empty transcript shows.
  run.active = false;
  window->ScriptObj().inscan = false;
  ui::ScriptedDialogs dialogs;
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(dialogs.transcript().empty());
  EXPECT_FALSE(ui::isFormLoaded("MoldedMain"));
  // Closing also detaches the script object, so it keeps no pointer to a window that is going
  // away.
  EXPECT_EQ(window->ScriptObj().MyParent, nullptr);
}

TEST_F(OperatorTest, AltEEditsTheGridCellAndF2ShowsTheStatusDisplay) {
  click("Gold");
  // Alt+E counts only without further modifiers; with Ctrl held too, the cell stays out of edit
  // mode. The same goes for F2 with Shift below.
  press(window->UserTxt_, Qt::Key_E, Qt::AltModifier | Qt::ControlModifier);
  EXPECT_FALSE(window->sheet.EditMode());
  press(window->UserTxt_, Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(window->sheet.EditMode());
  press(window->UserTxt_, Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_FALSE(ui::isFormLoaded("BigDisplay"));
  press(window->UserTxt_, Qt::Key_F2);
  auto* display = static_cast<BigDisplay*>(ui::forms().find("BigDisplay"));
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->windowTitle(), "Status Display");
  EXPECT_EQ(display->stat1->font().pointSize(), 48);
  EXPECT_EQ(display->parentWidget(), window);
}

TEST_F(OperatorTest, TheStatusDisplayTogglesByItsToolAndClosesByItsKeys) {
  ui::Tool* tool = window->ActiveBar1->band("ViewPopup")->tool("mnuBigDisp");
  // The display is closed by a key pressed in its own text box, and the menu tool must lose its
  // check mark just as when the tool itself closes it.
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_F2}) {
    window->ActiveBar1_Click("mnuBigDisp");
    auto* display = static_cast<BigDisplay*>(ui::forms().find("BigDisplay"));
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(tool->isChecked());
    window->BigDisplay("Running:(Gold)");
    EXPECT_EQ(display->stat1->toPlainText(), "Running:(Gold)");
    press(display->stat1, key);
    QApplication::processEvents();
    EXPECT_FALSE(ui::isFormLoaded("BigDisplay")) << key;
    EXPECT_FALSE(tool->isChecked()) << key;
  }
  // The first click opens the display and the second closes it.
  window->ActiveBar1_Click("mnuBigDisp");
  window->ActiveBar1_Click("mnuBigDisp");
  EXPECT_FALSE(ui::isFormLoaded("BigDisplay"));
  // Writing a status while the display is closed must not load the form again.
  window->BigDisplay("written while closed");
  EXPECT_FALSE(ui::isFormLoaded("BigDisplay"));
}

TEST_F(OperatorTest, TheStatusDisplayFillsItsWindow) {
  window->ActiveBar1_Click("mnuBigDisp");
  auto* display = static_cast<BigDisplay*>(ui::forms().find("BigDisplay"));
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->QWidget::width(), 625);
  display->QWidget::resize(300, 40);
  EXPECT_EQ(display->stat1->geometry(), QRect(0, 0, 300, 40));
}

TEST_F(OperatorTest, TheViewersCursorShowsInTheStatusBar) {
  auto& viewer = connectionPoint(window->GetPgraph(), DIID___ViewCtl);
  // The flag picks the unit shown: true gives eV, false gives kV. The number keeps its decimal
  // point even with nothing behind it, so 1000 is shown as "1000.".
  __ViewCtlFire::STrack(viewer, 284.5, 1200, VARIANT_TRUE);
  EXPECT_EQ(window->StatusBar1->panelText(2), "eV:284.5 , Counts: 1200");
  EXPECT_NE(window->StatusBar1->panelText(4).indexOf("C 1s  "), -1);
  __ViewCtlFire::STrack(viewer, 1000, 3, VARIANT_FALSE);
  EXPECT_EQ(window->StatusBar1->panelText(2), "kV:1000. , Counts: 3");
}

TEST_F(OperatorTest, TheDocumentControlsStatusAndListUpdatesReachTheWindow) {
  auto& documents = connectionPoint(window->DocCtl1->control(), DIID___DocCtl);
  com::Bstr text("Saved in place");
  // The event passes its text by address, so it needs a BSTR variable. The string still belongs to
  // the Bstr above, which must live until the event has been handled.
  BSTR message = text.get();
  __DocCtlFire::DocStatus(documents, &message);
  EXPECT_EQ(window->StatusBar1->panelText(5), "Saved in place");
  com::Bstr empty("");
  BSTR nothing = empty.get();
  __DocCtlFire::DocStatus(documents, &nothing);
  EXPECT_EQ(window->StatusBar1->panelText(5), "");
  click("Gold");
  window->FillList();
  EXPECT_EQ(tree().currentItem(), nullptr);
  // Refilling the list drops the selection. The list update from the document control selects the
  // loaded recipe's node again.
  __DocCtlFire::ListUpdate(documents);
  EXPECT_EQ(tree().currentItem(), node("Gold"));
}

TEST_F(OperatorTest, TheMotionPanelIsShownAndHiddenThroughItsTool) {
  // A plain form takes the place of the real motion panel; the window only has to load and unload
  // it by name.
  ui::forms().define("frmMotion", [] { return new ui::Form("frmMotion"); });
  ui::Tool* tool = window->ActiveBar1->band("ViewPopup")->tool("mnuMotionPnl");
  // Each value comes twice, so asking for the state already reached must change nothing, neither
  // the form nor the tool's check mark.
  for (bool show : {true, true, false, false}) {
    window->ShowMotionControlPnl(show);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui::isFormLoaded("frmMotion"), show);
    EXPECT_EQ(tool->isChecked(), show);
  }
}

// The run engine's buttons: the manual panels close and the state engine runs in the button's
// mode; the pause button holds its state; stop asks for the end of the run.
TEST_F(OperatorTest, TheRunButtonsGoThroughTheRunEngineToTheStateEngine) {
  vornrun::RunEngineHost host;
  window->attachRunEngine(host);
  click("Gold");
  ui::forms().define("frmMotion", [] { return new ui::Form("frmMotion"); });
  window->ShowMotionControlPnl(true);
  // The number in the recorded call is the run mode, which is the only thing that tells the three
  // buttons apart at the engine.
  const std::pair<QPushButton*, const char*> buttons[] = {
      {window->RunBtn, "Run 0"}, {window->RunFromBtn, "Run 1"}, {window->RunToEnd, "Run 2"}};
  for (const auto& [button, call] : buttons) {
    // Cleared before each click, so the comparison also proves that a click makes one call and no
    // more.
    run.clearCalls();
    // Shown first, so that the click does not depend on which buttons the present state displays.
    button->setVisible(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(run.calls(), Names{call});
  }
  EXPECT_FALSE(ui::isFormLoaded("frmMotion"));
  EXPECT_FALSE(window->ActiveBar1->band("ViewPopup")->tool("mnuMotionPnl")->isChecked());
  vornrun::testing::SessionSetUp runSetUp(*host.session());
  // Lowered beforehand, so that only the click on Rewind can have raised it.
  runSetUp.state().StopRunRequested = false;
  window->Rewind->setVisible(true);
  QTest::mouseClick(window->Rewind, Qt::LeftButton);
  EXPECT_TRUE(host.session()->state().StopRunRequested);
  // The pause is tried as during a run, so the script flag is set by hand; the recording engine
  // starts nothing that would set it.
  runSetUp.state().ScriptRunning = true;
  window->PauseBtn->setVisible(true);
  QTest::mouseClick(window->PauseBtn, Qt::LeftButton);
  EXPECT_TRUE(host.session()->state().RunPaused) << "pressed while a script runs";
  // Tab 2 is the copy of the last run, as the test of the script tab shows.
  EXPECT_EQ(window->ScriptTab(), 2);
  // Cancelling also lifts the pause, both on the button and in the run state.
  window->CancelScanRequest();
  EXPECT_FALSE(window->PauseBtn->isChecked());
  EXPECT_FALSE(host.session()->state().RunPaused);
  runSetUp.state().ScriptRunning = false;
  com::putProperty(window->dispatch(), "nscans", com::Variant(LONG{7}));
  EXPECT_EQ(host.session()->state().nscans, 7) << "the script object writes the engine's run fields";
}

TEST_F(OperatorTest, AChangedNameFieldRenamesTheRecipe) {
  click("Gold");
  auto* field = window->Experimentname_;
  field->setLocked(false);
  field->setFocus();
  QApplication::processEvents();
  // Only the case differs from the present name, and the recipe keeps "Gold".
  field->setText("gold");
  // The name is taken over when the field loses the focus, so the focus moves to another field and
  // the events are processed before the database is read.
  window->UserTxt_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(recipes(), (Names{"Films/Gold", "Films/Silver", "Oxides/Alumina"}));
  field->setFocus();
  QApplication::processEvents();
  field->setText("Copper");
  window->UserTxt_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(recipes(), (Names{"Films/Copper", "Films/Silver", "Oxides/Alumina"}));
  EXPECT_EQ(tree().currentItem(), node("Copper"));
}

TEST_F(OperatorTest, TheSplitterFillsTheWindowAndKeepsItsSizeWhenTheWindowIsTooSmall) {
  const QWidget* client = window->SSSplitter1->parentWidget();
  EXPECT_EQ(window->SSSplitter1->width(), client->width() - 7);
  // Qt's bottom() is the last row inside the rectangle, one less than top plus height: a widget at
  // 100 that is 200 high has its bottom at 299. Hence the 1 added.
  EXPECT_EQ(window->SSSplitter1->geometry().bottom() + 1, client->height());
  const QSize before = window->SSSplitter1->size();
  ui::ScriptedDialogs dialogs;
  // The splitter starts 870 twips down, 58 pixels at 96 dots per inch, so a window 60 high has
  // practically no room for it. It keeps its former height and no error box appears.
  window->QWidget::resize(window->QWidget::width(), 60);
  QApplication::processEvents();
  EXPECT_EQ(window->SSSplitter1->height(), before.height());
  EXPECT_TRUE(dialogs.transcript().empty());
  for (QPushButton* button : {window->UpBtn, window->MDN}) EXPECT_EQ(button->x(), 0);
}

// Tops and heights as designed; where the machine's font is wider than the design's, a control grows
// and what stands right of it moves over.
TEST_F(OperatorTest, TheControlsStandAtTheirDesignPlaces) {
  // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel: a height of 285 becomes
  // 19 and a width of 705 becomes 47.
  struct Place {
    QWidget* control;
    int left, top, width, height;  // twips
  };
  const Place places[] = {
      {window->UserTxt_, 3720, 0, 1410, 285},         {window->Experimentname_, 1560, 480, 1455, 285},
      {window->ExperimentDesc, 3240, 480, 1905, 285}, {window->ScriptView, 120, 450, 1245, 420},
      {window->ScriptTab_, 6000, 0, 2010, 345},       {window->RunBtn, 8250, 0, 705, 285},
      {window->RunFromBtn, 8250, 280, 705, 285},      {window->RunToEnd, 8250, 560, 705, 285},
      {window->PauseBtn, 8970, 0, 735, 855},          {window->Rewind, 9720, 0, 735, 855},
      {window->cancelbtn, 10470, 0, 735, 855},
  };
  // Rows as designed; across, a control stands at its place or right of it, as wide or wider,
  // where the captions before it needed more room in the machine's font.
  for (const auto& p : places) {
    const QRect shown = p.control->geometry();
    SCOPED_TRACE(p.control->objectName().toStdString());
    EXPECT_EQ(shown.top(), ui::twipsToPixels(p.top));
    EXPECT_EQ(shown.height(), ui::twipsToPixels(p.height));
    EXPECT_GE(shown.left(), ui::twipsToPixels(p.left));
    EXPECT_GE(shown.width(), ui::twipsToPixels(p.width));
  }
  // The three run buttons form one column, so if the first moves right for a wider font, the other
  // two must move with it.
  for (QPushButton* column : {window->RunFromBtn, window->RunToEnd}) EXPECT_EQ(column->x(), window->RunBtn->x());
  // The number is the button's top in twips. These buttons stand at the left edge, where nothing
  // can push them aside, so their position is checked exactly.
  const std::pair<QPushButton*, int> rowButtons[] = {
      {window->DupBtn, 30},   {window->UpBtn, 480}, {window->DownBtn, 900}, {window->NewBtn, 1290},
      {window->delBtn, 1770}, {window->MUP, 2250},  {window->MDN, 2640}};
  for (const auto& [button, top] : rowButtons) {
    EXPECT_EQ(button->pos(), QPoint(0, ui::twipsToPixels(top))) << button->objectName().toStdString();
    EXPECT_GE(button->width(), ui::twipsToPixels(430));
  }
  EXPECT_TRUE(window->DupBtn->isHidden());
  EXPECT_EQ(window->SSSplitter1->y(), ui::twipsToPixels(870));
  EXPECT_EQ(window->Label1->text(), "User");
  EXPECT_EQ(window->Label2->text(), "Recipe");
  EXPECT_EQ(window->Label4->text(), "Desc");
}

TEST_F(OperatorTest, TheStatusBarHasItsDesignPanels) {
  const auto& bar = *window->StatusBar1;
  ASSERT_EQ(bar.panelCount(), 5);
  // Panels are counted from 1, so the five of them run from 1 to 5.
  EXPECT_EQ(bar.panelText(1), "Idle");
  EXPECT_EQ(
      (Names{bar.panelToolTip(2).toStdString(), bar.panelToolTip(3).toStdString(), bar.panelToolTip(4).toStdString()}),
      (Names{"System Status", "Current function executing", "Time remaining this function"}));
  EXPECT_EQ(bar.height(), ui::twipsToPixels(375));
}

TEST_F(OperatorTest, TheGridTakesTheFocusUnderThePointerUnlessAnEditorIsOpen) {
  click("Gold");
  for (bool avoid : {true, false}) {
    // Both passes start with the focus in the user field, so only avoidsetfocus can make the
    // difference. The move carries no button: pointing is enough.
    window->UserTxt_->setFocus();
    com::putProperty(window->dispatch(), "avoidsetfocus", com::Variant(avoid));
    QMouseEvent move(QEvent::MouseMove, QPointF(42, 42), QPointF(42, 42), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->Xscript->viewport(), &move);
    // Asks the window for its own focus child, which does not depend on the window being the
    // active one on the desktop.
    EXPECT_EQ(window->focusWidget() == window->Xscript, !avoid) << avoid;
  }
}

TEST_F(OperatorTest, TheAboutBoxListsItsLinesAndClosesByItsButton) {
  // Each pair names a label and its new text. The labels not named keep their design text, so the
  // list below mixes the two given lines with the fixed ones.
  window->frmHelpInfo({{"lblSoftTitle", "Vorn Capture 2"}, {"lblWinComp", "Office 2000"}});
  auto* about = ui::forms().find("frmHelpInfo");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible()) << "shown modeless";
  EXPECT_EQ(about->parentWidget(), window);
  Names lines;
  for (QLabel* label : about->findChildren<QLabel*>()) lines.push_back(label->text().toStdString());
  EXPECT_EQ(lines, (Names{"Vorn Capture 2", "Version V1.02   Date Jan 21, 2004", "Office 2000", "ISA GPIO System bus",
                          "USB Joystick interface", "Compumotor Ethernet 6KX Motion Control interface"}));
  about->findChild<QPushButton*>("Close")->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::isFormLoaded("frmHelpInfo"));
}

TEST_F(OperatorTest, TheWindowAnswersByMemberName) {
  IDispatch* face = window->dispatch();
  EXPECT_EQ(com::getProperty(face, "currentproject").toString(), project);
  com::callMethod(
      face, "StateEng",
      {com::Variant("LoadNewScript"), com::Variant(project), com::Variant("Oxides"), com::Variant("Alumina")});
  EXPECT_EQ(window->MainWindowState(), "ScriptEditing");
  EXPECT_EQ(window->Experimentname(), "Alumina");
  // Written as a long, a short and a double; the window converts each to its field, and the reads
  // convert again.
  com::putProperty(face, "TotalDwell", com::Variant(LONG{90}));
  com::putProperty(face, "nscans", com::Variant(short{12}));
  com::putProperty(face, "AdjEtchSec", com::Variant(30.5));
  EXPECT_EQ(window->runFields().TotalDwell, 90);
  EXPECT_EQ(com::getProperty(face, "nscans").toLong(), 12);
  EXPECT_EQ(com::getProperty(face, "AdjEtchSec").toDouble(), 30.5);
  // The method returns the viewer as an object in a variant. That temporary lives to the end of
  // the whole expression, so the pointer taken from it is good for the property read around it.
  EXPECT_EQ(com::getProperty(com::callMethod(face, "GetPgraph").pdispVal, "AppDir").toString(), window->AppPath());
}

TEST_F(OperatorTest, TheScriptTabSwitchesTheShownCopy) {
  click("Gold");
  window->ScriptTab(2);
  EXPECT_EQ(window->MainWindowState(), "LastRunMode");
  window->ScriptTab(1);
  EXPECT_EQ(window->MainWindowState(), "ScriptEditing");
}

TEST_F(OperatorTest, TheWindowsItOwnsOpenByName) {
  for (const char* name : {"frmConfSpot", "frmShowAllSig", "frmDepthProfile"}) {
    EXPECT_NO_THROW(ui::forms().load(name)) << name;
    EXPECT_TRUE(ui::forms().unload(name)) << name;
  }
}

TEST_F(OperatorTest, TheMotorSetUpOpenedByNameChangesTheWindowsConfiguration) {
  ui::ScriptedDialogs dialogs;
  // Runs when the dialog is shown and plays the operator. The click on cmbEnter comes last, since
  // it hands the choices made before it to the window.
  dialogs.expectForm("frmSetUpMotors", [](ui::ModalDialog& shown) {
    auto& dialog = dynamic_cast<vorndialogs::frmSetUpMotors&>(shown);
    dialog.optHPIB->click();
    dialog.chkX->setChecked(true);
    dialog.chkR->setChecked(false);
    dialog.cmbEnter->click();
  });
  ui::forms().load("frmSetUpMotors").show(true, window);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(window->MotionInterfaceType(), "HPIB");
  EXPECT_TRUE(window->AxisXInstalled());
  EXPECT_FALSE(window->AxisRInstalled());
  // The fixture's destructor does not list this form, so the test unloads it itself.
  ui::forms().unload("frmSetUpMotors");
}

// The program's window with its run engine attached, on a project with the recipe "Films/Gold".
class RunningWindowTest : public WindowTest {
 protected:
  // The window gets the host as its engine, and the inherited recording engine stays unused. The
  // recipe is loaded through the state engine instead of a click, and the document control is
  // given "Metals" and "Au" as the names for the run.
  RunningWindowTest() : project(newProject("demo.mdb")) {
    addRecipe(project, "Films", "Gold", 3);
    dao::DBEngine::instance().OpenDatabase(project)->Execute("UPDATE tblExpList SET ov1 = ''");
    window = LoadMainWindow(host);
    window->attachRunEngine(host);
    window->show();
    window->LoadProject(project);
    window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("Films"), com::Variant("Gold")});
    com::putProperty(window->DocCtl1->control(), "ProjectName", com::Variant("Metals"));
    com::putProperty(window->DocCtl1->control(), "Expname", com::Variant("Au"));
  }

  vornrun::RunEngineHost host;
  std::string project;
  MoldedMain* window = nullptr;
};

TEST_F(RunningWindowTest, TheRunButtonRunsTheRecipesLastRunCopyToItsEnd) {
  ui::ScriptedDialogs dialogs;
  // Set away from 1 first, so that finding 1 after the run proves the run put it back.
  window->Appendchk_.setValue(0);
  window->RunBtn->setVisible(true);
  // The whole run takes place within this click, so the checks follow without waiting.
  QTest::mouseClick(window->RunBtn, Qt::LeftButton);
  // No box is expected here. Any that came up is reported with its text, which tells more than a
  // failed count.
  for (const auto& line : dialogs.transcript()) ADD_FAILURE() << line;
  EXPECT_EQ(window->StatusBar1->panelText(1).toStdString(), "Idle");
  EXPECT_EQ(window->Appendchk(), 1) << "Over Write selected again";
  EXPECT_FALSE(window->ScriptObj().inscan);
  EXPECT_FALSE(host.session()->state().ScriptRunning);
  // The run bears the document control's name "Au", while the active recipe keeps its own name
  // "Gold".
  EXPECT_EQ(host.session()->state().RunExperimentName, "Au");
  EXPECT_EQ(host.session()->state().ActiveRecipeName, "Gold");
}

}  // namespace
}  // namespace vorncap::test
