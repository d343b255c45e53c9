// The peak and zoom modes on the viewer's chart.
#include <gtest/gtest.h>

#include "Access.h"
#include "ModesTest.h"
#include "ui/ToolBandsAutomation.h"
#include "ui/Twips.h"

namespace viewer::test {
namespace {

// Drives the peak and zoom modes with tool clicks, mouse presses and keys, then reads the outcome
// from the mark link, the element list and the chart. The peak tests begin inside their mode,
// which the base fixture enters. The zoom fixture only makes a spectrum current and lays out the
// chart. Mouse positions come from data coordinates through pixelOf(), so laidOut() runs after a
// change to what is drawn and before the next position is computed. The last test sets up its own
// ChartInteraction with hooks that record who received each press.
class PeakModeTest : public EnteredModeTest<PeakMode> {
 protected:
  PeakModeTest() : EnteredModeTest("mnuPeak", "P") {}
};

TEST_F(PeakModeTest, EnteringShowsTheListForAFitAndLeavingGivesNoneBack) {
  ASSERT_TRUE(list());
  EXPECT_EQ(list()->ModeType(), "Peak");
  EXPECT_FALSE(list()->BGck(0).isEnabled());
  // Both sides are reduced to an IDispatch pointer before they are compared. The mode goes through
  // _PeakMode first, which fixes the base the pointer is taken from.
  EXPECT_EQ(static_cast<IDispatch*>(list()->LauchObj().get()),
            static_cast<IDispatch*>(static_cast<_PeakMode*>(&peakMode())));
  ASSERT_TRUE(list()->parentWidget());
  // Docleft and Doctop are in twips while Qt places widgets in pixels. The list is positioned in
  // screen coordinates, so the converted point is then mapped from the window of the list's
  // parent.
  const QPoint place(ui::twipsToPixels(getProperty(control(), "Docleft").toLong()),
                     ui::twipsToPixels(getProperty(control(), "Doctop").toLong()));
  EXPECT_EQ(list()->pos(), list()->parentWidget()->window()->mapToGlobal(place));
  // The band is opened by hand first. Without this the check for a hidden band would also pass if
  // leaving the mode did nothing.
  surface().toolbar().band("mnuPeakPopUp")->show();
  tool("mnuGBand", "mnuArea").trigger();
  EXPECT_TRUE(surface().toolbar().band("mnuPeakPopUp")->isHidden());
  ASSERT_TRUE(list()) << "the area mode takes the list over";
  // Button 0 was disabled in peak mode, so finding it enabled shows that the list was set up anew
  // for the area mode.
  EXPECT_TRUE(list()->BGck(0).isEnabled());
}

TEST_F(PeakModeTest, ThePressTestsTheCurveAsItIsShown) {
  // Shown at twice its counts: the stored curve lies far below the drawn one.
  putProperty(spectrum.get(), "YScale", Variant(2.0));
  // DataUpdate passes the new scale on to the chart, and the layout must follow before pixelOf()
  // can give the place of the doubled curve.
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  laidOut();
  const LONG stored = twoPeaks()[indexAt(294.5)];
  const QPoint shown = pixelOf(294.5, stored * 2.0);
  // Three pixels above the drawn curve is close enough to count as a hit. A test against the
  // stored counts would look at half that height and start no drag.
  press({shown.x(), shown.y() - 3});
  EXPECT_TRUE(interaction().dragging());
  release({shown.x(), shown.y() - 3});
}

TEST_F(PeakModeTest, APressInAFittedRegionSelectsItsFirstPeak) {
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  laidOut();
  // 290 is midway between 296 and 284, the two ends the link must show afterwards.
  const QPoint inside = pixelOf(290, 60);
  press(inside);
  release(inside);
  const auto first = peaksOf(group.get()).front();
  ASSERT_TRUE(peakMode().currentPeak());
  EXPECT_EQ(static_cast<IDispatch*>(peakMode().currentPeak().get()), first.get());
  EXPECT_EQ(static_cast<IDispatch*>(list()->pk().get()), first.get());
  EXPECT_TRUE(get(link().get(), &_Dlink::get_Visible));
  // DataX takes the end at higher energy and DataDX the one at lower energy. The shift-arrow test
  // relies on the same order.
  EXPECT_NEAR(get(link().get(), &_Dlink::get_DataX), 296, 0.051);
  EXPECT_NEAR(get(link().get(), &_Dlink::get_DataDX), 284, 0.051);
  EXPECT_TRUE(list()->elementButton(0).isVisibleTo(list())) << "the lines of its energy";
}

TEST_F(PeakModeTest, AReleaseOnAPeaksLabelMarksItsRangeWithTheShownEnergy) {
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  putProperty(spectrum.get(), "BEShift", Variant(0.5));
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  const auto peak = peaksOf(group.get()).front();
  // This is the peak's own energy, without the shift of 0.5. The shown energy is therefore be +
  // 0.5, which is what the buttons are filled from further down.
  const double be = getProperty(peak.get(), "Be").toDouble();
  const QPoint at = labelOf(spectrum.get(), peak.get());
  // The pointer has to stand on the label before the press, because the interaction notes the
  // label under it during the move.
  move(at);
  ASSERT_TRUE(interaction().overAnnotation());
  press(at);
  release(at);
  EXPECT_TRUE(get(link().get(), &_Dlink::get_Visible));
  EXPECT_EQ(static_cast<IDispatch*>(list()->pk().get()), peak.get());
  EXPECT_EQ(list()->windowTitle(), "peak");
  // The buttons are those of the shown energy, as a press selects them.
  ElementListForm& shown = *list();
  // The state is copied first, since ClearIDs() and FillElBtn() then rebuild the same form to give
  // the expected buttons.
  const std::vector<std::string> released = shownButtons(shown);
  shown.ClearIDs();
  shown.FillElBtn(be + 0.5, table());
  EXPECT_EQ(released, shownButtons(shown));
}

TEST_F(PeakModeTest, TheFirstShiftArrowOnAnIdentifiedMarkStepsToHigherEnergy) {
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  laidOut();
  press(pixelOf(290, 60));
  release(pixelOf(290, 60));
  ASSERT_TRUE(list()->pk());
  // 284.5 is half a unit from the low end and 11.5 from the high one, so the arrow keys must move
  // DataDX and leave DataX to its place.
  move(pixelOf(284.5, 100));
  laidOut();
  double x = 0, y = 0;
  auto tracker = objectOf(control(), "Tracker").query<_Tracker>();
  tracker->GetPos(&x, &y);
  // 39 is the key code of the Right arrow, and the 1 stands for Shift.
  key(39, 1);
  double moved = 0;
  tracker->GetPos(&moved, &y);
  EXPECT_GT(moved, x) << "one point to higher energy, for the Right arrow too";
  EXPECT_DOUBLE_EQ(get(link().get(), &_Dlink::get_DataDX), moved) << "the nearer end follows";
  // The same key now goes to lower energy. Only the first step after the mark was identified goes
  // the other way.
  key(39, 1);
  double next = 0;
  tracker->GetPos(&next, &y);
  EXPECT_LT(next, moved);
  EXPECT_DOUBLE_EQ(get(link().get(), &_Dlink::get_DataDX), next);
}

class ZoomModeTest : public ModesTest {
 protected:
  ZoomModeTest() {
    spectrum = currentSpectrum();
    laidOut();
  }
  void text(const char* name) { tool("mnuGBand", name).trigger(); }
  com::ComPtr<IDispatch> spectrum;
};

TEST_F(ZoomModeTest, EnteringUnloadsTheListAndClosesTheToolBand) {
  // The area mode is entered first because it shows the list. Zoom then has something to unload.
  tool("mnuGBand", "mnuArea").trigger();
  ASSERT_TRUE(list());
  // The tool's check mark and the band's visibility are set separately, so that each has to be
  // reset by entering zoom.
  tool("mnuGBand", "mnuToolM").setChecked(true);
  surface().toolbar().band("mnuTools")->show();
  switchTo("Z");
  EXPECT_FALSE(list());
  EXPECT_FALSE(tool("mnuGBand", "mnuToolM").isChecked());
  EXPECT_TRUE(surface().toolbar().band("mnuTools")->isHidden());
  EXPECT_EQ(mode(), "Z");
}

TEST_F(ZoomModeTest, TheTextCommandsActOnlyWhileZoomIsCurrent) {
  auto annotations = objectOf(spectrum.get(), "Annotations");
  auto docAnnotations = objectOf(objectOf(control(), "cdoc").get(), "Annotations");
  tool("mnuGBand", "mnuArea").trigger();
  com::ComPtr<IDispatch> textTool(static_cast<IDispatch*>(ui::toolAutomation(&tool("mnuGBand", "mnuTxtSpec")).get()));
  // The command is handed to the zoom object directly while the area mode is current. It must
  // succeed as a call and still add no label.
  COM_CHECK(static_cast<_ZoomMode*>(&zoom())->ZoomProcess(textTool.get()));
  EXPECT_EQ(getProperty(annotations.get(), "Count").toLong(), 0) << "the chart is the area mode's";
  tool("mnuGBand", "mnuZoom").trigger();
  COM_CHECK(static_cast<_ZoomMode*>(&zoom())->ZoomProcess(textTool.get()));
  ASSERT_EQ(getProperty(annotations.get(), "Count").toLong(), 1);
  auto label = objectOf(annotations.get(), "Item", {Variant(1)});
  // The expected place is worked out from the drawn series, as the midpoint between its extremes
  // on each axis.
  const auto& xs = chart().series(seriesIndexOf(spectrum.get())).xValues();
  const double middle = (*std::max_element(xs.begin(), xs.end()) + *std::min_element(xs.begin(), xs.end())) / 2;
  EXPECT_NEAR(getProperty(label.get(), "BeCoord").toDouble(), middle, 1e-6);
  const auto& ys = chart().series(seriesIndexOf(spectrum.get())).yValues();
  const double top = *std::max_element(ys.begin(), ys.end()), bottom = *std::min_element(ys.begin(), ys.end());
  EXPECT_NEAR(getProperty(label.get(), "YCoord").toLong(), (top + bottom) / 2, 1);
  // With a top of 1000 and a bottom of 0, YCoord would be 500 and YOffset 500 + 100 = 600. The
  // tolerance of 1 allows for reading both as whole numbers.
  EXPECT_NEAR(getProperty(label.get(), "YOffset").toLong(), (top + bottom) / 2 + top * 0.1, 1) << "10 % higher";
  EXPECT_EQ(getProperty(label.get(), "Caption").toString(), "");
  EXPECT_TRUE(getProperty(binding(label.get()).get(), "LowerMovable").toBool());
  com::ComPtr<IDispatch> graphTool(
      static_cast<IDispatch*>(ui::toolAutomation(surface().toolbar().tool("mnuTxtGraph")).get()));
  COM_CHECK(static_cast<_ZoomMode*>(&zoom())->ZoomProcess(graphTool.get()));
  ASSERT_EQ(getProperty(docAnnotations.get(), "Count").toLong(), 1);
  // The graph text goes to the document's annotations and starts as "Text", while the spectrum's
  // label above starts empty.
  EXPECT_EQ(getProperty(objectOf(docAnnotations.get(), "Item", {Variant(1)}).get(), "Caption").toString(), "Text");
}

TEST_F(ZoomModeTest, ARightClickOnALabelOpensItsProperties) {
  auto annotation = label(spectrum.get(), 290, 500, 291, 1500, "here");
  laidOut();
  auto text = binding(annotation.get());
  const QPoint at(static_cast<int>(getProperty(text.get(), "SDX").toDouble()),
                  static_cast<int>(getProperty(text.get(), "SDY").toDouble()));
  move(at);
  ASSERT_TRUE(zoom().interaction().overAnnotation());
  // Hiding the form ends its modal run, which lets the press below return. The expectation has to
  // be in place before that press.
  dialogs.expectForm("frmTextProp", [](ui::ModalDialog& shown) { shown.hide(); });
  press(at, Qt::RightButton);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(zoom().interaction().dragging());
  // Panning is switched off for as long as the right button is down and comes back for both
  // directions on release.
  EXPECT_EQ(chart().interaction->panning, chart::pmNone);
  release(at, Qt::RightButton);
  EXPECT_EQ(chart().interaction->panning, chart::pmBoth);
}

TEST_F(ZoomModeTest, ARightClickOnTheCurveShowsTheChartMenuBelowTheToolbar) {
  const QPoint at = pixelOf(294.5, twoPeaks()[indexAt(294.5)]);
  press(at, Qt::RightButton);
  ASSERT_TRUE(surface().pop1().isVisible());
  // The press is given in chart coordinates, which start below the band. With a band 30 pixels
  // high, a press at y = 100 puts the menu at y = 130 of the surface.
  const int bandHeight = surface().toolbar().band("mnuGBand")->pixelHeight();
  EXPECT_EQ(surface().pop1().pos(), surface().mapToGlobal(QPoint(at.x(), at.y() + bandHeight))) << "below the toolbar";
  EXPECT_EQ(chart().interaction->panning, chart::pmNone);
  surface().pop1().hide();
  release(at, Qt::RightButton);
}

TEST_F(ZoomModeTest, EscapeWithoutAMarkDoesNothing) {
  int paints = 0;
  const int listener = chart().afterDraw.add([&](chart::ChartCanvas&) { ++paints; });
  key(27, 0);
  // A repaint that Escape had asked for would be carried out here, so a count of 0 means that none
  // was queued.
  QApplication::processEvents();
  // The handler holds a reference to the local counter and must be gone before the test returns.
  chart().afterDraw.remove(listener);
  EXPECT_EQ(paints, 0);
  EXPECT_FALSE(zoom().interaction().hasMarkLink());
}

TEST_F(ZoomModeTest, MovesRepaintOncePerTurnOfTheEventLoop) {
  int paints = 0;
  const int listener = chart().afterDraw.add([&](chart::ChartCanvas&) { ++paints; });
  // Six moves, from x = 200 to 250, must end in a single paint once the events are processed.
  for (int x = 200; x < 260; x += 10) chart().mouseMove(0, {static_cast<double>(x), 200});
  EXPECT_EQ(paints, 0) << "no drawing inside the moves";
  QApplication::processEvents();
  chart().afterDraw.remove(listener);
  EXPECT_EQ(paints, 1);
}

// The tool modes' variant: the right button is their menu's wherever it is pressed; the tool
// kit takes presses before the mode.
TEST_F(ZoomModeTest, AToolModesStyleGivesTheRightPressAndTheLeftFirstToItsHooks) {
  auto annotation = label(spectrum.get(), 290, 500, 291, 1500, "here");
  ChartInteraction::Style style;
  // With label properties off, a right press on a label goes to the rightPressed hook instead of
  // opening the form.
  style.labelProperties = false;
  std::vector<std::string> calls;
  ChartInteraction::Hooks hooks;
  hooks.rightPressed = [&](int, int) { calls.push_back("menu"); };
  // Returning true claims the press, so the interaction starts no drag of the label under the
  // pointer.
  hooks.takePress = [&](int button) {
    calls.push_back("kit " + std::to_string(button));
    return true;
  };
  ChartInteraction tools(style, hooks);
  tools.setViewer(static_cast<_ViewCtl*>(&object()));
  tools.setChart(getProperty(control(), "miGSControl").pdispVal);
  switchTo("IS");
  laidOut();
  auto text = binding(annotation.get());
  const QPoint at(static_cast<int>(getProperty(text.get(), "SDX").toDouble()),
                  static_cast<int>(getProperty(text.get(), "SDY").toDouble()));
  // The chart's own move: the pointer may already stand there.
  chart().mouseMove(0, {static_cast<double>(at.x()), static_cast<double>(at.y())});
  ASSERT_TRUE(tools.overAnnotation());
  press(at, Qt::RightButton);
  release(at, Qt::RightButton);
  press(at);
  release(at);
  // The right press reaches the menu hook without passing the kit, the left press arrives as
  // button 1, and neither release adds an entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"menu", "kit 1"})) << "no properties, no label drag";
  EXPECT_FALSE(tools.dragging());
}

}  // namespace
}  // namespace viewer::test
