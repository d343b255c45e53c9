/*
 * Drives the tracker of the viewer control through a shown surface: synthetic mouse moves, tracker
 * calls and repaints go in, and the recorded track events, the GetPos answers and the drawn tick
 * come out. Track events are raised while the chart paints, so a test moves the pointer or calls
 * the tracker, paints, and then looks at the last event. A test that needs a tracked point calls
 * showSpectrum first, because the pixel is computed from series 2, which is the series of that
 * spectrum. Event lists are cleared just before the step under test, so that earlier paints do not
 * count.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewerEvents.h"
#include "ViewerTest.h"
#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"

namespace viewer::test {
namespace {

class TrackerTest : public ViewerTest {
 protected:
  // The surface gets a fixed size and is shown, and pending Qt events are processed, before a test
  // body asks for pixel positions.
  TrackerTest() : viewer(makeViewer()), events(com::make<ViewerEvents>()) {
    events->follow(viewer.get());
    surface().resize(640, 480);
    surface().show();
    QApplication::processEvents();
  }
  ViewCtlObject& object() { return *static_cast<ViewCtlObject*>(viewer.get()); }
  Surface& surface() { return *object().surface(); }

  // A current spectrum of ten points from 100 eV in steps of 1 eV, counts 10 × index.
  void showSpectrum() {
    callMethod(viewer.get(), "NewSpectrum");
    auto spectrum = getProperty(viewer.get(), "CSpectrum");
    std::vector<LONG> counts;
    // Energies fall as the index rises, since LowBe belongs to the last index: index i holds 100 +
    // (9 - i) eV. Index 5 is 104 eV with 50 counts, index 4 is 105 eV with 40.
    for (LONG i = 0; i < 10; ++i) counts.push_back(10 * i);
    putProperty(spectrum.pdispVal, "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
    putProperty(spectrum.pdispVal, "LowBe", Variant(100.0));
    putProperty(spectrum.pdispVal, "DBe", Variant(1.0));
    putProperty(spectrum.pdispVal, "IsScanned", Variant(true));
    // The data was put after NewSpectrum had bound the spectrum, so the bound object is told to
    // take it over before the paint.
    callMethod(getProperty(spectrum.pdispVal, "ObjectRef").pdispVal, "DataUpdate");
    paint();
  }
  // Moves the pointer there (by way of another pixel, so that the move is seen).
  void pointAt(double energy) {
    // The cast drops the fraction of a pixel. The tests still expect exactly 104 eV, because the
    // tracker reports a data point and not the energy under the pointer.
    const int x = static_cast<int>(object().spectrumChart().series(2).calcXPos(energy));
    QTest::mouseMove(&surface().graph1(), QPoint(x + 1, 101));
    QTest::mouseMove(&surface().graph1(), QPoint(x, 100));
    paint();
  }
  void paint() {
    // repaint draws at once instead of queueing an update, so the events of this drawing are
    // recorded when the call returns.
    surface().graph1().repaint();
    QApplication::processEvents();
  }

  com::ComPtr<_ViewCtl> viewer;
  com::ComPtr<ViewerEvents> events;
};

TEST_F(TrackerTest, PointerOverTheChartMovesTheTick) {
  showSpectrum();
  events->tracks.clear();
  pointAt(104);
  ASSERT_FALSE(events->tracks.empty());
  EXPECT_DOUBLE_EQ(events->tracks.back().energy, 104);
  // Point index 5 holds 104 eV: the counts are the dataset's, 10 × 5.
  EXPECT_DOUBLE_EQ(events->tracks.back().counts, 50);
}

TEST_F(TrackerTest, TickIsFortyPixelsHighAtTheSeriesDepth) {
  showSpectrum();
  chart::Chart& chart = object().spectrumChart();
  const chart::RectF bounds{0, 0, 640, 480};
  chart::testing::RecordingCanvas canvas;
  // Drawn once only to lay the axes out in these bounds, so that the positions read below match
  // those of the recorded drawing.
  chart.draw(canvas, bounds);
  const chart::Series& series = chart.series(2);
  const double tickX = series.calcXPos(104), tickY = series.calcYPos(50);
  // The pointer's height of 100 plays no part in the expected tick, which is centred on the height
  // of 50 counts.
  chart.mouseMove(0, {tickX, 100});
  canvas.clear();
  chart.draw(canvas, bounds);
  const double depth = 14.0 * series.zOrder() + 8;
  const chart::PointF top = chart.project(tickX, tickY - 20, depth), bottom = chart.project(tickX, tickY + 20, depth);
  // The last drawing is the tick, clipped to the frame of the axes; the after-draw layer's
  // own clip to the frame follows it, then its end.
  ASSERT_GE(canvas.items.size(), 4u);
  // The last four items are clip, line, clip, unclip, so the line is third from the end. The size
  // check above keeps the step back to its clip inside the list.
  const auto tick = canvas.items.end() - 3;
  EXPECT_EQ((tick - 1)->kind, "clip");
  EXPECT_EQ((tick - 1)->rect.left, chart.chartRect().left);
  EXPECT_EQ((tick - 1)->rect.bottom, chart.chartRect().bottom);
  ASSERT_EQ(tick->kind, "line");
  EXPECT_EQ(tick->pen.colour, chart::clBlack);
  EXPECT_DOUBLE_EQ(tick->points[0].x, top.x);
  EXPECT_DOUBLE_EQ(tick->points[0].y, top.y);
  EXPECT_DOUBLE_EQ(tick->points[1].x, bottom.x);
  EXPECT_DOUBLE_EQ(tick->points[1].y, bottom.y);
  EXPECT_NEAR(bottom.y - top.y, 40, 1e-9);
  EXPECT_EQ((tick + 1)->kind, "clip");
  EXPECT_EQ((tick + 2)->kind, "unclip");
}

TEST_F(TrackerTest, KeysMoveTheTrackedPointOnce) {
  showSpectrum();
  pointAt(104);
  auto tracker = getProperty(viewer.get(), "Tracker");
  // Left raises the energy from 104 to 105 eV, because the energy axis is inverted and higher
  // energies lie further left.
  callMethod(tracker.pdispVal, "Left");
  events->tracks.clear();
  paint();
  ASSERT_FALSE(events->tracks.empty());
  EXPECT_DOUBLE_EQ(events->tracks.back().energy, 105);
  Variant x(0.0), y(0.0);
  callMethod(tracker.pdispVal, "GetPos", {Variant::byRef(&x), Variant::byRef(&y)});
  EXPECT_DOUBLE_EQ(x.toDouble(), 105);
  EXPECT_DOUBLE_EQ(y.toDouble(), 40);
  // The step holds for one paint only. The next paint follows the pointer again, which still rests
  // at 104 eV.
  events->tracks.clear();
  paint();
  ASSERT_FALSE(events->tracks.empty());
  EXPECT_DOUBLE_EQ(events->tracks.back().energy, 104);
}

TEST_F(TrackerTest, NothingIsTrackedWithoutSpectrum) {
  events->tracks.clear();
  QTest::mouseMove(&surface().graph1(), QPoint(300, 200));
  paint();
  EXPECT_TRUE(events->tracks.empty());
  auto tracker = getProperty(viewer.get(), "Stracker");
  // Starting values other than zero show that GetPos leaves its arguments alone, where a written
  // zero would be noticed.
  Variant x(7.0), y(8.0);
  callMethod(tracker.pdispVal, "GetPos", {Variant::byRef(&x), Variant::byRef(&y)});
  EXPECT_DOUBLE_EQ(x.toDouble(), 7);
  EXPECT_DOUBLE_EQ(y.toDouble(), 8);
}

}  // namespace
}  // namespace viewer::test
