// The chart under the integrate, differentiate and smooth modes: marks drawn along the curve,
// ends under the pointer within seven pixels, presses on the curve within four, peaks selected
// for their element lines, and the smooth mode's reduced set.
#include "Access.h"
#include "SingleSpectrumModes.h"
#include "ToolTest.h"
#include "chart/Chart.h"

namespace viewer::test {
namespace {

using viewer::get;

class ToolModeChartTest : public ToolTest {
 protected:
  // The spectrum is shown and made current before any tool is triggered, so each test starts with
  // a curve on the chart and then enters its own mode.
  ToolModeChartTest() {
    spectrum = current(twoPeaks(), "C1s");
    tool("mnuGBand", "mnuToolM").trigger();
    tool("mnuTools", "mnuShoSetUp").trigger();
  }
  // Lays the chart out after the change of mode, so that the pixel positions a test asks for next
  // belong to the chart as it now stands.
  void enter(const char* toolName) {
    tool("mnuTools", toolName).trigger();
    laidOut();
  }
  // The cast to a reference throws std::bad_cast when the code's mode object is no ToolMode, so a
  // wrong code fails at once.
  ToolMode& modeOf(const char* code) { return dynamic_cast<ToolMode&>(*object().viewModeLogic().modeObject(code)); }
  void laidOut() {
    chart().repaint();
    QApplication::processEvents();
  }
  QPoint onCurve(double energy, int above = 0) {
    // The height is taken from the raw counts at the sample for the energy, so the point lies on
    // the curve only while the spectrum has no shift, offset or scale.
    const QPoint at = {static_cast<int>(std::lround(chart().series(0).calcXPos(energy))),
                       static_cast<int>(std::lround(chart().series(0).calcYPos(twoPeaks()[indexAt(energy)])))};
    // Pixel rows grow downwards, so a point above the curve has the smaller y.
    return {at.x(), at.y() - above};
  }
  QWidget& chartWidget() { return surface().graph1(); }
  void press(QPoint at) { QTest::mousePress(&chartWidget(), Qt::LeftButton, {}, at); }
  void move(QPoint at) { QTest::mouseMove(&chartWidget(), at); }
  void release(QPoint at) { QTest::mouseRelease(&chartWidget(), Qt::LeftButton, {}, at); }
  void drag(QPoint from, QPoint to) {
    press(from);
    move(from);
    move(to);
    release(to);
  }

  com::ComPtr<IDispatch> spectrum;
};

TEST_F(ToolModeChartTest, ADragAlongTheCurveMarksARangeWhoseEndsAreHitWithinSevenPixels) {
  enter("mnuIntegrate");
  ChartInteraction& interaction = modeOf("IS").interaction();
  drag(onCurve(286), onCurve(292));
  laidOut();
  auto link = interaction.markLink();
  // The released end goes into DataX and the pressed end into DataDX, so a drag from 286 to 292
  // gives 292 and 286.
  EXPECT_NEAR(get(link.get(), &_Dlink::get_DataX), 292.0, 0.051);
  EXPECT_NEAR(get(link.get(), &_Dlink::get_DataDX), 286.0, 0.051);
  EXPECT_TRUE(chart().interaction->zoomEnabled) << "the release gives the zoom back";
  const int x1 = get(link.get(), &_Dlink::get_X1);
  const int y1 = get(link.get(), &_Dlink::get_Y1);
  struct Case {
    int dx, dy;
    bool over;
  };
  // Seven pixels still hit and eight miss, tried along each axis on its own from the end at X1,
  // Y1.
  for (const Case& at : {Case{7, 0, true}, Case{8, 0, false}, Case{0, -7, true}, Case{0, -8, false}}) {
    chart().mouseMove(0, {double(x1 + at.dx), double(y1 + at.dy)});
    EXPECT_EQ(interaction.overEnd(), at.over) << at.dx << "," << at.dy;
    EXPECT_EQ(chart().interaction->cursor, at.over ? -21 : 0) << at.dx << "," << at.dy;
  }
}

TEST_F(ToolModeChartTest, TheNibIsUnderThePointerWhereTheLinkDrawsItOnTheShownSpectrum) {
  putProperty(spectrum.get(), "XShift", Variant(1.5));
  putProperty(spectrum.get(), "BEShift", Variant(0.5));
  putProperty(spectrum.get(), "YOffset", Variant(200.0));
  putProperty(spectrum.get(), "YScale", Variant(2.0));
  // The properties were put after the spectrum was drawn; the binding has to update before the
  // chart shows them.
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  enter("mnuIntegrate");
  ChartInteraction& interaction = modeOf("IS").interaction();
  auto link = interaction.markLink();
  link->put_DataX(296);
  link->put_DataDX(284);
  link->put_Visible(VARIANT_TRUE);
  laidOut();
  link->put_NibVisible(VARIANT_TRUE);
  laidOut();
  const chart::Series& first = chart().series(0);
  // The link keeps unshifted data values, while the axes show the shifted ones: 2.0 is XShift 1.5
  // plus BEShift 0.5. The height adds the offset before it scales, so a count of 300 is drawn at
  // (300 + 200) * 2 = 1000.
  const int x = static_cast<int>(std::lround(first.calcXPos(get(link.get(), &_Dlink::get_NibX) + 2.0)));
  const int y = static_cast<int>(std::lround(first.calcYPos((get(link.get(), &_Dlink::get_NibY) + 200) * 2)));
  const int unscaledY = static_cast<int>(std::lround(first.calcYPos(get(link.get(), &_Dlink::get_NibY))));
  // The last case below expects a miss at the unscaled height. That proves something only if this
  // height lies well outside the seven pixels around the nib.
  ASSERT_GT(std::abs(unscaledY - y), 10);
  // The drawn nib's place is a fraction of a pixel off the pointer's.
  for (const auto& [at, over] : {std::pair{QPoint(x, y), true}, std::pair{QPoint(x + 7, y), true},
                                 std::pair{QPoint(x + 9, y), false}, std::pair{QPoint(x, unscaledY), false}}) {
    move(at);
    EXPECT_EQ(interaction.overNib(), over) << at.x() << "," << at.y();
    EXPECT_EQ(chart().interaction->cursor, over ? -21 : 0) << at.x() << "," << at.y();
  }
}

TEST_F(ToolModeChartTest, APressWithinFourPixelsOfTheCurveStartsAMarkFiveSelectsThePeak) {
  auto group = area(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  enter("mnuDifferentiate");
  ChartInteraction& interaction = modeOf("DS").interaction();
  // Cleared so that a mark found after the press must come from that press.
  globals().ActiveDataMark = nullptr;
  press(onCurve(294.5, 5));
  release(onCurve(294.5, 5));
  EXPECT_FALSE(interaction.dragging());
  EXPECT_TRUE(globals().ActiveDataMark) << "the peak's element lines are marked";
  EXPECT_FALSE(modeOf("DS").currentPeak()) << "the tool modes keep no peak";
  // One pixel nearer than before, and the same press starts a mark instead of selecting the peak.
  press(onCurve(294.5, 4));
  EXPECT_TRUE(interaction.dragging());
  release(onCurve(294.5, 4));
}

TEST_F(ToolModeChartTest, APressOutsideEveryRangeLeavesTheMarkWhileTheElementListIsClosed) {
  enter("mnuIntegrate");
  ChartInteraction& interaction = modeOf("IS").interaction();
  drag(onCurve(286), onCurve(292));
  // 294.5 lies outside the marked 286 to 292, and 40 pixels is far beyond the four that would
  // start a new mark.
  press(onCurve(294.5, 40));
  release(onCurve(294.5, 40));
  EXPECT_TRUE(get(interaction.markLink().get(), &_Dlink::get_Visible));
}

TEST_F(ToolModeChartTest, TheSmoothModeStartsNoMarkButFollowsThePointer) {
  enter("mnuSmooth");
  ChartInteraction& interaction = modeOf("S").interaction();
  press(onCurve(290));
  EXPECT_FALSE(interaction.dragging());
  move(onCurve(291));
  release(onCurve(291));
  // The link is asked for only when there is one: && stops at hasMarkLink, and the mode passes
  // with no link or with a hidden one.
  EXPECT_FALSE(interaction.hasMarkLink() && get(interaction.markLink().get(), &_Dlink::get_Visible));
  ui::PopupMenu& menu = surface().setSpecs();
  QTest::mousePress(&chartWidget(), Qt::RightButton, {}, onCurve(290, 30));
  // Checked while the button is still down, as the press is what would open the menu.
  EXPECT_FALSE(menu.isVisible()) << "no pop-up menu in the smooth mode";
  QTest::mouseRelease(&chartWidget(), Qt::RightButton, {}, onCurve(290, 30));
}

}  // namespace
}  // namespace viewer::test
