// The area mode on the viewer's chart, driven as the operator drives it: the toolbar, the
// mouse over the chart and the keys.
#include <gtest/gtest.h>

#include "Access.h"
#include "ModesTest.h"

namespace viewer::test {
namespace {

// The base is given the toolbar tool and the mode letter it should lead to, and the first test
// relies on the mode being "A" before its body begins. Energies passed to the helpers should lie
// on the spectrum's grid, because they are turned into indexes of twoPeaks().
class AreaModeTest : public EnteredModeTest<AreaMode> {
 protected:
  AreaModeTest() : EnteredModeTest("mnuArea", "A") {}

  // The pixel of the curve at a shown energy of the grid.
  QPoint onCurve(double energy, int above = 0) {
    // The height comes from the count at that grid index, so the pixel sits on a data point. Pixel
    // y grows downwards, so `above` is subtracted: onCurve(294.5, 5) is five pixels higher on the
    // screen than the curve.
    const QPoint at = pixelOf(energy, twoPeaks()[indexAt(energy)]);
    return {at.x(), at.y() - above};
  }
  // After a drag this is the end at the higher energy and dataDX() the one at the lower, whichever
  // way the pointer went.
  double dataX() { return get(link().get(), &_Dlink::get_DataX); }
  double dataDX() { return get(link().get(), &_Dlink::get_DataDX); }
  // A click on the tool's button in the viewer's toolbar.
  void click(const char* name) {
    ui::Band& band = *surface().toolbar().band("mnuGBand");
    QWidget* button = band.widgetForAction(&tool("mnuGBand", name));
    // A failed ASSERT returns from this helper alone. The calling test goes on, and its next
    // mode() check fails as well.
    ASSERT_TRUE(button && button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  std::pair<double, double> tracked() {
    double x = 0, y = 0;
    objectOf(control(), "Tracker").query<_Tracker>()->GetPos(&x, &y);
    return {x, y};
  }
};

TEST_F(AreaModeTest, TheToolbarSwitchesModesAndChecksTheirTools) {
  EXPECT_EQ(mode(), "A");
  EXPECT_TRUE(tool("mnuGBand", "mnuArea").isChecked());
  ASSERT_TRUE(list());
  // Both sides are brought to IDispatch pointers, so the comparison asks whether the list was
  // launched by this very mode object.
  EXPECT_EQ(static_cast<IDispatch*>(list()->LauchObj().get()),
            static_cast<IDispatch*>(static_cast<_AreaMode*>(&areaMode())));
  click("mnuPeak");
  EXPECT_EQ(mode(), "P");
  EXPECT_FALSE(tool("mnuGBand", "mnuArea").isChecked());
  EXPECT_TRUE(tool("mnuGBand", "mnuPeak").isChecked());
  EXPECT_FALSE(list()->BGck(0).isEnabled()) << "a fit has no \"None\" background";
  // Opening the tool band leaves the mode at "P" but takes the list away. The click on zoom
  // afterwards has to undo both states at once: the peak tool and the band's tool lose their
  // checks and the band is hidden.
  click("mnuToolM");
  EXPECT_EQ(mode(), "P") << "the tool band opens without a switch";
  EXPECT_TRUE(tool("mnuGBand", "mnuToolM").isChecked());
  EXPECT_FALSE(list());
  click("mnuZoom");
  EXPECT_EQ(mode(), "Z");
  EXPECT_TRUE(tool("mnuGBand", "mnuZoom").isChecked());
  EXPECT_FALSE(tool("mnuGBand", "mnuPeak").isChecked());
  EXPECT_FALSE(tool("mnuGBand", "mnuToolM").isChecked());
  EXPECT_TRUE(surface().toolbar().band("mnuTools")->isHidden());
  click("mnuArea");
  EXPECT_EQ(mode(), "A");
  EXPECT_TRUE(tool("mnuGBand", "mnuArea").isChecked());
  EXPECT_FALSE(tool("mnuGBand", "mnuZoom").isChecked());
  click("mnuArea");
  EXPECT_EQ(mode(), "Z") << "a click on the checked area tool goes back to zoom";
}

// Both directions must give 292 in DataX and 286 in DataDX. The tolerance of 0.051 is half a grid
// step of 0.1 eV plus a little for rounding.
TEST_F(AreaModeTest, ADragAlongTheCurveMarksTheSameRangeFromEitherSide) {
  for (auto [from, to] : {std::pair{286.0, 292.0}, std::pair{292.0, 286.0}}) {
    drag(onCurve(from), onCurve(to));
    EXPECT_NEAR(dataX(), 292.0, 0.051) << from;
    EXPECT_NEAR(dataDX(), 286.0, 0.051) << from;
    // Ten times a grid energy is a whole number, so its fraction should vanish. The added 1e-6
    // keeps a value such as 2919.9999999 from giving a fraction near 1 instead of near 0.
    EXPECT_NEAR(std::fmod(dataX() * 10 + 1e-6, 1.0), 0, 1e-5) << "snapped to a data point";
    EXPECT_TRUE(get(link().get(), &_Dlink::get_Visible));
    EXPECT_FALSE(interaction().dragging());
  }
  EXPECT_TRUE(chart().interaction->zoomEnabled) << "the release gives the zoom back";
}

// However few moves the pointer reports between press and release.
TEST_F(AreaModeTest, AQuickDragMarksFromPressToRelease) {
  struct Case {
    double from, to;
    std::vector<double> movesAt;
  };
  // With no moves at all, the release alone has to set the far end. With a move to 287 the mark
  // must still run on to the release point, and in the last case the final move already lies where
  // the button is let go.
  for (const Case& c : {Case{291, 283, {}}, Case{291, 283, {287}}, Case{283, 291, {287}}, Case{286, 292, {292}}}) {
    press(onCurve(c.from));
    for (double at : c.movesAt) move(onCurve(at));
    release(onCurve(c.to));
    EXPECT_NEAR(dataX(), std::max(c.from, c.to), 0.051) << c.from << " to " << c.to;
    EXPECT_NEAR(dataDX(), std::min(c.from, c.to), 0.051) << c.from << " to " << c.to;
    EXPECT_TRUE(get(link().get(), &_Dlink::get_Visible));
    EXPECT_FALSE(interaction().dragging());
  }
}

// The press lands 5 pixels beside the end, within reach of it but not on it. Taking hold of an end
// and letting go without moving must not pull it to the pointer.
TEST_F(AreaModeTest, AClickOnAnEndLeavesItWhereItWas) {
  drag(onCurve(286), onCurve(292));
  laidOut();
  const SHORT x1 = get(link().get(), &_Dlink::get_X1), y1 = get(link().get(), &_Dlink::get_Y1);
  move({x1 + 5, y1});
  ASSERT_TRUE(interaction().overEnd());
  press({x1 + 5, y1});
  release({x1 + 5, y1});
  EXPECT_NEAR(dataX(), 292, 0.051);
  EXPECT_NEAR(dataDX(), 286, 0.051);
}

// The reach is tested on both axes and on both sides of its limit: 7 pixels still count and 8 do
// not. The cursor must go back to 0 on leaving, and the last move shows that the end can be found
// again afterwards.
TEST_F(AreaModeTest, AnEndIsUnderThePointerWithinSevenPixels) {
  drag(onCurve(286), onCurve(292));
  laidOut();
  const SHORT x1 = get(link().get(), &_Dlink::get_X1), y1 = get(link().get(), &_Dlink::get_Y1);
  move({x1 + 7, y1});
  EXPECT_TRUE(interaction().overEnd());
  EXPECT_TRUE(get(link().get(), &_Dlink::get_SelectEnd));
  EXPECT_EQ(chart().interaction->cursor, -21);
  move({x1 + 8, y1});
  EXPECT_FALSE(interaction().overEnd());
  EXPECT_EQ(chart().interaction->cursor, 0);
  move({x1, y1 - 8});
  EXPECT_FALSE(interaction().overEnd());
  move({x1, y1 - 7});
  EXPECT_TRUE(interaction().overEnd());
}

// The limit between the two meanings of a press lies between 4 and 5 pixels from the curve. At 5
// the press picks the area around it and marks its range, whose upper end is 296. At 4 a new mark
// begins, which hides the old range and empties the list's peak.
TEST_F(AreaModeTest, APressNearTheCurveStartsAMarkFartherSelectsTheArea) {
  auto group = area(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  laidOut();
  // Where the curve is flat, away from the series' own click tolerance.
  press(onCurve(294.5, 5));
  release(onCurve(294.5, 5));
  ASSERT_TRUE(areaMode().currentPeak());
  EXPECT_EQ(static_cast<IDispatch*>(areaMode().currentPeak().get()), peaksOf(group.get()).front().get());
  EXPECT_TRUE(get(link().get(), &_Dlink::get_Visible)) << "the area's range is marked";
  EXPECT_NEAR(dataX(), 296, 0.051);
  ASSERT_TRUE(list());
  EXPECT_EQ(static_cast<IDispatch*>(list()->pk().get()), peaksOf(group.get()).front().get());
  press(onCurve(294.5, 4));
  EXPECT_TRUE(interaction().dragging()) << "4 pixels from the curve starts a new mark";
  EXPECT_FALSE(get(link().get(), &_Dlink::get_Visible));
  EXPECT_FALSE(list()->pk());
  release(onCurve(294.5, 4));
}

// The press is 12 pixels off the curve, too far to start a mark, and falls where the area would
// otherwise be selected. At the first point neither happens, and the earlier mark from 286 to 292
// is kept.
TEST_F(AreaModeTest, APressAtTheFirstPointDoesNothing) {
  auto group = area(spectrum.get(), indexAt(296), indexAt(300));
  drag(onCurve(286), onCurve(292));
  // Off the curve at the spectrum's highest energy, inside the area that begins there.
  press(onCurve(300, 12));
  EXPECT_FALSE(interaction().dragging());
  EXPECT_FALSE(areaMode().currentPeak());
  EXPECT_TRUE(get(link().get(), &_Dlink::get_Visible)) << "the mark stays";
  release(onCurve(300, 12));
}

// At 290 both areas lie under the pointer and the group added first wins. At 283 there is none:
// the list lets go of its peak while the mode's currentPeak() stays what it was, so the two may
// differ.
TEST_F(AreaModeTest, APressInTwoAreasSelectsTheFirstGroup) {
  auto first = area(spectrum.get());
  auto second = area(spectrum.get(), indexAt(288), indexAt(292));
  laidOut();
  press(onCurve(290, 40));
  release(onCurve(290, 40));
  EXPECT_EQ(static_cast<IDispatch*>(areaMode().currentPeak().get()), peaksOf(first.get()).front().get());
  press(onCurve(283, 40));
  release(onCurve(283, 40));
  EXPECT_FALSE(list()->pk()) << "outside every area the list holds no peak";
  EXPECT_EQ(static_cast<IDispatch*>(areaMode().currentPeak().get()), peaksOf(first.get()).front().get());
}

TEST_F(AreaModeTest, ShiftAndTheArrowsMarkFromTheTracker) {
  move(onCurve(290));
  laidOut();
  const auto start = tracked();
  // The first step fixes DataX at the tracker's old position and puts DataDX at the new one.
  // Further steps move DataDX alone, until the release of Shift (key 16) ends the drag.
  key(39, 1);
  EXPECT_DOUBLE_EQ(dataX(), start.first);
  const auto next = tracked();
  EXPECT_LT(next.first, start.first) << "Right steps to lower energy";
  EXPECT_DOUBLE_EQ(dataDX(), next.first);
  key(39, 1);
  EXPECT_DOUBLE_EQ(dataDX(), tracked().first);
  EXPECT_DOUBLE_EQ(dataX(), start.first);
  keyUp(16, 0);
  EXPECT_FALSE(interaction().dragging());
  key(27, 0);
  EXPECT_FALSE(get(link().get(), &_Dlink::get_Visible));
  EXPECT_EQ(dataX(), 0);
}

TEST_F(AreaModeTest, ALabelFollowsTheDrag) {
  auto annotation = label(spectrum.get(), 290, 500, 291, 1500, "here");
  laidOut();
  auto text = binding(annotation.get());
  // The casts cut off fractions of a pixel, which is why the final position is compared with a
  // tolerance of 1. The move before the press is needed for the label to be found under the
  // pointer.
  const QPoint at(static_cast<int>(getProperty(text.get(), "SDX").toDouble()),
                  static_cast<int>(getProperty(text.get(), "SDY").toDouble()));
  move(at);
  ASSERT_TRUE(interaction().overAnnotation());
  press(at);
  move(at + QPoint(30, 20));
  release(at + QPoint(30, 20));
  EXPECT_NEAR(getProperty(text.get(), "SDX").toDouble(), at.x() + 30, 1);
  EXPECT_NEAR(getProperty(text.get(), "SDY").toDouble(), at.y() + 20, 1);
}

// The entry must exist and hold an object reference that is null. That differs from an empty
// Variant, whose type would be VT_EMPTY.
TEST_F(AreaModeTest, LeavingGivesEveryPeakAnEmptyAtomMarkersEntry) {
  auto group = area(spectrum.get());
  auto peak = peaksOf(group.get()).front();
  tool("mnuGBand", "mnuZoom").trigger();
  const Variant markers = callMethod(objectOf(peak.get(), "Properties").get(), "Item", {Variant("AtomMarkers")});
  EXPECT_EQ(markers.type(), VT_DISPATCH);
  EXPECT_EQ(markers.pdispVal, nullptr);
}

}  // namespace
}  // namespace viewer::test
