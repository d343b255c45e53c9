// The tool parameters panel by QTest on Qt's offscreen platform.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>

#include "ToolPrefTest.h"
#include "ui/Twips.h"
#include "uitesting/FormCheck.h"
#include "ToolTest.h"

namespace viewer::test {
namespace {

// Adds no members to ToolTest. A panel that a test leaves loaded is unloaded by the base's
// destructor as if another tool mode were being entered.
class ToolParametersTest : public ToolTest {};

TEST_F(ToolParametersTest, ThePanelAsLoaded) {
  ToolParametersForm& panel = panelFor("S");
  // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel and the panel measures 245
  // by 383.
  EXPECT_EQ(panel.size(), QSize(ui::twipsToPixels(3675), ui::twipsToPixels(5745)));
  EXPECT_EQ(panel.fmAddMode().title(), "Spectrum Alignment for Add Mode");
  EXPECT_EQ(panel.fmSubMode().title(), "Spectrum Alignment for Subtract Mode");
  EXPECT_EQ(panel.fmDiff().findChild<QLabel*>()->text(), "Differentiate Mode");
  EXPECT_EQ(panel.fmSmooth().title(), "Smooth Parameters");
  EXPECT_EQ(panel.optSmooth(0).text(), "Normal");
  EXPECT_EQ(panel.optSmooth(1).text(), "Savitsky-Golay");
  EXPECT_EQ(panel.fmSmooth().findChild<QLabel*>()->text(), "Average over Points");
  EXPECT_EQ(panel.fmSatPrams().title(), "Satellite Parameters");
  EXPECT_EQ(panel.OptLocation(0).text(), "Create new Region Name");
  EXPECT_EQ(panel.OptLocation(1).text(), "Source Region Name +(code)");
  EXPECT_EQ(panel.chkRemSource().text(), "Remove Primary Region from display");
  EXPECT_EQ(panel.chkRemSecondary().text(), "Remove Sec'ary Region from display");
  // The group has no accessor of its own and is reached through the name box it holds. The cast
  // gives null for any other kind of parent, and the ASSERT stops the test before it is used.
  auto* results = qobject_cast<QGroupBox*>(panel.txtRegName().parentWidget());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->title(), "Result Location");
  bool named = false;
  for (QLabel* label : results->findChildren<QLabel*>()) named = named || label->text() == "New Region Name";
  EXPECT_TRUE(named);
  // The ampersand is part of the text: Qt makes the letter after it the button's shortcut.
  EXPECT_EQ(panel.cmdExecute().text(), "&Do It");
  EXPECT_TRUE(panel.cmdExecute().isDefault());
}

TEST_F(ToolParametersTest, FirstUseOfSatelliteSubtraction) {
  ToolParametersForm& panel = panelFor("ST");
  // The panel has not been shown, so isVisible would be false for every frame. isHidden tells
  // which ones were hidden explicitly.
  EXPECT_FALSE(panel.fmSatPrams().isHidden());
  EXPECT_TRUE(panel.fmSmooth().isHidden());
  EXPECT_TRUE(panel.chkRemSecondary().isHidden());
  EXPECT_TRUE(panel.optCapValues().isChecked());
  EXPECT_EQ(panel.txtNearPk().text(), "1");
  EXPECT_EQ(panel.txtFarPk().text(), "1");
  // The captured values are in use, so the typed transmissions and the filter box have no say and
  // are disabled.
  EXPECT_FALSE(panel.txtNearPk().isEnabled());
  EXPECT_FALSE(panel.txtFarPk().isEnabled());
  EXPECT_FALSE(panel.chkFilterOn().isChecked());
  EXPECT_FALSE(panel.chkFilterOn().isEnabled());
  EXPECT_TRUE(panel.OptLocation(0).isChecked());
  EXPECT_EQ(panel.txtRegName().text(), "SatSub");
  EXPECT_TRUE(panel.txtRegName().isEnabled());
  EXPECT_FALSE(panel.chkRemSource().isChecked());
  EXPECT_EQ(panel.UseCaptureValues(), 1);
  EXPECT_EQ(panel.TrnNearPk(), 1.0);
  // The defaults are in the store as soon as the panel is set up, before any unload. The stored
  // text is 1.0 where the box shows 1.
  EXPECT_EQ(storedPref("SatSub", "TrnFar"), "1.0");
  EXPECT_EQ(panel.windowTitle(), "Tool Parameters");
}

TEST_F(ToolParametersTest, FirstUseOfTheOtherTools) {
  ToolParametersForm& smooth = panelFor("S");
  EXPECT_FALSE(smooth.fmSmooth().isHidden());
  EXPECT_TRUE(smooth.optSmooth(0).isChecked());
  EXPECT_EQ(smooth.txtSmoothPts().text(), "8");
  EXPECT_EQ(smooth.txtRegName().text(), "Smooth");
  EXPECT_TRUE(smooth.optToolValues().isChecked()) << "the hidden satellite options follow UseCapturePram 0";
  // Set before unload, as the unload acts on it: without it the panel would return the viewer to
  // zoom.
  smooth.setEnteringAnotherToolMode(true);
  smooth.unload();
  for (auto [code, name] : {std::pair{"SS", "Sub"}, std::pair{"AS", "Add"}}) {
    ToolParametersForm& panel = panelFor(code);
    EXPECT_FALSE(panel.chkRemSecondary().isHidden()) << code;
    EXPECT_FALSE(panel.chkRemSecondary().isChecked()) << code;
    EXPECT_EQ(panel.txtRegName().text(), name);
    panel.setEnteringAnotherToolMode(true);
    panel.unload();
  }
  ToolParametersForm& integrate = panelFor("IS");
  EXPECT_FALSE(integrate.fmInt().isHidden());
  EXPECT_TRUE(integrate.fmSatPrams().isHidden());
  EXPECT_EQ(integrate.fmInt().findChild<QLabel*>()->text(), "Integrate Mode");
}

// Each tool's page of the panel as the operator sees it: every caption and text whole.
TEST_F(ToolParametersTest, EveryToolsPageShowsItsTextsWhole) {
  for (const char* code : {"ST", "S", "DS", "IS", "AS", "SS"}) {
    ToolParametersForm& panel = panelFor(code);
    // Shown and given its events first, since Qt may not have applied a layout to a widget that
    // was never shown.
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(ui::testing::unreadable(panel), std::vector<std::string>{}) << code;
    panel.setEnteringAnotherToolMode(true);
    panel.unload();
  }
}

TEST_F(ToolParametersTest, TypedTransmissionsAreCheckedAsTheyAreTyped) {
  ToolParametersForm& panel = panelFor("ST");
  QTest::mouseClick(&panel.optToolValues(), Qt::LeftButton);
  panel.chkFilterOn().setChecked(true);
  EXPECT_EQ(panel.FilterOn(), 1);
  EXPECT_TRUE(panel.txtNearPk().isEnabled());
  type(panel.txtNearPk(), "0");
  EXPECT_EQ(panel.TrnNearPk(), 0.0);
  dialogs.expectMsgBox("Transmission must be greater than 0 and less than 1.", ui::vbOK);
  // The value follows each key: 1 and 1.0 are within range and are taken, then the last key makes
  // 1.01, which is refused. The value stays at the 1.0 reached on the way.
  type(panel.txtNearPk(), "1.01");
  EXPECT_EQ(dialogs.pending(), 0u) << "the message comes as soon as the text reads 1.01";
  EXPECT_EQ(panel.TrnNearPk(), 1.0) << "1.0 was accepted on the way";
  type(panel.txtFarPk(), "0.5");
  // A lone minus sign is no number yet. The text stays so that typing can go on, and the value
  // keeps the last number read, as it does for an empty box.
  type(panel.txtFarPk(), "-");
  EXPECT_EQ(panel.TrnFarPk(), 0.5);
  EXPECT_EQ(panel.txtFarPk().text(), "-");
  type(panel.txtFarPk(), "");
  EXPECT_EQ(panel.TrnFarPk(), 0.5);
}

TEST_F(ToolParametersTest, AStoredTransmissionOutOfRangeIsToldAndReplacedByOne) {
  storePref("SatSub", "TrnNear", "1.5");
  // Expected before the panel is made, because the stored value is checked while panelFor sets the
  // panel up.
  dialogs.expectMsgBox("Transmission must be greater than 0 and less than 1.", ui::vbOK);
  ToolParametersForm& panel = panelFor("ST");
  EXPECT_EQ(panel.TrnNearPk(), 1.0);
  EXPECT_EQ(panel.txtNearPk().text(), "1");
}

TEST_F(ToolParametersTest, SmoothingPointsAreTakenWhenTheBoxIsLeft) {
  struct Case {
    int style;
    const char* typed;
    LONG points;
    const char* message;
  };
  // Halves round to the even number, so 7.5 and 8.5 both give 8. The rows run on one panel and
  // build on each other: x is no number and leaves the 12 of the row before.
  const Case cases[] = {
      {0, "7.5", 8, nullptr},
      {0, "8.5", 8, nullptr},
      {0, "0", 0, nullptr},
      {0, "-3", 0, "Smoothing points must positive"},
      {1, "-3", 0, "Smoothing points must positive"},
      {1, "7", 0, "When the Savitski-Golay method is selected then the number of points must be 8 or"},
      {1, "12", 12, nullptr},
      {0, "x", 12, nullptr}};
  ToolParametersForm& panel = panelFor("S");
  // The panel starts with 8 points on first use, which would let the first row pass without its
  // text being taken.
  panel.setSmoothPoints(0);
  for (const Case& entry : cases) {
    // The style is chosen before the number is typed, as the check depends on it: 7 is refused for
    // style 1 alone.
    QTest::mouseClick(&panel.optSmooth(entry.style), Qt::LeftButton);
    if (entry.message) dialogs.expectMsgBox(entry.message, ui::vbOK);
    type(panel.txtSmoothPts(), entry.typed);
    leave(panel.txtSmoothPts());
    EXPECT_EQ(panel.SmoothPoints(), entry.points) << entry.typed;
    EXPECT_EQ(dialogs.pending(), 0u) << entry.typed;
  }
}

TEST_F(ToolParametersTest, EnterInThePointsBoxCommitsItBeforeDoIt) {
  ToolParametersForm& panel = panelFor("S");
  std::vector<LONG> seen;
  // Notes the points at the moment the tool is run, which shows whether the typed number was taken
  // before the run or after it.
  panel.subscribeExecute([&] { seen.push_back(panel.SmoothPoints()); });
  type(panel.txtSmoothPts(), "12");
  QTest::keyClick(&panel.txtSmoothPts(), Qt::Key_Return);
  EXPECT_EQ(seen, std::vector<LONG>{12});
  QTest::mouseClick(&panel.optSmooth(1), Qt::LeftButton);
  dialogs.expectMsgBox("Savitski-Golay method is selected", ui::vbOK);
  type(panel.txtSmoothPts(), "6");
  QTest::keyClick(&panel.txtSmoothPts(), Qt::Key_Return);
  EXPECT_EQ(seen, std::vector<LONG>{12}) << "a refused box runs nothing";
  // The button gets no further than Enter did: seen keeps its single 12 until an accepted number
  // is typed. With style 1 that takes at least 8, so 9 runs and is added.
  QTest::mouseClick(&panel.cmdExecute(), Qt::LeftButton);
  EXPECT_EQ(seen, std::vector<LONG>{12});
  type(panel.txtSmoothPts(), "9");
  QTest::mouseClick(&panel.cmdExecute(), Qt::LeftButton);
  EXPECT_EQ(seen, (std::vector<LONG>{12, 9}));
}

TEST_F(ToolParametersTest, ClosingStoresTheSettingsAndReturnsToZoom) {
  // Puts the viewer in mode A, so that the Z found at the end shows a real change of mode.
  tool("mnuGBand", "mnuArea").trigger();
  ToolParametersForm& panel = panelFor("S");
  panel.show(false, &surface());
  type(panel.txtRegName(), "Smoothed");
  type(panel.txtSmoothPts(), "10");
  leave(panel.txtSmoothPts());
  panel.close();
  // Closing unloads the form, so the panel reference is not used from here on; the store and the
  // viewer are asked instead.
  EXPECT_FALSE(ui::isFormLoaded("frmToolParameters"));
  EXPECT_EQ(storedPref("Smooth", "RegName"), "Smoothed");
  EXPECT_EQ(storedPref("Smooth", "NbrPoints"), "10");
  EXPECT_EQ(object().viewModeLogic().mode(), "Z");
}

TEST_F(ToolParametersTest, AStoreThatFailsWhenTheOperatorClosesIsShown) {
  tool("mnuGBand", "mnuArea").trigger();
  ToolParametersForm& panel = panelFor("IS");
  panel.show(false, &surface());
  // Deleted after the panel was set up, so that reading the settings succeeds and storing them is
  // what fails.
  registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane")->deleteTree("Tarnex");
  dialogs.expectMsgBox("SOFTWARE\\Corvane\\Tarnex cannot be opened", ui::vbOK);
  panel.close();
  EXPECT_EQ(recorder.boxes().back().title, "Form_Unload()");
  // The failed store stops neither the unloading nor the return to zoom.
  EXPECT_FALSE(ui::isFormLoaded("frmToolParameters"));
  EXPECT_EQ(object().viewModeLogic().mode(), "Z");
}

TEST_F(ToolParametersTest, ALeavingModeStoresWithoutReturningToZoom) {
  ToolParametersForm& panel = panelFor("IS");
  QTest::mouseClick(&panel.OptLocation(1), Qt::LeftButton);
  // With the source's region chosen, the typed name plays no part in the result.
  EXPECT_FALSE(panel.txtRegName().isEnabled());
  panel.chkRemSource().setChecked(true);
  tool("mnuGBand", "mnuArea").trigger();
  panel.setEnteringAnotherToolMode(true);
  panel.unload();
  // The mode entered before the unload stays. The same unload without the flag would have ended in
  // Z.
  EXPECT_EQ(object().viewModeLogic().mode(), "A");
  EXPECT_EQ(storedPref("Integrate", "OldNameP"), "1");
  EXPECT_EQ(storedPref("Integrate", "RemoveP"), "1");
  // The naming flag of the secondary is stored apart from the primary's and is untouched by the
  // click on the option.
  EXPECT_EQ(storedPref("Integrate", "OldNameS"), "0");
}

TEST_F(ToolParametersTest, ACodeOfNoToolShowsAndStoresNothing) {
  for (const char* code : {"SB", "is", ""}) {
    // The codes are compared with their case, so "is" is as unknown as an empty code.
    ToolParametersForm& panel = panelFor(code);
    for (QGroupBox* frame : {&panel.fmAddMode(), &panel.fmSubMode(), &panel.fmInt(), &panel.fmDiff(), &panel.fmSmooth(),
                             &panel.fmSatPrams()})
      EXPECT_TRUE(frame->isHidden()) << code;
    panel.setEnteringAnotherToolMode(true);
    panel.unload();
  }
  // Asks for the key above those of the single tools, so a value stored under any tool's name
  // would be noticed.
  EXPECT_FALSE(registry::Key::exists(HKEY_LOCAL_MACHINE, kAnalyPrefs));
}

TEST_F(ToolParametersTest, AStoredNegativeNamingFlagSelectsNoOptionAndIsStoredBack) {
  // The options stand for 0 and 1. A flag of -1 matches neither, so both stay unchecked and the
  // number is carried through to the store unchanged.
  storePref("Differentiate", "OldNameP", "-1");
  ToolParametersForm& panel = panelFor("DS");
  EXPECT_FALSE(panel.OptLocation(0).isChecked());
  EXPECT_FALSE(panel.OptLocation(1).isChecked());
  EXPECT_EQ(panel.OldName(), -1);
  panel.setEnteringAnotherToolMode(true);
  panel.unload();
  EXPECT_EQ(storedPref("Differentiate", "OldNameP"), "-1");
}

}  // namespace
}  // namespace viewer::test
