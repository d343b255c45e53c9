// The setup dialog on a mapper's settings and the close dialog, offscreen, their boxes answered
// by a script.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "uitesting/UiTest.h"
#include "helmrigwindow/CloseQueryDlg.h"
#include "helmrigwindow/FormPrompts.h"
#include "helmrigwindow/SetupDlgForm.h"
#include "testing/TempMachineRoot.h"

namespace {

using helmrig::TSetupDlgForm;

class SetupDlgTest : public ui::testing::UiTest {
 protected:
  SetupDlgTest() {
    mapper.saveOnDestruction = false;
    // Counts the mapper's change reports, which lets a test prove that a cancelled dialog wrote
    // nothing.
    mapper.onChange = [this](TVelModeMapper&) { ++changes; };
  }

  // Shows the dialog loaded from the mapper with the focus in `box`.
  void showWithFocus(QLineEdit* box) {
    dialog.load(mapper);
    dialog.show();
    // A box has the focus only within the active window, so the dialog is activated before
    // setFocus() and the events are processed before the check.
    QApplication::setActiveWindow(&dialog);
    box->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
  }

  testing::TempMachineRoot root;
  TVelModeMapper mapper;
  int changes = 0;
  TSetupDlgForm dialog{nullptr};
};

TEST_F(SetupDlgTest, LoadingShowsTheValuesAndPlacesTheBarWithoutChangingTheCurvature) {
  dialog.load(mapper);
  EXPECT_EQ(dialog.EditSlowParam->text(), "2.73");
  EXPECT_EQ(dialog.EditFastParam->text(), "5.5");
  EXPECT_EQ(dialog.EditLogParam->text(), "5.5");
  // The slider stands on whole steps, so 14 is only the nearest one below the loaded curvature;
  // the copy still holds exactly 0.0003, which makes the equality test below fair.
  EXPECT_EQ(dialog.barLamda->value(), 14);
  EXPECT_EQ(dialog.copy().data().Lamda, 0.0003);
  EXPECT_EQ(dialog.barLamda->maximum(), 50);
  EXPECT_EQ(dialog.barLamda->pageStep(), 5);
  EXPECT_EQ(dialog.barLamda->tickInterval(), 5);
  EXPECT_EQ(dialog.barLamda->tickPosition(), QSlider::TicksAbove);
  QStringList labels;
  // Children are found in the order they were created, and the heading is made before the grid's
  // "Mode" label, so it comes first here and in the tooltip check.
  for (auto* label : dialog.findChildren<QLabel*>()) labels << label->text();
  EXPECT_EQ(labels, (QStringList{"Maximum motor velocities", "Mode", "Slow", "Fast", "Log", "Curvature in Log Mode"}));
  EXPECT_EQ(dialog.findChildren<QLabel*>().front()->toolTip(), "revolutions per second");
}

TEST_F(SetupDlgTest, BarPositionsGiveTheCurvature) {
  // A step is 0.00099 / 50 = 0.0000198, so position 14 gives 14 * 0.0000198 + 0.00001 = 0.0002872.
  const struct {
    int position;
    double lamda;
  } cases[] = {{0, 0.00001}, {50, 0.001}, {25, 0.000505}, {14, 0.0002872}};
  dialog.load(mapper);
  for (const auto& c : cases) {
    // setValue() to the present position emits no signal, so a bar already there is moved to 0
    // first.
    dialog.barLamda->setValue(c.position == dialog.barLamda->value() ? 0 : c.position);
    dialog.barLamda->setValue(c.position);
    EXPECT_NEAR(dialog.copy().data().Lamda, c.lamda, 1e-12) << c.position;
  }
  EXPECT_EQ(mapper.data().Lamda, 0.0003) << "the mapper waits for OK";
}

TEST_F(SetupDlgTest, RefusedTextsShowTheirMessageAndKeepTheFocus) {
  // The first three texts are numbers, refused by the copy's setters; the others fail earlier, in
  // VelocityText(). The message shows which of the two stopped them.
  const struct {
    QLineEdit* TSetupDlgForm::*box;
    const char* text;
    const char* message;
  } cases[] = {
      {&TSetupDlgForm::EditSlowParam, "0", "TVelModeMapper::set_VMaxSlow(): velocity <= 0"},
      {&TSetupDlgForm::EditFastParam, "-1", "TVelModeMapper::set_VMaxFast(): velocity <= 0"},
      {&TSetupDlgForm::EditLogParam, "0", "TVelModeMapper::set_VMaxLog(): velocity <= 0"},
      {&TSetupDlgForm::EditSlowParam, "abc", "'abc' is not a valid floating point value"},
      {&TSetupDlgForm::EditSlowParam, "inf", "'inf' is not a valid floating point value"},
      {&TSetupDlgForm::EditFastParam, "nan", "'nan' is not a valid floating point value"},
      {&TSetupDlgForm::EditLogParam, "1e400", "'1e400' is not a valid floating point value"},
      {&TSetupDlgForm::EditSlowParam, "2,5", "'2,5' is not a valid floating point value"},
      {&TSetupDlgForm::EditSlowParam, "", "'' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    QLineEdit* box = dialog.*c.box;
    // Loads the mapper again for each case, which also clears the bad text left in a box by the
    // case before.
    showWithFocus(box);
    const VelocityMapperData before = dialog.copy().data();
    box->setText(c.text);
    script.expectMsgBox(c.message, ui::vbOK);
    // Enter checks the box while the focus stays in it, so the message comes from the key and not
    // from leaving the box.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(script.pending(), 0u) << c.text;
    EXPECT_TRUE(box->hasFocus()) << c.text;
    // The refused text is selected as a whole, so typing replaces it.
    EXPECT_EQ(box->selectedText(), c.text);
    // Compares the complete record: a refused text must not change any setting, not just the one
    // being edited.
    EXPECT_EQ(std::memcmp(&before, &dialog.copy().data(), sizeof before), 0) << c.text;
    EXPECT_TRUE(dialog.isVisible()) << "Enter does not close the dialog";
    // Takes the focus from a box that still holds bad text. No message is scripted for this;
    // eventFilter() skips the check once the dialog is no longer visible.
    dialog.hide();
  }
}

TEST_F(SetupDlgTest, LeavingABoxChecksItAndEnterIsSwallowed) {
  showWithFocus(dialog.EditFastParam);
  dialog.EditFastParam->setText("7.25");
  // Moving the focus is enough to take the value; no Enter is needed.
  dialog.EditSlowParam->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dialog.copy().data().VMaxFast, 7.25);

  dialog.EditSlowParam->setText("1.5");
  QTest::keyClick(dialog.EditSlowParam, Qt::Key_Enter);
  EXPECT_EQ(dialog.copy().data().VMaxSlow, 1.5);
  // Enter has taken the value without ending the dialog, so no result is set yet.
  EXPECT_EQ(dialog.result(), ui::mrNone);
  EXPECT_TRUE(dialog.isVisible());

  dialog.EditSlowParam->setText("x");
  script.expectMsgBox("'x' is not a valid floating point value", ui::vbOK);
  dialog.EditLogParam->setFocus(Qt::TabFocusReason);
  // The refused box gets the focus back, although it was on its way to the Log box.
  EXPECT_TRUE(dialog.EditSlowParam->hasFocus());
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(SetupDlgTest, OkAppliesTheVelocitiesAndTheCurvatureButNotTheMode) {
  // FormPrompts runs the whole path as the program does: load, show, and apply after OK.
  helmrig::FormPrompts prompts(nullptr);
  script.expectForm("SetupDlgForm", [](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<TSetupDlgForm&>(shown);
    // setText() changes only the box; the three values reach the copy when OK checks the boxes.
    form.EditSlowParam->setText("3");
    form.EditFastParam->setText("6");
    form.EditLogParam->setText("7");
    form.barLamda->setValue(50);
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  prompts.setup(mapper);
  EXPECT_EQ(mapper.data().VMaxSlow, 3);
  EXPECT_EQ(mapper.data().VMaxFast, 6);
  EXPECT_EQ(mapper.data().VMaxLog, 7);
  EXPECT_NEAR(mapper.data().Lamda, 0.001, 1e-15);
  EXPECT_EQ(mapper.data().Mode, MapSlow) << "the preview's Log mode stays in the dialog";
  // One report for each setter called by apply(): three velocities and the curvature. A mode
  // change would have made it five.
  EXPECT_EQ(changes, 4);
}

TEST_F(SetupDlgTest, OkWithoutAMoveKeepsTheCurvatureExactly) {
  helmrig::FormPrompts prompts(nullptr);
  script.expectForm("SetupDlgForm", [](ui::ModalDialog& shown) {
    QTest::mouseClick(dynamic_cast<TSetupDlgForm&>(shown).OKBtn, Qt::LeftButton);
  });
  prompts.setup(mapper);
  // Had placing the bar on position 14 counted as a move, OK would have written 0.0002872.
  EXPECT_EQ(mapper.data().Lamda, 0.0003);
}

TEST_F(SetupDlgTest, OkWithABadBoxKeepsTheDialogOpen) {
  helmrig::FormPrompts prompts(nullptr);
  script.expectForm("SetupDlgForm", [](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<TSetupDlgForm&>(shown);
    form.EditFastParam->setText("fast");
    // The first click only brings the message: okClick() returns at the refused box, and the
    // dialog stays open for the correction.
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    form.EditFastParam->setText("4");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  // Also registered before setup(), since the message appears while the dialog's own script is
  // still running.
  script.expectMsgBox("'fast' is not a valid floating point value", ui::vbOK);
  prompts.setup(mapper);
  EXPECT_EQ(mapper.data().VMaxFast, 4);
}

TEST_F(SetupDlgTest, CancelEscAndTheCloseBoxLeaveTheMapperUntouchedWithBadText) {
  const std::function<void(TSetupDlgForm&)> leaves[] = {
      [](TSetupDlgForm& form) { QTest::mouseClick(form.CancelBtn, Qt::LeftButton); },
      [](TSetupDlgForm& form) { QTest::keyClick(form.EditSlowParam, Qt::Key_Escape); },
      [](TSetupDlgForm& form) { form.close(); },
  };
  helmrig::FormPrompts prompts(nullptr);
  const VelocityMapperData before = mapper.data();
  for (const auto& leave : leaves) {
    script.expectForm("SetupDlgForm", [&](ui::ModalDialog& shown) {
      auto& form = dynamic_cast<TSetupDlgForm&>(shown);
      // The box being edited holds a bad text on the way out, yet no message is scripted: none of
      // these three ways may check it.
      form.EditSlowParam->setFocus();
      form.EditSlowParam->setText("abc");
      // Changes the copy's curvature, so a leave that applied the copy after all would show in the
      // comparison below.
      form.barLamda->setValue(40);
      leave(form);
    });
    prompts.setup(mapper);
    EXPECT_EQ(script.pending(), 0u);
  }
  EXPECT_EQ(std::memcmp(&before, &mapper.data(), sizeof before), 0);
  // The record could also match after equal values were written back; the count rules that out.
  EXPECT_EQ(changes, 0);
}

// The row of the curve's pixel in a column, from the top; -1 when the column is empty.
int curveRow(const QImage& picture, int x) {
  for (int y = 0; y < picture.height(); ++y)
    if (picture.pixelColor(x, y) == Qt::black) return y;
  return -1;
}

// Takes the settings by value, because PaintLogCurve() switches what it is given to log mode. The
// default pen is black and unsmoothed, so curveRow() can look for exactly black pixels.
QImage preview(TVelModeMapperBase copy) {
  QImage picture(400, 200, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  // A width of 399 makes 398 the last column drawn, the one the test below reads.
  helmrig::PaintLogCurve(painter, copy, picture.width() - 1, picture.height() - 1);
  return picture;
}

TEST_F(SetupDlgTest, ThePreviewRunsFromLowerLeftToUpperRightAndBendsWithTheCurvature) {
  dialog.load(mapper);
  // The lowest curvature is close to a straight line. At column 398 it reaches about 398 / 399 of
  // the top velocity, and the remaining half pixel is cut off to row 0.
  dialog.barLamda->setValue(0);
  const QImage straight = preview(dialog.copy());
  dialog.barLamda->setValue(50);
  const QImage bent = preview(dialog.copy());
  EXPECT_EQ(curveRow(straight, 0), 199);
  EXPECT_EQ(curveRow(straight, 398), 0);
  // The last point drawn, two pixels before the steep end.
  EXPECT_LT(curveRow(bent, 398), 20);
  // Rows count from the top, so a larger row is a lower point: in the middle the bent curve must
  // hang at least 50 pixels below the straight one.
  EXPECT_GT(curveRow(bent, 200), curveRow(straight, 200) + 50);
  EXPECT_EQ(dialog.PaintBox1->backgroundRole(), QPalette::ToolTipBase);
}

TEST_F(SetupDlgTest, TheCloseDialogAnswersHideOrClose) {
  // Only OK, clicked or pressed by Enter as the default button, means Hide; Cancel, Escape and the
  // close box all mean Close.
  const struct {
    std::function<void(helmrig::TCloseQueryDlg&)> answer;
    HelmrigPrompts::CloseAnswer expected;
  } cases[] = {
      {[](auto& d) { QTest::mouseClick(d.OKBtn, Qt::LeftButton); }, HelmrigPrompts::CloseAnswer::Hide},
      {[](auto& d) { QTest::keyClick(&d, Qt::Key_Return); }, HelmrigPrompts::CloseAnswer::Hide},
      {[](auto& d) { QTest::mouseClick(d.CancelBtn, Qt::LeftButton); }, HelmrigPrompts::CloseAnswer::Close},
      {[](auto& d) { QTest::keyClick(&d, Qt::Key_Escape); }, HelmrigPrompts::CloseAnswer::Close},
      {[](auto& d) { d.close(); }, HelmrigPrompts::CloseAnswer::Close},
  };
  helmrig::FormPrompts prompts(nullptr);
  for (const auto& c : cases) {
    script.expectForm("CloseQueryDlg", [&](ui::ModalDialog& shown) {
      auto& dialog = dynamic_cast<helmrig::TCloseQueryDlg&>(shown);
      EXPECT_TRUE(dialog.Title->font().bold());
      EXPECT_EQ(dialog.Title->text(), "Joystick Motor Control Program");
      EXPECT_TRUE(dialog.Text->text().contains("leave it run in the background"));
      c.answer(dialog);
    });
    // askClose() returns once the scripted answer has closed the dialog, so each round checks one
    // way out.
    EXPECT_EQ(prompts.askClose(), c.expected);
  }
}

}  // namespace
