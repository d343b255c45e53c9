// The setup form offscreen: its binding, its pages, its remembered layout, its error log and
// the control panel's cells and objects.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>
#include <regex>

#include "ControlForm.h"
#include "ControlPanel.h"
#include "SetupFixture.h"
#include "chart/ChartWidget.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "sheet/qt/SheetView.h"
#include "ui/PageControl.h"

namespace setup_test {
namespace {

using setup::TSpControllerForm;

// Drives the setup form as an operator would and checks what it shows and what it leaves behind in
// the registry and the log. Tests of pages, layout and panel contents use a form without a
// controller. Tests of the binding pass one to SetController, which binds only when the driver was
// started before. Closing with reject stores the layout under the key that layoutKey opens, and
// the next form shown takes it up from there.
class SetupFormTest : public SetupTest {
 protected:
  static registry::Key layoutKey() {
    return registry::Key::create(HKEY_CURRENT_USER, "Software\\Corvane\\TarnexSetup");
  }
  // The returned pointer holds no reference of its own; the fixture's controllerObject keeps the
  // object alive. Each call replaces that reference, so a test calls this once and keeps the
  // pointer.
  ISpectrometerController* controller() { return makeController().query<ISpectrometerController>().get(); }
};

TEST_F(SetupFormTest, ADriverNotStartedLeavesTheFormUnbound) {
  // The script must know the box before SetController opens it. The pending count of 0 at the end
  // proves that it was shown.
  dialogs.expectMsgBox("Spectrometer driver not started", ui::vbOK);
  TSpControllerForm form;
  form.SetController(controller());
  EXPECT_EQ(form.Spectrometer(), nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SetupFormTest, ABoundFormShowsTheAccessoryState) {
  startDriver();
  TSpControllerForm form;
  auto* bound = controller();
  form.SetController(bound);
  EXPECT_EQ(form.Spectrometer(), bound);
  LONG mask = 0;
  ASSERT_EQ(bound->get_AccessoryMask(&mask), S_OK);
  char text[16];
  // The panel shows the mask in upper-case hexadecimal, so the format needs %X. The longest text,
  // 0x and eight digits, fits the 16 characters.
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(mask));
  EXPECT_EQ(form.ControlPanel().textRC(28, 2), text);
  EXPECT_EQ(form.ControlPanel().object(setup::LB_Xray).value, 0);
}

TEST_F(SetupFormTest, AFailingSpotReadIsLoggedInTheProgramFolderAndShowsTheFirstEntry) {
  startDriver();
  // Must come before SetController, since the spot is read during the binding.
  driver_->reportAccessoryWord(0);  // no spot has this pattern
  TSpControllerForm form;
  // Moves the list off its first entry, so that the 0 after the binding shows that the failed read
  // reset it.
  form.ControlPanel().setObjValue(setup::LB_Xray, 3);
  form.SetController(controller());
  EXPECT_EQ(form.ControlPanel().object(setup::LB_Xray).value, 0);
  std::ifstream log(fs::programFolder() / "SetupErr.log");
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  // The time varies from run to run, so only its form is checked, while the message must match to
  // the end of the line.
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: Problem reading Xray spot\. Not yet set\?)")))
      << line;
}

TEST_F(SetupFormTest, TheFormShowsItsPagesAndTexts) {
  TSpControllerForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Tarnex Spectrometer Setup");
  EXPECT_EQ(form.size(), QSize(808, 614));
  auto& pages = form.PageControl1();
  std::vector<std::string> captions;
  for (int i = 0; i < pages.count(); ++i) captions.push_back(pages.tabText(i).toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Acquisition", "Configuration", "DetectorWidth", "DAC", "V1 Curves"}));
  EXPECT_EQ(pages.currentIndex(), TSpControllerForm::PageAcquisition);
  // Finds a memo by its Qt object name. A name that the form lacks gives a null pointer, which is
  // used unchecked here.
  auto text = [&](const char* memo) { return form.findChild<QPlainTextEdit*>(memo)->toPlainText().toStdString(); };
  EXPECT_EQ(text("Memo1"),
            "Registry entries controlling configuration are displayed below. You may edit them but changes will not "
            "become permanent until the commit button has been pressed.");
  // With a start position of 0, rfind returns 0 only when the text begins with these words.
  EXPECT_EQ(text("Memo3").rfind("Please install a clean Cu sample", 0), 0u);
  EXPECT_FALSE(form.findChild<QPushButton*>("BtnCfgCommit")->isEnabled());
  EXPECT_EQ(form.findChild<QPushButton*>("BtnDtWdStart")->text().toStdString(), "Start");
  EXPECT_EQ(form.findChild<QLabel*>("Label1")->text().toStdString(), "Secs unscanned mode:");
  // Shown, the acquisition time sheet holds exactly its cells A1 to C3.
  form.show();
  auto* acqTime = form.findChild<sheet::SheetView*>("SheetAcqTime");
  const QRect cells = acqTime->rangeRect(sheet::Range{1, 1, 3, 3});
  // The bottom right of a QRect is its last pixel inside, so one of the two pixels added steps
  // past it. The other leaves a single pixel of the sheet beyond cell C3 on each side.
  EXPECT_EQ(acqTime->cellArea()->mapTo(acqTime, cells.bottomRight()) + QPoint(2, 2),
            QPoint(acqTime->width(), acqTime->height()));
  form.reject();
}

TEST_F(SetupFormTest, Chart1FollowsTheAcquisitionAndCalibrationPagesAndThePanelHidesOnV1Curves) {
  TSpControllerForm form;
  // Qt reports a child as visible only when its window is shown, so the visibility checks below
  // depend on this call.
  form.show();
  auto& pages = form.PageControl1();
  EXPECT_EQ(form.ChartPage(), TSpControllerForm::PageAcquisition);
  pages.setCurrentIndex(TSpControllerForm::PageDAC);
  EXPECT_EQ(form.ChartPage(), TSpControllerForm::PageDAC);
  EXPECT_TRUE(form.Chart1().isVisible());
  pages.setCurrentIndex(TSpControllerForm::PageConfiguration);
  // The configuration page does not take the chart, so the chart stays with the page that had it
  // last.
  EXPECT_EQ(form.ChartPage(), TSpControllerForm::PageDAC);
  pages.setCurrentIndex(TSpControllerForm::PageDetectorWidth);
  EXPECT_EQ(form.ChartPage(), TSpControllerForm::PageDetectorWidth);
  EXPECT_TRUE(form.PanelControl().isVisible());
  pages.setCurrentIndex(TSpControllerForm::PageV1Curves);
  EXPECT_FALSE(form.PanelControl().isVisible());
  pages.setCurrentIndex(TSpControllerForm::PageAcquisition);
  EXPECT_TRUE(form.PanelControl().isVisible());
  EXPECT_EQ(form.ChartPage(), TSpControllerForm::PageAcquisition);
  form.reject();
}

TEST_F(SetupFormTest, LeavingV1CurvesDuringATestIsRefused) {
  TSpControllerForm form;
  form.show();
  auto& pages = form.PageControl1();
  pages.setCurrentIndex(TSpControllerForm::PageV1Curves);
  // Setting the flag stands for a running test; the form looks at it when the page changes.
  form.V1Manager().IsTestRunning = true;
  // Queued before the switch, because the box opens inside setCurrentIndex.
  dialogs.expectMsgBox("Abort V1 test before switching", ui::vbOK);
  pages.setCurrentIndex(TSpControllerForm::PageAcquisition);
  // The refused switch ends back on V1 Curves, and the panel stays hidden as that page requires.
  EXPECT_EQ(pages.currentIndex(), TSpControllerForm::PageV1Curves);
  EXPECT_FALSE(form.PanelControl().isVisible());
  // With the flag cleared the same switch succeeds and opens no further box, for which the script
  // has no answer.
  form.V1Manager().IsTestRunning = false;
  pages.setCurrentIndex(TSpControllerForm::PageAcquisition);
  EXPECT_EQ(pages.currentIndex(), TSpControllerForm::PageAcquisition);
  EXPECT_EQ(dialogs.pending(), 0u);
  form.reject();
}

TEST_F(SetupFormTest, TheLayoutIsStoredOnCloseAndRestoredByTheNextForm) {
  // Declared outside the block because the stored text is compared with it after the first form is
  // gone.
  int shownWidth = 0;
  {
    TSpControllerForm form;
    form.show();
    // The design's width, wider where the machine's font needs it for the tabs.
    shownWidth = form.width();
    EXPECT_GE(shownWidth, 808);
    form.reject();
  }
  auto key = layoutKey();
  EXPECT_EQ(key.readString("ControlPanelWidth"), "369");
  EXPECT_EQ(key.readString("AcquisitionChartHeight"), "247");
  EXPECT_EQ(key.readString("V1ParamsTableHeight"), "376");
  const auto position = key.readString("FormPosition");
  ASSERT_TRUE(position);
  // The text holds left, top, width and height. Left and top depend on the screen and may be
  // negative, so only the size is fixed.
  EXPECT_TRUE(std::regex_match(*position, std::regex(R"(-?\d+,-?\d+,)" + std::to_string(shownWidth) + ",614")))
      << *position;

  // Written after the first form has closed, which would otherwise overwrite these values, and
  // before the next one is made. They differ from the defaults, so a match shows that they were
  // read.
  key.writeString("FormPosition", "20,30,900,700");
  key.writeString("ControlPanelWidth", "300");
  key.writeString("AcquisitionChartHeight", "200");
  key.writeString("V1ParamsTableHeight", "250");
  TSpControllerForm form;
  form.show();
  EXPECT_EQ(form.size(), QSize(900, 700));
  EXPECT_EQ(form.PanelControl().width(), 300);
  EXPECT_EQ(form.Chart1().height(), 200);
  form.PageControl1().setCurrentIndex(TSpControllerForm::PageV1Curves);
  EXPECT_EQ(form.SheetV1Params().height(), 250);
  form.reject();
  // The search from index 3 skips the comma after the left value: in "20,30,900,700" it finds the
  // one at index 5, which leaves ",900,700". This relies on a left value of at most two
  // characters.
  EXPECT_EQ(key.readString("FormPosition")->substr(key.readString("FormPosition")->find(",", 3)), ",900,700");
  EXPECT_EQ(key.readString("AcquisitionChartHeight"), "200");
}

TEST_F(SetupFormTest, StoredValuesOfAnotherTypeOrNotParsingWholeAreIgnored) {
  // Three of the four values are bad in different ways: a position without its height, a number
  // stored as a DWORD instead of a string, and digits followed by a unit. Each is dropped by
  // itself, so the good table height of 250 still applies while the others keep their defaults.
  auto key = layoutKey();
  key.writeString("FormPosition", "20,30,900");
  key.writeDword("ControlPanelWidth", 300);
  key.writeString("AcquisitionChartHeight", "200px");
  key.writeString("V1ParamsTableHeight", "250");
  TSpControllerForm form;
  form.show();
  EXPECT_EQ(form.height(), 614);
  EXPECT_GE(form.width(), 808);
  EXPECT_EQ(form.PanelControl().width(), 369);
  EXPECT_EQ(form.Chart1().height(), 247);
  form.PageControl1().setCurrentIndex(TSpControllerForm::PageV1Curves);
  EXPECT_EQ(form.SheetV1Params().height(), 250);
  form.reject();
}

TEST_F(SetupFormTest, TheControlPanelHoldsItsCellsAndObjects) {
  TSpControllerForm form;
  sheet::Book& panel = form.ControlPanel();
  EXPECT_EQ(panel.textRC(1, 1), "Spectrometer Control Panel");
  EXPECT_EQ(panel.textRC(6, 1), "Nscans | Nreads");
  EXPECT_EQ(panel.textRC(28, 1), "AccessoryMask");
  EXPECT_EQ(panel.numberRC(3, 2), 278);
  EXPECT_EQ(panel.numberRC(5, 2), 128);
  using sheet::ObjectKind;
  // The ids are part of what is checked, as code addresses the objects by them. The last column
  // holds the entries of a drop-down, separated by semicolons, and the caption of the other kinds.
  const struct {
    int id;
    const char* name;
    ObjectKind kind;
    const char* entries;
  } objects[] = {
      {1, "CB_Scanned", ObjectKind::CheckBox, ""},
      {2, "CB_HL", ObjectKind::CheckBox, ""},
      {3, "CB_Dither", ObjectKind::CheckBox, ""},
      {4, "CB_Sig", ObjectKind::CheckBox, ""},
      {5, "LB_Res", ObjectKind::DropDown, "1;2;3;4;5"},
      {6, "BT_Accumulate", ObjectKind::Button, "Start Accumulation"},
      {7, "CB_Pause", ObjectKind::CheckBox, "Pause"},
      {8, "LB_Res2", ObjectKind::DropDown, "1;2;3;4;5"},
      {9, "BT_ReadOnce", ObjectKind::Button, "Read Once"},
      {10, "CB_Collect", ObjectKind::CheckBox, "Collect Data"},
      {11, "LB_Aperture", ObjectKind::DropDown, "None;One;Both"},
      {12, "CB_Fg", ObjectKind::CheckBox, ""},
      {14, "CB_IonGun", ObjectKind::CheckBox, ""},
      {15, "CB_Interlock", ObjectKind::CheckBox, ""},
      {16, "LB_Xray", ObjectKind::DropDown, "XRayOff;XRay100;XRay200;XRay400;XRay800;XRay50;XRayL;XRayL2;XRayL3"},
      {17, "CB_XrayOperate", ObjectKind::CheckBox, "Operate"},
  };
  for (const auto& o : objects) {
    EXPECT_EQ(panel.objNameToID(o.name), o.id) << o.name;
    const auto& object = panel.object(o.id);
    EXPECT_EQ(object.kind, o.kind) << o.name;
    EXPECT_EQ(o.kind == ObjectKind::DropDown ? object.items : object.text, o.entries) << o.name;
  }
  // The numbering has a gap at 13, and asking for an id without an object throws instead of
  // returning an empty one.
  EXPECT_THROW(panel.object(13), std::exception);
  // Placed by InitControlPanel: boxes in their value cells, lists snapped to their rows.
  const double boxWidth = 480.0 / panel.colWidth(2);
  EXPECT_EQ(panel.object(setup::CB_Fg).position, (sheet::ObjectPosition{1.2, 24, 1.2 + boxWidth, 25}));
  EXPECT_EQ(panel.object(setup::LB_Res2).position, (sheet::ObjectPosition{1, 13, 2, 14}));
  EXPECT_FALSE(panel.object(setup::CB_Pause).visible);
  // The panel opens with its active cell on row 3, column 2, which holds the 278 checked above.
  EXPECT_EQ(panel.row(), 3);
  EXPECT_EQ(panel.col(), 2);
  // Both start at 0, which is no valid cell, so the pair must come from CellOfIndex undoing
  // CellIndex: 136 leads back to row 28, column 2.
  int row = 0, col = 0;
  setup::CellOfIndex(setup::CellIndex(28, 2), row, col);
  EXPECT_EQ(setup::CellIndex(28, 2), 136);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(28, 2));
}

}  // namespace
}  // namespace setup_test
