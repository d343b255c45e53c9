/*
 * Drives the fit window's peak table with simulated mouse and keyboard input and checks that the
 * grid, the peaks behind it and the dialogs agree. Peaks are placed by clicking in the plot; a
 * click on a value cell then opens the input editor, and one on a state cell opens a list box
 * whose third item leads to the constraint dialog. Dialogs and message boxes are modal, so their
 * scripted answers must be registered, in the order they will appear, before the action that opens
 * them. Grid row 0 holds the headings, so peak(0) is shown in row 1.
 */
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "FitWindowFixture.h"

namespace spectrel::fitwindow::testing {
namespace {

QStringList itemsOf(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

class PeakTableTest : public FitWindowTest {
 protected:
  // Peaks at 286, 289 and 292 eV, named Pk01, Pk02 and Pk03.
  void addPeaks(int count = 3) {
    for (int i = 0; i < count; ++i) clickAt(286.0 + 3.0 * i);
  }

  QTableWidget* grid() { return window->StringGridPkTable; }

  // The click goes to the viewport because visualItemRect() is given in its coordinates, not in
  // those of the whole table widget.
  void clickCell(int row, int column) {
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualItemRect(grid()->item(row, column)).center());
  }

  // Typed text replaces the old value, and the key ends the entry: Return stores it, Escape drops
  // it. A failed ASSERT leaves only this helper, so the calling test goes on.
  void type(int row, int column, const QString& text, Qt::Key key = Qt::Key_Return) {
    clickCell(row, column);
    ASSERT_TRUE(window->InputEditor->isVisible());
    QTest::keyClicks(window->InputEditor, text);
    QTest::keyClick(window->InputEditor, key);
  }

  // Chooses an item of the list box over a state cell.
  void choose(int row, int column, int item) {
    // Item 0 frees the parameter, item 1 fixes it and item 2 opens the constraint dialog. For item
    // 2 the call returns only after that dialog has been answered.
    clickCell(row, column);
    ASSERT_TRUE(window->ListBoxCns->isVisible());
    QListWidget* list = window->ListBoxCns;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(item)).center());
  }

  static TDlgConstraints& constraints(ui::ModalDialog& shown) { return dynamic_cast<TDlgConstraints&>(shown); }
};

// The heading row and every value of the table as the window shows them: no text elided.
TEST_F(PeakTableTest, EveryHeadingAndValueShowsWhole) {
  addPeaks();
  // Pending layout and paint events are handled first, so that the column widths measured below
  // are the final ones.
  QApplication::processEvents();
  std::vector<std::string> cut;
  for (int row = 0; row < grid()->rowCount(); ++row)
    for (int column = 0; column < grid()->columnCount(); ++column) {
      // Cells may have no item at all; these and empty ones have nothing to cut off.
      const QTableWidgetItem* item = grid()->item(row, column);
      if (!item || item->text().isEmpty()) continue;
      // The delegate's margins: 3 pixels and a pixel of frame on each side.
      const int needed = grid()->fontMetrics().horizontalAdvance(item->text()) + 8;
      if (needed > grid()->visualItemRect(item).width())
        cut.push_back(std::to_string(row) + "," + std::to_string(column) + " " + item->text().toStdString());
    }
  // Comparing the whole list with an empty one makes a failure print every cut cell with its row,
  // column and text.
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_EQ(cell(0, 9), "%Asymmetry");
}

TEST_F(PeakTableTest, EnteredValuesAreCheckedAndBadOnesLeaveTheCell) {
  addPeaks(1);
  struct Case {
    int column;
    const char* text;
    const char* refusal;  // empty: accepted
    // Null where the displayed text is not compared, either because the default is not known here
    // or because only the stored value matters.
    const char* shown;
  };
  // The cases run in order on the same peak, so an accepted value stays for the later ones. Column
  // 11 keeps showing 80 through two refusals before 60 is taken, and the width limit is pinned
  // between 0.05, refused, and 0.06, accepted.
  const Case cases[] = {
      {11, "150", "Value must be between -100 and +100", "80"},
      {11, "abc", "'abc' is not a valid floating point value", "80"},
      {11, "60", "", "60"},
      {5, "0.05", "Invalid value for peak width", nullptr},
      {5, "0.06", "", nullptr},
      {3, "500", "Peak position is out of range", nullptr},
      {9, "-20", "", "-20"},
      {1, "C-C", "", "C-C"},
  };
  for (const Case& c : cases) {
    const QString before = cell(1, c.column);
    // The message box opens while the entry is being typed in, so its answer has to be waiting
    // beforehand.
    if (*c.refusal) script.expectMsgBox(c.refusal, ui::vbOK);
    type(1, c.column, c.text);
    // Nothing left in the script proves that the expected message really appeared.
    EXPECT_EQ(script.pending(), 0u) << c.text;
    EXPECT_FALSE(window->InputEditor->isVisible());
    if (c.shown) { EXPECT_EQ(cell(1, c.column), c.shown) << c.text; }
    if (*c.refusal) { EXPECT_EQ(cell(1, c.column), before) << c.text; }
  }
  EXPECT_DOUBLE_EQ(peak(0).Value(PKFIT::ptWidth), 0.06);
  // The table shows percentages while the peak stores fractions: 60 becomes 0.6, and -20 in the
  // asymmetry column becomes -0.2.
  EXPECT_DOUBLE_EQ(peak(0).Value(PKFIT::ptGauss), 0.6);
  EXPECT_DOUBLE_EQ(peak(0).Value(PKFIT::ptAsymm), -0.2);
  EXPECT_EQ(peak(0).Name(), "C-C");
  EXPECT_EQ(window->BoxOf(&peak(0))->toolTip(), "C-C");
}

TEST_F(PeakTableTest, EscapeKeepsTheOldValue) {
  addPeaks(1);
  const double height = peak(0).Value(PKFIT::ptHeight);
  type(1, 7, "1234", Qt::Key_Escape);
  EXPECT_FALSE(window->InputEditor->isVisible());
  // Moving the focus away gives an editor that stores its text on losing focus the chance to do
  // so; the height must still be the old one afterwards.
  window->StringGridPkTable->setFocus();
  EXPECT_DOUBLE_EQ(peak(0).Value(PKFIT::ptHeight), height);
  EXPECT_NE(cell(1, 7), "1234");
}

TEST_F(PeakTableTest, PeakAndAreaColumnsOpenNothing) {
  addPeaks(1);
  // Column 0 holds the row number and column 12 the area, neither of which can be entered or
  // constrained.
  for (int column : {0, 12}) {
    clickCell(1, column);
    EXPECT_FALSE(window->InputEditor->isVisible()) << column;
    EXPECT_FALSE(window->ListBoxCns->isVisible()) << column;
  }
}

TEST_F(PeakTableTest, ListBoxFixesAndFreesAParameter) {
  addPeaks(1);
  choose(1, 6, 1);
  EXPECT_FALSE(window->ListBoxCns->isVisible());
  // The state column shows a sign for the status: # for fixed, <- for constrained and nothing for
  // free.
  EXPECT_EQ(cell(1, 6), "#");
  EXPECT_EQ(peak(0).ParamState(PKFIT::ptHeight), PKFIT::ParamStatus::Fixed);
  choose(1, 6, 0);
  EXPECT_EQ(cell(1, 6), "");
  EXPECT_EQ(peak(0).ParamState(PKFIT::ptHeight), PKFIT::ParamStatus::Free);
}

TEST_F(PeakTableTest, ConstrainedCentreShowsTheLinkAndItsHint) {
  addPeaks(2);
  script.expectForm("DlgConstraints", [&](ui::ModalDialog& shown) {
    TDlgConstraints& dialog = constraints(shown);
    EXPECT_EQ(dialog.windowTitle(), "Edit Constraints for Peak Pk02");
    EXPECT_EQ(dialog.GBConstraints->title(), "Constrain Peak Pk02 Center");
    // A peak is not offered as its own master, so with two peaks only the other one is listed.
    EXPECT_EQ(itemsOf(dialog.CBMasterPeak), QStringList{"Pk01"});
    EXPECT_EQ(dialog.CBMasterParam->currentText(), "Center");
    EXPECT_TRUE(dialog.RBInterval->isChecked());
    // The proposed interval is a preset and not the present distance: the peaks were placed at 286
    // and 289 eV, 3 eV apart.
    EXPECT_EQ(dialog.EditInterval->text(), "1.5");
    EXPECT_EQ(dialog.EditRatio->text(), "0.5");
    QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  });
  choose(2, 2, 2);
  EXPECT_EQ(cell(2, 2), "<-");
  EXPECT_EQ(peak(1).ParamState(PKFIT::ptMean), PKFIT::ParamStatus::Slave);
  // The hint belongs to the grid as a whole and changes with the cell under the mouse, so the
  // mouse is moved before each check.
  QTest::mouseMove(grid()->viewport(), grid()->visualItemRect(grid()->item(2, 2)).center());
  EXPECT_EQ(grid()->toolTip(), "=Pk01!Mean+1.5");
  QTest::mouseMove(grid()->viewport(), grid()->visualItemRect(grid()->item(1, 2)).center());
  EXPECT_EQ(grid()->toolTip(), "Free");
  QTest::mouseMove(grid()->viewport(), grid()->visualItemRect(grid()->item(1, 10)).center());
  // The Gaussian share is fixed from the start, without any choice made in the table.
  EXPECT_EQ(grid()->toolTip(), "Fixed");
}

TEST_F(PeakTableTest, SelfReferringConstraintIsRefusedAndAskedAgain) {
  addPeaks(2);
  const auto ok = [](ui::ModalDialog& shown) {
    QTest::mouseClick(constraints(shown).findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  };
  script.expectForm("DlgConstraints", ok);
  // The arguments are column and row, the reverse of cell(): column 2 is the state of the centre
  // and row 1 is Pk01.
  window->ConstrainParameter(2, 1);  // Pk01's centre follows Pk02's
  // Pk01 already follows Pk02, so the opposite tie would close a circle. The refusal brings the
  // dialog back, and hiding it without OK ends the loop with Pk02 still free.
  script.expectForm("DlgConstraints", ok)
      .expectMsgBox("Constraints cannot be self-referring", ui::vbOK)
      .expectForm("DlgConstraints", [](ui::ModalDialog& shown) { shown.hide(); });
  window->ConstrainParameter(2, 2);
  EXPECT_EQ(peak(1).ParamState(PKFIT::ptMean), PKFIT::ParamStatus::Free);
  EXPECT_EQ(cell(2, 2), "");
}

TEST_F(PeakTableTest, ConstraintTextThatIsNotANumberKeepsTheDialogOpen) {
  addPeaks(2);
  script
      .expectForm("DlgConstraints",
                  [](ui::ModalDialog& shown) {
                    TDlgConstraints& dialog = constraints(shown);
                    dialog.EditInterval->setText("abc");
                    QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
                  })
      .expectMsgBox("'abc' is not a valid floating point value", ui::vbOK)
      .expectForm("DlgConstraints", [](ui::ModalDialog& shown) {
        TDlgConstraints& dialog = constraints(shown);
        EXPECT_EQ(dialog.EditInterval->text(), "abc") << "the values are kept";
        dialog.EditInterval->setText("2");
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
      });
  window->ConstrainParameter(2, 2);
  // Only the corrected entry reaches the peak: the constant is the typed 2, not the preset 1.5.
  EXPECT_EQ(peak(1).Param(PKFIT::ptMean)->Constant(), 2.0);
  EXPECT_EQ(cell(2, 2), "<-");
}

TEST_F(PeakTableTest, ConstraintBeyondTheLimitsIsRefused) {
  addPeaks(2);
  script
      .expectForm("DlgConstraints",
                  [](ui::ModalDialog& shown) {
                    TDlgConstraints& dialog = constraints(shown);
                    EXPECT_TRUE(dialog.RBRatio->isChecked()) << "the width takes a ratio";
                    // At this ratio Pk02's width would be a hundredth of Pk01's. With widths of
                    // 0.05 already refused, Pk01 would have to be more than 5 eV wide for the
                    // result to be allowed.
                    dialog.EditRatio->setText("0.01");
                    QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
                  })
      .expectMsgBox("Constraints exceeds limits", ui::vbOK)
      .expectForm("DlgConstraints", [](ui::ModalDialog& shown) {
        QTest::mouseClick(constraints(shown).findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
      });
  window->ConstrainParameter(4, 2);
  EXPECT_EQ(peak(1).ParamState(PKFIT::ptWidth), PKFIT::ParamStatus::Free);
}

TEST_F(PeakTableTest, ConstrainAllNeedsTwoPeaks) {
  addPeaks(1);
  // Only the message is scripted, since the constraint dialog must not open for a single peak.
  script.expectMsgBox("Need at least two peaks for master/slave relationship", ui::vbOK);
  window->ConstrainAll(PKFIT::ptMean);
}

TEST_F(PeakTableTest, ConstrainAllLinksEveryOtherPeakToTheMaster) {
  addPeaks(3);
  script.expectForm("DlgConstraints", [](ui::ModalDialog& shown) {
    TDlgConstraints& dialog = constraints(shown);
    EXPECT_EQ(dialog.windowTitle(), "Constraint Shortcuts");
    EXPECT_EQ(dialog.GBConstraints->title(), "Constrain All Heights");
    EXPECT_EQ(itemsOf(dialog.CBMasterParam), QStringList{"Height"});
    // All three peaks are offered as master here, because no single follower has been picked that
    // would have to be left out.
    EXPECT_EQ(itemsOf(dialog.CBMasterPeak), (QStringList{"Pk01", "Pk02", "Pk03"}));
    EXPECT_TRUE(dialog.RBRatio->isChecked());
    QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  });
  window->ConstrainAll(PKFIT::ptHeight);
  // Pk01, the preselected master, must not be tied to itself; the other two follow it at the
  // preset ratio of 0.5.
  EXPECT_EQ(peak(0).ParamState(PKFIT::ptHeight), PKFIT::ParamStatus::Free);
  for (int row : {2, 3}) EXPECT_EQ(cell(row, 6), "<-") << row;
  EXPECT_EQ(peak(2).Param(PKFIT::ptHeight)->DescribeConstraint(), "=Pk01!Height*0.5");
}

TEST_F(PeakTableTest, ConstrainAllItemsCarryTheirParameters) {
  addPeaks(1);
  std::vector<QString> tags;
  // Entries without a submenu are passed over, and only one level of submenus is searched.
  for (QAction* action : window->PkTablePopup->actions())
    if (QMenu* sub = action->menu())
      for (QAction* item : sub->actions())
        if (item->text() == "Constrain all ...") tags.push_back(sub->title() + " " + item->data().toString());
  // The number carried by each item selects the parameter and does not follow the menu order:
  // width comes second but has 3, height comes third and has 2.
  EXPECT_EQ(tags, (std::vector<QString>{"Position shortcuts 1", "Width shortcuts 3", "Height shortcuts 2",
                                        "Gaussian shortcuts 4", "Asymmetry shortcuts 5"}));
}

TEST_F(PeakTableTest, DeletingAMasterLeavesItsFollowersFreeAtTheirValues) {
  addPeaks(2);
  script.expectForm("DlgConstraints", [](ui::ModalDialog& shown) {
    QTest::mouseClick(constraints(shown).findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  });
  window->ConstrainParameter(2, 2);
  // Taken after the tie is made, because the constraint may move Pk02's centre; deleting the
  // master must then leave it where it is.
  const double mean = peak(1).Value(PKFIT::ptMean);
  // Opening the popup over row 1 settles which peak the menu acts on, so it has to come before
  // DeleteRow1Click(). No dialog about dependents is scripted for this path, unlike for
  // TMIDeletePkClick().
  window->PkTablePopupPopup(grid()->visualItemRect(grid()->item(1, 1)).center());
  EXPECT_EQ(window->PkTablePopup->findChild<QAction*>("DeleteRow1")->text(), "Delete peak Pk01");
  window->DeleteRow1Click();
  ASSERT_EQ(list().PeakCount(), 1u);
  EXPECT_EQ(peak(0).Name(), "Pk02");
  EXPECT_EQ(peak(0).ParamState(PKFIT::ptMean), PKFIT::ParamStatus::Free);
  EXPECT_DOUBLE_EQ(peak(0).Value(PKFIT::ptMean), mean);
  // Pk02 moves up into the first row and is numbered anew.
  EXPECT_EQ(cell(1, 1), "Pk02");
  EXPECT_EQ(cell(1, 0), "1");
}

TEST_F(PeakTableTest, DeleteAllPeaksAsksFirst) {
  addPeaks(2);
  script.expectMsgBox("Remove all peaks?", ui::vbNo);
  window->Deleteallpeaks1Click();
  EXPECT_EQ(list().PeakCount(), 2u);
  script.expectMsgBox("Remove all peaks?", ui::vbYes);
  window->Deleteallpeaks1Click();
  EXPECT_EQ(list().PeakCount(), 0u);
  // The table page stays in view even when its last peak is gone.
  EXPECT_TRUE(window->PageControl1->isVisible());
}

class PeakDialogsTest : public PeakTableTest {
 protected:
  // Pk02's height and Pk03's width follow Pk01.
  void linkToFirst() {
    // The ties are set on the peaks directly, without the dialog, and each call must report
    // success. Peaks with dependents are needed for the tree and for the question asked on
    // deletion.
    addPeaks(3);
    ASSERT_TRUE(peak(1).ConstrainParam(PKFIT::ptHeight, &peak(0), PKFIT::ptHeight, PKFIT::Relation::Ratio, 0.5));
    ASSERT_TRUE(peak(2).ConstrainParam(PKFIT::ptWidth, &peak(0), PKFIT::ptWidth, PKFIT::Relation::Difference, 0.1));
  }
};

TEST_F(PeakDialogsTest, TypingIntoAnEditChoosesItsRelation) {
  // The dialog is used without being shown, so the choice has to follow from the text change
  // alone.
  TDlgConstraints dialog(nullptr);
  QTest::keyClicks(dialog.EditRatio, "2");
  EXPECT_TRUE(dialog.RBRatio->isChecked());
  EXPECT_FALSE(dialog.RBInterval->isChecked());
  QTest::keyClicks(dialog.EditInterval, "3");
  EXPECT_TRUE(dialog.RBInterval->isChecked());
  EXPECT_EQ(dialog.RBInterval->text(), "Slave Parameter - Master Paremeter =");
  EXPECT_EQ(dialog.windowTitle(), "Contraints");
  EXPECT_EQ(itemsOf(dialog.CBMasterParam), (QStringList{"Center", "Width", "Height", "%Asymm", "%Gauss"}));
}

TEST_F(PeakDialogsTest, DependentsTreeNamesEachFollower) {
  linkToFirst();
  QTreeWidget tree;
  FillDependents(peak(0), tree);
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  const QTreeWidgetItem* root = tree.topLevelItem(0);
  EXPECT_EQ(root->text(0), "Pk01");
  // The levels are peak, parameter and follower. Only parameters that have followers get a branch,
  // so two appear and the others are left out.
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "Height");
  EXPECT_EQ(root->child(0)->child(0)->text(0), "Pk02--Height--Height");
  EXPECT_EQ(root->child(1)->text(0), "Width");
  EXPECT_EQ(root->child(1)->child(0)->text(0), "Pk03--Width--Width");
}

TEST_F(PeakDialogsTest, OnlyYesDeletesAPeakWithDependents) {
  linkToFirst();
  // Builds a handler for the named button; the pointer is captured by value, as the handler runs
  // after press() has returned.
  const auto press = [](const char* button) {
    return [button](ui::ModalDialog& shown) {
      auto& dialog = dynamic_cast<TDialogDeletePeak&>(shown);
      EXPECT_EQ(dialog.windowTitle(), "Delete Peak with Dependents");
      if (*button)
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
      else
        dialog.close();
    };
  };
  // Both the second button and the close box must keep all three peaks, so a dialog merely
  // dismissed deletes nothing.
  for (const char* kept : {"", "Button2"}) {
    script.expectForm("DialogDeletePeak", press(kept));
    window->TMIDeletePkClick(*window->BoxOf(&peak(0)));
    EXPECT_EQ(list().PeakCount(), 3u) << "kept by " << (*kept ? kept : "the close box");
  }
  script.expectForm("DialogDeletePeak", press("Button1"));
  window->TMIDeletePkClick(*window->BoxOf(&peak(0)));
  ASSERT_EQ(list().PeakCount(), 2u);
  // With Pk01 gone, peak(0) is the former Pk02, whose height followed the deleted peak and is now
  // free.
  EXPECT_EQ(peak(0).ParamState(PKFIT::ptHeight), PKFIT::ParamStatus::Free);
}

TEST_F(PeakDialogsTest, RenameTakesTheNewNameOnlyOnOK) {
  addPeaks(1);
  const auto rename = [](bool ok) {
    return [ok](ui::ModalDialog& shown) {
      auto& dialog = dynamic_cast<TDlgPeakName&>(shown);
      // Only the first two digits are compared, because the click lands on a whole pixel and the
      // energy may fall just below or above 286.
      EXPECT_TRUE(dialog.Label1->text().startsWith("New name for peak at 28")) << dialog.Label1->text().toStdString();
      EXPECT_EQ(dialog.Edit1->text(), "Pk01");
      // The new name is entered in both runs, so the outcome depends only on how the dialog is
      // left.
      dialog.Edit1->setText("C=O");
      if (ok)
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
      else
        dialog.close();
    };
  };
  script.expectForm("DlgPeakName", rename(false));
  window->TMINamePkClick(*window->BoxOf(&peak(0)));
  EXPECT_EQ(peak(0).Name(), "Pk01");
  script.expectForm("DlgPeakName", rename(true));
  window->TMINamePkClick(*window->BoxOf(&peak(0)));
  EXPECT_EQ(peak(0).Name(), "C=O");
  EXPECT_EQ(cell(1, 1), "C=O");
  EXPECT_EQ(window->BoxOf(&peak(0))->toolTip(), "C=O");
}

}  // namespace
}  // namespace spectrel::fitwindow::testing
