/*
 * Checks the cursor that Tracker draws over a chart and the points it reports through Track. The
 * tracker takes the spectrum from the viewer, and the spectrum's ObjectRef names the series that
 * draws it. A mouse move or a step only prepares the next cursor; draw() then shows it, reports it
 * and ends a step, so the order of moves, steps and drawings decides each result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SpectrumFixture.h"
#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vorninstrument/Tracker.h"

namespace vorninstrument {
namespace {

// Reports are compared exactly, which works because the energies and counts used here are whole
// numbers.
struct Tracked {
  double energy;
  double counts;
  bool inEv;
  bool operator==(const Tracked&) const = default;
};

// Ten points from 100 eV in steps of 1 eV, counts 10 × index, drawn by the chart's series 1.
class TrackerTest : public testing::SpectrumTest {
 protected:
  // The spectrum's index runs from high energy to low: index 0 is 109 eV with 0 counts, index 9 is
  // 100 eV with 90, hence counts[9 - point] for rising energies. Series 0 stays empty, so a
  // tracker that ignored the binding to series 1 would find no points. The chart is drawn once
  // here because pointAt() asks for a pixel position before a test draws.
  TrackerTest() {
    chart->aspect.change([](chart::Aspect& aspect) { aspect.view3D = false; });
    chart->addSeries(chart::scLine);
    auto& series = chart->addSeries(chart::scLine);
    for (LONG i = 0; i < 10; ++i) counts.push_back(10 * i);
    data = testing::spectrum(100, 1, counts);
    for (LONG point = 0; point < 10; ++point) series.addXY(100 + point, counts[9 - point]);
    COM_CHECK(data->put_ObjectRef(com::make<testing::Binding>(1).get()));
    viewer.spectrum = data;
    tracker.Track.add([this](double energy, double value, bool inEv) { tracked.push_back({energy, value, inEv}); });
    draw();
  }

  // Draws the chart; the tracker's lines are those drawn under a clip.
  std::vector<chart::testing::Drawn> draw() {
    canvas.clear();
    chart->draw(canvas, {0, 0, 640, 480});
    std::vector<chart::testing::Drawn> lines;
    bool clipped = false;
    for (const auto& item : canvas.items) {
      // Only items between a clip and its unclip count, and the black pen tells the cursor from
      // other lines drawn there.
      if (item.kind == "clip" || item.kind == "unclip") clipped = item.kind == "clip";
      if (clipped && item.kind == "line" && item.pen.colour == chart::clBlack) lines.push_back(item);
    }
    return lines;
  }
  // Only the x matters: the height of the cursor comes from the counts of the point found, not
  // from the 200.
  void pointAt(double energy) { chart->mouseMove(0, {chart->series(1).calcXPos(energy), 200}); }

  std::shared_ptr<chart::Chart> chart = std::make_shared<chart::Chart>();
  vorncore::testing::RecordingViewerControl viewer;
  // Declared after chart and viewer, since members are built in this order and the tracker needs
  // both.
  Tracker tracker{chart, viewer};
  chart::testing::RecordingCanvas canvas;
  std::vector<LONG> counts;
  com::ComPtr<ISpectrumDataset> data;
  std::vector<Tracked> tracked;
};

TEST_F(TrackerTest, TheCursorFollowsThePointerAndReportsThePoint) {
  pointAt(104);
  tracked.clear();
  const auto lines = draw();
  ASSERT_FALSE(lines.empty());
  const auto& series = chart->series(1);
  EXPECT_DOUBLE_EQ(lines.back().points[0].x, std::round(series.calcXPos(104)));
  // The cursor is an upright line around the point, reaching 5 percent of the axis maximum above
  // and below its 50 counts.
  const double margin = 0.05 * chart->leftAxis().maximum();
  EXPECT_DOUBLE_EQ(lines.back().points[0].y, std::round(series.calcYPos(50 + margin)));
  EXPECT_DOUBLE_EQ(lines.back().points[1].y, std::round(series.calcYPos(50 - margin)));
  EXPECT_EQ(tracked, (std::vector<Tracked>{{104, 50, true}})) << "index 5: 104 eV, 50 counts";
  EXPECT_EQ(tracker.hidx(), 5);
  double x = 0, y = 0;
  tracker.GetPos(x, y);
  EXPECT_DOUBLE_EQ(x, 104);
  EXPECT_DOUBLE_EQ(y, 50);
}

TEST_F(TrackerTest, WithoutASpectrumOrItsChartObjectNothingIsDrawnOrReported) {
  for (bool bound : {false, true}) {
    if (bound) {
      // This spectrum has no ObjectRef, so no series is known for it; the other round has no
      // spectrum at all.
      viewer.spectrum = testing::spectrum(100, 1, counts);
    } else {
      viewer.spectrum = nullptr;
    }
    tracked.clear();
    tracker.Right();
    EXPECT_TRUE(draw().empty());
    EXPECT_TRUE(tracked.empty());
    double x = -1, y = -1;
    tracker.GetPos(x, y);
    EXPECT_EQ(x, -1) << "left as it was";
  }
  viewer.spectrum = data;
  pointAt(107);
  draw();
  EXPECT_EQ(tracker.hidx(), 2) << "the pointer is followed again: no stepping was left over";
}

TEST_F(TrackerTest, SteppingMovesOnePointAndStopsAtBothEnds) {
  pointAt(109);
  draw();
  ASSERT_EQ(tracker.hidx(), 0);
  tracked.clear();
  tracker.Left();
  EXPECT_EQ(tracker.hidx(), 0);
  EXPECT_TRUE(tracked.empty()) << "Left reports at the next drawing";
  draw();
  EXPECT_EQ(tracked, (std::vector<Tracked>{{109, 0, true}}));

  tracked.clear();
  tracker.Right();
  EXPECT_EQ(tracked, (std::vector<Tracked>{{108, 10, true}})) << "Right reports the stepped point at once";
  draw();
  EXPECT_EQ(tracker.hidx(), 1) << "the drawing shows the stepped point, not the pointer's";
  // Twelve steps from index 1 would lead to 13, but stepping stops at 9, the last point.
  for (int i = 0; i < 12; ++i) tracker.Right();
  EXPECT_EQ(tracker.hidx(), 9);
  EXPECT_EQ(tracked.back(), (Tracked{100, 90, true}));
  draw();
  // The first drawing uses up the step, and the second returns to the pointer, still at 109 eV,
  // which is index 0.
  draw();
  EXPECT_EQ(tracker.hidx(), 0) << "the pointer is followed again after the stepped drawing";
}

TEST_F(TrackerTest, AnIndexPastTheLastPointIsNotDrawn) {
  for (int i = 0; i < 9; ++i) tracker.Right();
  ASSERT_EQ(tracker.hidx(), 9);
  auto shorter = testing::spectrum(101, 1, std::vector<LONG>(counts.begin(), counts.end() - 1));
  // Bound to the same series, so the stale index 9 is the only reason to draw nothing: nine points
  // end at index 8.
  COM_CHECK(shorter->put_ObjectRef(com::make<testing::Binding>(1).get()));
  viewer.spectrum = shorter;
  tracked.clear();
  EXPECT_TRUE(draw().empty());
  EXPECT_TRUE(tracked.empty());
}

}  // namespace
}  // namespace vorninstrument
