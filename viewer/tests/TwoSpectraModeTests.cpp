// The add and subtract modes as a user drives them: a ticked primary, a current secondary,
// the green marker dragged with the mouse, the panel's buttons and the tool keys, and every
// spectrum's display given back when the mode is left.
#include "AlignmentTest.h"
#include "DocCtlObject.h"
#include "ResampleForm.h"
#include "ScanListUtils.h"
#include "TwoSpectraModes.h"
#include "chart/Chart.h"

namespace viewer::test {
namespace {

// A peak centred on point `centre` of 201.
std::vector<LONG> peakAt(int centre, double height) {
  // Counts are 300 + height × exp(-((i - centre) / 8)²), rounded. peakAt(100, 3000) gives 3300 at
  // index 100, 1404 eight points to either side, and the bare 300 at both ends.
  std::vector<LONG> counts;
  for (int i = 0; i < 201; ++i)
    counts.push_back(std::lround(300 + height * std::exp(-std::pow((i - centre) / 8.0, 2))));
  return counts;
}

class TwoSpectraModeTest : public AlignmentTest {
 protected:
  // Builds the state from which a two-spectra mode picks its pair: the ticked spectrum becomes the
  // primary and the current one the secondary. The peaks lie five points apart, so that aligning
  // has something to do. The colours differ from the red and green that the modes assign, so both
  // the change and the return can be seen.
  void spectraAndToolkit() {
    primary = shown(peakAt(100, 3000), 280);
    putProperty(primary.get(), "Region", Variant("C1s"));
    putProperty(primary.get(), "NScans", Variant(LONG(10)));
    setEntry(primary.get(), "Color", Variant(LONG(0x808000)));
    tick(primary.get());
    secondary = current(peakAt(95, 2000), "C1s b");
    putProperty(secondary.get(), "NScans", Variant(LONG(5)));
    setEntry(secondary.get(), "Color", Variant(LONG(0x000080)));
    tool("mnuGBand", "mnuToolM").trigger();
    tool("mnuTools", "mnuShoSetUp").trigger();
  }
  // Call this after a change that moves series or markers and before reading pixels such as a
  // marker's x0; otherwise they belong to the previous layout.
  void laidOut() {
    chart().repaint();
    QApplication::processEvents();
    drawn();
  }
  // The code is the mode's name as mode() answers it, such as AS or SS. A kit exists only after
  // the mode was entered with two spectra, so enter the mode first. The reference cast throws
  // std::bad_cast when the mode object is not a ToolMode.
  ToolKit& kitOf(const char* code) {
    ToolKit* kit = dynamic_cast<ToolMode&>(*object().viewModeLogic().modeObject(code)).kit();
    EXPECT_TRUE(kit);
    return *kit;
  }
  const std::string& mode() { return object().viewModeLogic().mode(); }
  QWidget& chartWidget() { return surface().graph1(); }
  chart::Series& seriesOfSecondary() { return seriesOf(secondary.get()); }
  // Reads the Color entry in the spectrum's own property list, which is the value a mode replaces
  // and gives back, and not the pen of the drawn series.
  static long colourOf(IDispatch* spectrum) {
    return getProperty(objectOf(spectrum, "Properties").get(), "Item", {Variant("Color")}).toLong();
  }
  // Keys go to the surface, while the mouse events in these tests go to the chart widget inside
  // it.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&surface(), key, modifiers); }
};

TEST_F(TwoSpectraModeTest, AddingAsAUserAlignsByTheMarkersAndLeavingGivesTheDisplayBack) {
  spectraAndToolkit();
  tool("mnuTools", "mnuAdd").trigger();
  ASSERT_EQ(mode(), "AS");
  laidOut();
  ToolKit& kit = kitOf("AS");
  // Colours hold red in the lowest byte: 255 is pure red for the primary and 65280, which is
  // 0x00FF00, pure green for the secondary.
  EXPECT_EQ(colourOf(primary.get()), 255);
  EXPECT_EQ(colourOf(secondary.get()), 65280);
  // The green arrow dragged onto the secondary's own peak.
  const AlignMarker& green = kit.SecMarker();
  // Widget y grows downwards, so this point lies five pixels above the marker's Y1.
  const QPoint grip(static_cast<int>(green.x0), static_cast<int>(green.Y1) - 5);
  const double peak = energyAt(secondary.get(), 95);
  // The target keeps the height of the grip, which makes the drag purely horizontal. Its x is only
  // the nearest pixel, yet Be must equal the peak's energy exactly afterwards, so the marker has
  // to settle on a data point.
  const QPoint target(static_cast<int>(std::lround(seriesOfSecondary().calcXPos(peak))), grip.y());
  QTest::mouseMove(&chartWidget(), grip);
  // Hovering alone changes the cursor, before any button is pressed.
  EXPECT_EQ(chart().interaction->cursor, -21);
  QTest::mousePress(&chartWidget(), Qt::LeftButton, {}, grip);
  QTest::mouseMove(&chartWidget(), target);
  QTest::mouseRelease(&chartWidget(), Qt::LeftButton, {}, target);
  laidOut();
  EXPECT_DOUBLE_EQ(green.Be, peak);
  // "Shift" puts the secondary's peak under the red arrow; again changes nothing more.
  auto* shiftButton = loadedToolParameters()->findChild<QPushButton*>("cmdShiftAdd");
  ASSERT_TRUE(shiftButton);
  QTest::mouseClick(shiftButton, Qt::LeftButton);
  // The first click moves the secondary by the distance between the two arrows. With the arrows
  // then in line there is nothing left to move, so a second click must leave XShift as it is.
  const double shifted = getProperty(secondary.get(), "XShift").toDouble();
  QTest::mouseClick(shiftButton, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(getProperty(secondary.get(), "XShift").toDouble(), shifted);
  EXPECT_NEAR(energyAt(secondary.get(), 95), energyAt(primary.get(), 100), 1e-9);
  // F10 with the source's region and the code.
  loadedToolParameters()->OptLocation(1).click();
  press(Qt::Key_F10);
  const auto result = currentSpectrum();
  // The region is the primary's C1s followed by the code in brackets. The scans add up, 10 + 5 =
  // 15.
  ASSERT_EQ(getProperty(result.get(), "Region").toString(), "C1s(AddSpc)");
  EXPECT_EQ(getProperty(result.get(), "NScans").toLong(), 15);
  // Recoloured while the mode is still active, to show that leaving restores only the two source
  // spectra and does not touch the result.
  setEntry(result.get(), "Color", Variant(LONG(0x00FFFF)));
  // Leaving: colours, visibility and shifts back; the result keeps its own.
  tool("mnuGBand", "mnuZoom").trigger();
  EXPECT_EQ(colourOf(primary.get()), 0x808000);
  EXPECT_EQ(colourOf(secondary.get()), 0x000080);
  EXPECT_EQ(getProperty(secondary.get(), "XShift").toDouble(), 0.0);
  EXPECT_EQ(colourOf(result.get()), 0x00FFFF);
  EXPECT_FALSE(loadedToolParameters());
}

// Chooses the pair through the document control instead of by properties: ticking row 1 makes the
// first spectrum visible, and clicking the name in row 2 makes the second one current. The mode
// must then pick them as primary and secondary.
TEST_F(TwoSpectraModeTest, TheScanListsTickAndAClickOnAnotherNameChooseTheTwoSpectra) {
  auto scanList = com::createObject<_DocCtl>("VornViewer.DocCtl");
  // The viewer is handed over as an object reference, hence the put-by-reference call instead of
  // putProperty.
  com::invokeByName(scanList.get(), "miPlotwise", DISPATCH_PROPERTYPUTREF, {Variant(viewer.get())});
  primary = shown(peakAt(100, 3000), 280);
  secondary = shown(peakAt(95, 2000), 280);
  // The list is refreshed after both spectra exist. The two checks below make sure that row n
  // shows dataset n before rows are clicked by number.
  callMethod(control(), "UpdateDocList");
  ui::grid::Sheet& rows = static_cast<DocCtlObject*>(scanList.get())->scanlist();
  ASSERT_EQ(cellText(rows, scancol::kDataset, 1), "1");
  ASSERT_EQ(cellText(rows, scancol::kDataset, 2), "2");
  // The first spectrum ticked and chosen, then the second one's name clicked.
  ASSERT_TRUE(rows.clickButton(scancol::kVisible, 1));
  rows.clickCell(scancol::kScan, 1);
  rows.clickCell(scancol::kScan, 2);
  ASSERT_EQ(currentSpectrum(), secondary);
  tool("mnuGBand", "mnuToolM").trigger();
  tool("mnuTools", "mnuShoSetUp").trigger();
  tool("mnuTools", "mnuAdd").trigger();
  ASSERT_EQ(mode(), "AS");
  ToolKit& kit = kitOf("AS");
  EXPECT_TRUE(kit.InAlignment());
  EXPECT_EQ(colourOf(primary.get()), 255);
  EXPECT_EQ(colourOf(secondary.get()), 65280);
  tool("mnuGBand", "mnuZoom").trigger();
}

// Changes the secondary by keys and then enters the mode a second time. That entry fails, and it
// must still undo everything the first entry and the keys have changed.
TEST_F(TwoSpectraModeTest, SubtractKeysAndASecondEntryThatFails) {
  spectraAndToolkit();
  tool("mnuTools", "mnuSubtract").trigger();
  ASSERT_EQ(mode(), "SS");
  laidOut();
  ToolKit& kit = kitOf("SS");
  press(Qt::Key_Up);
  EXPECT_EQ(getProperty(secondary.get(), "YOffset").toDouble(), 1.0) << "nudged by the first step";
  // Plain Up adds to the offset, 0 to 1. With Shift the same key works on the scale, 1 to 1.1.
  press(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(getProperty(secondary.get(), "YScale").toDouble(), 1.1);
  // Shift+Y brings both markers to the same counts.
  press(Qt::Key_Y, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(kit.SecMarker().cnts, kit.PriMarker().cnts);
  press(Qt::Key_F5);
  EXPECT_TRUE(kit.SpectraHidden());
  press(Qt::Key_F5);
  EXPECT_FALSE(kit.SpectraHidden());
  // A right press while aligning turns scrolling off; the releases go to the kit.
  const QPoint somewhere(300, 300);
  QTest::mousePress(&chartWidget(), Qt::RightButton, {}, somewhere);
  QTest::mouseRelease(&chartWidget(), Qt::RightButton, {}, somewhere);
  QApplication::processEvents();
  // Again: the secondary is ticked now too, so the choice fails with the message.
  dialogs.expectMsgBox(
      "Setup of primary and secondary spectra failed.  Please check one spectra as visible.  This will "
      "be the Primary spectrum.  Then make a second spectrum active by clicking its region name.",
      ui::vbOK);
  // The expected box is registered first, because it is raised inside this call. The failed setup
  // ends in SU and not in SS.
  tool("mnuTools", "mnuSubtract").trigger();
  EXPECT_EQ(mode(), "SU");
  EXPECT_EQ(colourOf(primary.get()), 0x808000) << "the first snapshots are given back";
  EXPECT_EQ(colourOf(secondary.get()), 0x000080);
  EXPECT_EQ(getProperty(secondary.get(), "YOffset").toDouble(), 0.0);
  EXPECT_EQ(getProperty(secondary.get(), "YScale").toDouble(), 1.0);
  EXPECT_EQ(chart().interaction->panning, chart::pmBoth) << "leaving turns scrolling on";
  EXPECT_FALSE(loadedResampleForm()) << "the nudge's window left with the mode";
}

// A ticked spectrum alone is not enough. Add keeps its mode name AS but gets no kit, and subtract
// falls to SU; neither shows a message, unlike the failed choice in the test above.
TEST_F(TwoSpectraModeTest, WithoutACurrentSpectrumNothingStarts) {
  auto only = shown(peakAt(100, 3000), 280);
  tick(only.get());
  // The Variant holds a null object and is not empty, which is how an object property is cleared
  // by name.
  putProperty(control(), "CSpectrum", Variant(static_cast<IDispatch*>(nullptr)));
  tool("mnuGBand", "mnuToolM").trigger();
  tool("mnuTools", "mnuAdd").trigger();
  EXPECT_EQ(mode(), "AS");
  EXPECT_FALSE(dynamic_cast<ToolMode&>(*object().viewModeLogic().modeObject("AS")).kit());
  EXPECT_TRUE(recorder.boxes().empty()) << "no message";
  tool("mnuTools", "mnuSubtract").trigger();
  EXPECT_EQ(mode(), "SU");
}

// Uses the subtract mode as an automation client would, outside the viewer's own mode logic. The
// viewer, the document and the chart are put before SetSubSpec is called.
TEST_F(TwoSpectraModeTest, ThePublishedSubtractModeByName) {
  spectraAndToolkit();
  auto subtract = com::make<SubSpecMode>();
  IDispatch* byName = static_cast<_SubSpecMode*>(subtract.get());
  putProperty(byName, "viewctl", Variant(viewer.get()));
  putProperty(byName, "SpecDoc", Variant(static_cast<IDispatch*>(document())));
  putProperty(byName, "ChartObj", Variant(getProperty(control(), "miGSControl").pdispVal));
  // Both arguments go by reference, so they need variables of the matching type, here a 16-bit
  // integer and a Boolean.
  Variant shoFrm(SHORT(2));
  Variant newSetup(true);
  // The call succeeds and makes a kit although no pair was chosen; only UnSetSubSpec takes the kit
  // away again.
  EXPECT_TRUE(callMethod(byName, "SetSubSpec", {Variant::byRef(&shoFrm), Variant::byRef(&newSetup)}).toBool());
  EXPECT_FALSE(subtract->kit()->InAlignment()) << "2 chooses no spectra";
  callMethod(byName, "UnSetSubSpec");
  EXPECT_FALSE(subtract->kit());
  EXPECT_EQ(getProperty(byName, "CurrentPeak").pdispVal, nullptr);
}

}  // namespace
}  // namespace viewer::test
