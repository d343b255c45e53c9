// What the operator sees of the main window: its size at start, the row buttons, the tips, the
// question before a changed script is replaced and the notice of a settling accumulation.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "WindowTest.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "fs/MachineRoot.h"
#include "grid/SheetView.h"
#include "ui/HostedControls.h"
#include "uitesting/FormCheck.h"
#include "vorndialogs/frmWaitRes.h"
#include "vornrun/RunEngineHost.h"

namespace vorncap::test {
namespace {

// Asked when a click in the tree would replace a changed copy. A run that would replace a changed
// Last Run copy makes its offer through the form "frmSaveRecipe" instead.
constexpr const char* kChangedQuestion =
    "The current script has been changed.  Would you like to update original recipe with your changes?";

// Shown whole: visible, not clipped by its parents, and inside its window.
::testing::AssertionResult wholeOnScreen(const QWidget* widget) {
  const std::string name = widget->objectName().toStdString();
  if (!widget->isVisible()) return ::testing::AssertionFailure() << name << " is not visible";
  // Qt's visible region leaves out what parents clip and what opaque siblings cover, so it equals
  // the whole rectangle only for a widget that nothing cuts. The message gives the size that is
  // left.
  if (widget->visibleRegion() != QRegion(widget->rect()))
    return ::testing::AssertionFailure() << name << " shows only " << widget->visibleRegion().boundingRect().width()
                                         << " x " << widget->visibleRegion().boundingRect().height() << " px";
  // The widget's rectangle is moved into the window's coordinates, where the window itself begins
  // at (0, 0). In a window 1280 wide, a button 20 wide at x = 1270 would end outside and fail.
  const QRect inWindow(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
  if (!widget->window()->rect().contains(inWindow))
    return ::testing::AssertionFailure() << name << " leaves the window";
  return ::testing::AssertionSuccess();
}

// The window as the program starts it, with its run engine, on a project of "Films/Gold" (two
// script rows) and "Oxides/Alumina".
class OnScreenTest : public WindowTest {
 protected:
  OnScreenTest() : project(newProject("demo.mdb")) {
    addRecipe(project, "Films", "Gold", 2);
    addRecipe(project, "Oxides", "Alumina", 1);
    window = LoadMainWindow(host);
    window->attachRunEngine(host);
    window->show();
    QApplication::processEvents();
    window->LoadProject(project);
    window->FillList();
    // An item under a closed branch has no rectangle on the screen, so `click` could not hit it.
    window->TreeView1_->expandAll();
  }

  // Clicks the recipe's node with the mouse, so the tree's own handling runs. `value(0)` gives
  // null when no node has the text. The ASSERT then leaves only this helper and the calling test
  // goes on, its failure already recorded.
  void click(const QString& recipe) const {
    ui::KeyedTree& tree = *window->TreeView1_;
    QTreeWidgetItem* node = tree.findItems(recipe, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(node, nullptr) << recipe.toStdString();
    // The rectangle used below is relative to the visible part of the tree, so the node is
    // scrolled into view first.
    tree.scrollToItem(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
  }
  // The script rows of the recipe "Films/Gold" in the project database.
  long goldRows() const {
    // The database is opened anew on each call, so the count comes from what is stored and not
    // from what the window holds.
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    return db
        ->OpenRecordset(
            "SELECT tblExpList.ID FROM tblExpList INNER JOIN tblExperiment ON "
            "tblExpList.experimentlink = tblExperiment.ID WHERE [experiment name] = 'Gold'",
            dao::dbOpenSnapshot)
        ->RecordCount();
  }

  // The label text of the first line of each of Gold's copies in the program database, the
  // Last Run copy's last.
  std::vector<std::string> goldLabels() const {
    // Reads the working copies in the program database, not the recipe. Jet stores Yes as -1 and
    // No as 0, so the descending sort on `islast` puts the Normal copy first: {"Start", "Begin"}
    // means that only the Last Run copy was changed.
    auto db = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
    auto rows = db->OpenRecordset(
        "SELECT tblExpList.ov1 FROM tblExpList INNER JOIN tblExperiment ON tblExpList.experimentlink = "
        "tblExperiment.ID WHERE [experiment name] = 'Gold' AND Sort = 1 ORDER BY islast DESC, tblExperiment.ID",
        dao::dbOpenSnapshot);
    std::vector<std::string> labels;
    for (; !rows->Eof(); rows->MoveNext()) labels.push_back((*rows)["ov1"].Value().toString());
    return labels;
  }
  // Reads the recipe in the project database, whereas `goldLabels` reads its working copies.
  // Together they tell an edit that was saved to the recipe from one that exists only in a copy.
  std::string recipeLabel() const {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    return db
        ->OpenRecordset(
            "SELECT tblExpList.ov1 FROM tblExpList INNER JOIN tblExperiment ON tblExpList.experimentlink = "
            "tblExperiment.ID WHERE [experiment name] = 'Gold' AND Sort = 1",
            dao::dbOpenSnapshot)
        ->Fields()["ov1"]
        ->Value()
        .toString();
  }
  // What the grid shows in its cell.
  std::string cellText(long col, long row) const {
    // The sheet is addressed by setting its column and row before the text is read, and it stays
    // on that cell afterwards.
    ui::grid::Sheet& sheet = window->Xscript->sheet();
    sheet.Col(col);
    sheet.Row(row);
    return sheet.Text();
  }
  // Types as an operator does: the first key goes to the grid and opens the cell's editor, the
  // others go to that editor, and Return ends the edit. For "Begin" the grid gets "B" and the
  // editor gets "egin".
  void typeIntoCell(long col, long row, const QString& text) const {
    ui::grid::SheetView& grid = *window->Xscript;
    // The cell's rectangle counts from the grid's corner but the click from the viewport's, so the
    // viewport's offset is taken off.
    const QPoint centre = grid.cellRect(col, row).center() - grid.viewport()->pos();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    QTest::keyClicks(&grid, text.left(1));
    QWidget* editor = grid.indexWidget(grid.currentIndex());
    ASSERT_NE(editor, nullptr) << "the cell takes typing";
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Tabs count from 0 here, as the tab bar numbers its rectangles, while `ScriptTab` on the window
  // counts from 1: the Normal copy is 0 here and 1 there.
  void clickTab(int tab) const {
    QTest::mouseClick(window->ScriptTab_, Qt::LeftButton, {}, window->ScriptTab_->tabRect(tab).center());
  }

  vornrun::RunEngineHost host;
  std::string project;
  MoldedMain* window = nullptr;
};

TEST_F(OnScreenTest, TheWindowStartsMaximised) {
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->frameGeometry(), window->screen()->availableGeometry());
}

TEST_F(OnScreenTest, TheRowButtonsShowWholeInsideTheWindowOnceARecipeIsLoaded) {
  click("Gold");
  EXPECT_TRUE(wholeOnScreen(window->Xscript));
  for (QPushButton* button : {window->UpBtn, window->DownBtn, window->NewBtn, window->delBtn, window->MUP, window->MDN})
    EXPECT_TRUE(wholeOnScreen(button));
}

TEST_F(OnScreenTest, TheScriptTabShowsWhichCopyTheGridHolds) {
  click("Gold");
  EXPECT_TRUE(wholeOnScreen(window->ScriptTab_));
  // The `&` marks the access key and is not drawn, but it is part of the stored text. Going to 2
  // and then to 1 makes the second step prove a change back to the Normal copy.
  const std::pair<short, const char*> shown[] = {{2, "Last Runnin&g"}, {1, "N&ormal"}};
  for (const auto& [tab, text] : shown) {
    window->ScriptTab(tab);
    EXPECT_EQ(window->ScriptTab_->tabText(window->ScriptTab_->selected()), text);
  }
}

// At its start size, in the fonts of the machine.
TEST_F(OnScreenTest, NoCaptionOfTheWindowOrItsHostedFormsIsCut) {
  click("Gold");
  // Each cut text is a failure of its own, so one run names them all.
  for (const std::string& cut : ui::testing::cutTexts(*window)) ADD_FAILURE() << cut;
}

TEST_F(OnScreenTest, TheRunAndRowButtonsCarryTheirTips) {
  // The comparison is exact, down to the space that ends the tip of `DupBtn`, so a change to a tip
  // in the window has to be made here too.
  const std::pair<QWidget*, const char*> tips[] = {
      {window->RunBtn, "Run all regions of MRS"},
      {window->RunFromBtn, "Run only current Region of MRS"},
      {window->RunToEnd, "Run from current region to end of MRS"},
      {window->PauseBtn, "toggle between pause and run."},
      {window->Rewind, "Stop at end of current scan in scanning modes."},
      {window->cancelbtn, "Immeate Abort of data collection."},
      {window->DupBtn, "Dupplicate current region "},
      {window->UpBtn, "Move Yellow region marker up one region."},
      {window->DownBtn, "Move yellow region marker down one region"},
      {window->NewBtn, "Add new region at bottom of list."},
      {window->delBtn, "Delete current region."},
      {window->MUP, "Move Current region Up"},
      {window->MDN, "Move Current region down"},
  };
  for (const auto& [control, tip] : tips) EXPECT_EQ(control->toolTip(), tip) << control->objectName().toStdString();
}

// A region added to Gold, then a click on Alumina: Yes writes the region into Gold's recipe, No
// drops it; either way Alumina is loaded.
TEST_F(OnScreenTest, AChangedScriptIsOfferedToItsRecipeBeforeAClickReplacesIt) {
  // Both cases work on the same project, so the order matters. Gold starts with two rows; after No
  // it still has two, and after Yes the added region makes three. With Yes first, the No case
  // would start from three.
  const std::pair<ui::MsgBoxResult, long> cases[] = {{ui::vbNo, 2}, {ui::vbYes, 3}};
  for (const auto& [answer, rowsAfter] : cases) {
    SCOPED_TRACE(answer == ui::vbYes ? "yes" : "no");
    click("Gold");
    ASSERT_EQ(window->Experimentname(), "Gold");
    ui::ScriptedDialogs dialogs;
    QTest::mouseClick(window->NewBtn, Qt::LeftButton);
    // The question is expected only once the region has been added, so a dialog raised by the
    // button itself would not be taken for it.
    dialogs.expectMsgBox(kChangedQuestion, answer);
    click("Alumina");
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(window->Experimentname(), "Alumina");
    EXPECT_EQ(goldRows(), rowsAfter);
  }
  // The loop ends on Alumina, which nothing has edited, so going back to Gold must pass without a
  // dialog.
  ui::ScriptedDialogs unchanged;
  click("Gold");
  EXPECT_TRUE(unchanged.transcript().empty()) << "an unchanged copy is replaced without a question";
}

TEST_F(OnScreenTest, TheWaitingNoticeIsReadableOverTheWindowAndClosedByAbort) {
  click("Gold");
  vorndialogs::frmWaitRes::showOwned();
  // The form is looked up by its registered name, and the cast relies on that name belonging to
  // this type. The ASSERT stops the test before a null pointer is used.
  auto* notice = static_cast<vorndialogs::frmWaitRes*>(ui::forms().find("frmWaitRes"));
  ASSERT_NE(notice, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(notice->windowTitle(), "Waiting...");
  EXPECT_TRUE(wholeOnScreen(notice->Label1));
  // `wholeOnScreen` sees only the label's own rectangle, so the width of its text is measured
  // separately: a label can be fully visible and still cut its words.
  EXPECT_GE(notice->Label1->width(), notice->Label1->fontMetrics().horizontalAdvance(notice->Label1->text()));
  EXPECT_TRUE(window->frameGeometry().contains(notice->frameGeometry().center()));
  EXPECT_TRUE(notice->isVisible());
  // No run is in progress here, so the test makes the abort button visible itself before the mouse
  // goes to it.
  window->cancelbtn->setVisible(true);
  QTest::mouseClick(window->cancelbtn, Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui::isFormLoaded("frmWaitRes"));
}

// The viewer's tool windows open over the document control, on the screen, beside the viewer
// and the script grid they serve.
TEST_F(OnScreenTest, TheViewersToolWindowsOpenOverTheDocumentControlBesideTheViewerAndTheGrid) {
  click("Gold");
  QApplication::processEvents();
  IDispatch* viewer = window->GetPgraph();
  // Reaches the tool by automation, from the viewer's bar to the band and then to the tool, and
  // hands the tool object to the viewer's click handler. `bar` and `found` stay in scope while
  // their raw `pdispVal` pointers are in use.
  auto clickTool = [&](const char* band, const char* tool) {
    const com::Variant bar = com::getProperty(viewer, "MDocBar");
    const com::Variant found = com::getProperty(bar.pdispVal, "Bands", {com::Variant(band)});
    com::callMethod(viewer, "ActiveBar1_Click", {com::getProperty(found.pdispVal, "Tools", {com::Variant(tool)})});
    QApplication::processEvents();
  };
  // The tool windows are windows of their own, so places are compared in screen coordinates, the
  // one system they share with the controls of the main window.
  auto onScreen = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
  const QRect document = onScreen(window->DocCtl1);
  const std::vector<ui::testing::ShownPlace> served = {{"viewer", onScreen(window->pgraph1)},
                                                       {"script grid", onScreen(window->Xscript)}};
  clickTool("mnuGBand", "mnuPeak");
  EXPECT_EQ(ui::testing::misplaced("frmElementList", document, served), "");
  // The tools work on the current spectrum.
  com::callMethod(viewer, "NewSpectrum");
  clickTool("mnuGBand", "mnuZoom");
  clickTool("mnuTools", "mnuShoSetUp");
  clickTool("mnuTools", "mnuSmooth");
  EXPECT_EQ(ui::testing::misplaced("frmToolParameters", document, served), "");
}

// Gold's label lines run at once. After the run the grid holds the Last Run copy, and says so;
// typing goes into that copy, and a run of the Normal copy, which replaces it, offers it first.
TEST_F(OnScreenTest, AnEditOfTheLastRunCopyAfterARunIsKeptUntilItsOfferIsAnswered) {
  {
    auto db = dao::DBEngine::instance().OpenDatabase(project);
    // There is no WHERE, so Alumina's row changes as well. This must come before the click on
    // Gold, which loads the copies that the rest of the test edits and runs.
    db->Execute("UPDATE tblExpList SET o1 = 'Label   ', ov1 = 'Start', Cols = 1, Rows = 2");
  }
  click("Gold");
  com::putProperty(window->DocCtl1->control(), "ProjectName", com::Variant("Surface"));
  com::putProperty(window->DocCtl1->control(), "Expname", com::Variant("Oxide"));
  // Makes the callback that presses a named button in an expected form. It captures only the
  // pointer to the name, which is enough for the string literals passed below because they live as
  // long as the program.
  const auto pressing = [](const char* button) {
    return [button](ui::ModalDialog& shown) { dynamic_cast<QWidget&>(shown).findChild<QPushButton*>(button)->click(); };
  };
  {
    ui::ScriptedDialogs dialogs;
    QTest::mouseClick(window->RunBtn, Qt::LeftButton);
    EXPECT_TRUE(dialogs.transcript().empty());
  }
  // The run must be over when the click returns, since the checks that follow describe the grid
  // after a run.
  ASSERT_FALSE(window->ScriptObj().inscan);
  EXPECT_TRUE(wholeOnScreen(window->ScriptTab_));
  EXPECT_EQ(window->ScriptTab_->tabText(window->ScriptTab_->selected()), "Last Runnin&g");
  typeIntoCell(2, 2, "Begin");
  EXPECT_EQ(cellText(2, 2), "Begin");
  EXPECT_EQ(goldLabels(), (std::vector<std::string>{"Start", "Begin"})) << "Normal, then Last Run";

  // Going to the Normal copy shows its own "Start", so the edit of the other copy has not spread
  // to it.
  clickTab(0);
  EXPECT_EQ(window->MainWindowState(), "ScriptEditing");
  EXPECT_EQ(cellText(2, 2), "Start");
  {
    SCOPED_TRACE("cancelled");
    ui::ScriptedDialogs dialogs;
    // Giving up the offer gives up the run too. The form is the only entry in the transcript, and
    // both copies keep their labels, so the edit can be offered again in the next block.
    dialogs.expectForm("frmSaveRecipe", pressing("AbortBtn"));
    QTest::mouseClick(window->RunBtn, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(dialogs.transcript().size(), 1u) << "no run";
    EXPECT_EQ(goldLabels(), (std::vector<std::string>{"Start", "Begin"}));
  }
  {
    SCOPED_TRACE("saved");
    ui::ScriptedDialogs dialogs;
    // After the overwrite the run goes on to its warning about earlier results, so two dialogs are
    // expected here where the cancelled case had one. The recipe's label, "Start" until now, then
    // reads "Begin".
    dialogs.expectForm("frmSaveRecipe", pressing("OverWriteBtn"))
        .expectMsgBox("You are about to delete capture results.", ui::vbYes);
    QTest::mouseClick(window->RunBtn, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(recipeLabel(), "Begin") << "the Last Run copy went to its recipe";
  }
}

}  // namespace
}  // namespace vorncap::test
