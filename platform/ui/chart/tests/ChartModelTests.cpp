/*
 * Exercises a chart end to end: series and settings go in, a draw goes to a canvas that records
 * its calls, and the checks read back the recorded items, the axis ranges and the pixel positions.
 * Most cases share a fixture with a flat, legend-free chart and a counter of repaint requests.
 * Pixel positions come from the layout, so the tests draw before they convert values, click or
 * zoom by pixel. Table-driven cases cover axis conversion, short count labels and legend room.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "charttesting/RecordingCanvas.h"
#include "chart/Chart.h"

namespace chart {
namespace {

using testing::RecordingCanvas;

// Depth and legend are switched off so that projected points equal their flat positions and the
// recorded texts come from the axes alone; a test that needs either one turns it back on.
class ChartTest : public ::testing::Test {
 protected:
  ChartTest() {
    chart.aspect.change([](Aspect& a) { a.view3D = false; });
    chart.legend.change([](Legend& l) { l.visible = false; });
    // Besides counting requests, this remembers whether one ever arrived while a draw was in
    // progress. The flag is sticky, so one such request in a test is enough to set it.
    chart.setRepaintRequest([this] {
      ++repaints;
      repaintedWhileDrawing = repaintedWhileDrawing || chart.drawing();
    });
    // Counting starts from zero here, whatever the set-up above has asked for, so a test may
    // compare the counter with exact numbers.
    repaints = 0;
  }

  // The recording is emptied first, so counts and searches concern the latest draw alone. The
  // returned reference is the fixture's own canvas, which the next call overwrites; tests that
  // need the texts longer copy them.
  RecordingCanvas& draw() {
    canvas.clear();
    chart.draw(canvas, bounds);
    return canvas;
  }

  // The series belongs to the chart, and the reference must survive later additions: several tests
  // hold two or three of them at once and still change the earlier ones.
  Series& line(std::vector<std::pair<double, double>> points) {
    Series& s = chart.addSeries(scFastLine);
    for (auto [x, y] : points) s.addXY(x, y);
    return s;
  }

  Chart chart;
  RecordingCanvas canvas;
  // Several expectations rest on this size, such as how many legend entries fit and which x
  // positions count as being on the right.
  RectF bounds{0, 0, 400, 300};
  int repaints = 0;
  bool repaintedWhileDrawing = false;
};

// The pixel is the expected position on an axis running from 100 to 300, a length of 200.
struct PixelCase {
  const char* name;
  AxisKind kind;
  bool inverted;
  double minimum, maximum, value, pixel;
};

class AxisPixelTest : public ::testing::TestWithParam<PixelCase> {};

// An axis placed from pixel 100 to 300.
TEST_P(AxisPixelTest, ValueAndPixelConvertBothWays) {
  const PixelCase& c = GetParam();
  // An axis reports its changes to a sink. Here it stands without a chart, so the reports go
  // nowhere. The sink is declared before the axis and therefore outlives it.
  struct Sink : ChangeSink {
    void modified() override {}
  } sink;
  Axis axis(sink, c.kind, AxisSettings{});
  axis.settings.change([&](AxisSettings& s) { s.inverted = c.inverted; });
  axis.setMinMax(c.minimum, c.maximum);
  axis.place(100, 300, 50);
  EXPECT_DOUBLE_EQ(axis.calcPosValue(c.value), c.pixel);
  // When minimum and maximum are equal, the way back is not tested: 7 on an axis from 5 to 5 lands
  // on pixel 100, and that pixel cannot yield 7 again.
  if (c.minimum != c.maximum) { EXPECT_DOUBLE_EQ(axis.calcPosPoint(c.pixel), c.value); }
}

// Pixels grow downwards, so a vertical axis has its minimum at 300 unless inverted. For the
// inverted quarter, 2.5 of 10 is 50 pixels from the right end, 300 - 50 = 250. Values outside the
// range are extrapolated, not clamped: 20 gives 100 + 2 * 200 = 500. Without an extent the answer
// is the start, 100, whatever the kind, the inversion or the value.
INSTANTIATE_TEST_SUITE_P(Table, AxisPixelTest,
                         ::testing::Values(PixelCase{"BottomMinimumLeft", atBottom, false, 0, 10, 0, 100},
                                           PixelCase{"BottomMaximumRight", atBottom, false, 0, 10, 10, 300},
                                           PixelCase{"BottomInvertedMinimumRight", atBottom, true, 0, 10, 0, 300},
                                           PixelCase{"BottomInvertedQuarter", atBottom, true, 0, 10, 2.5, 250},
                                           PixelCase{"LeftMinimumBottom", atLeft, false, 0, 10, 0, 300},
                                           PixelCase{"LeftMaximumTop", atLeft, false, 0, 10, 10, 100},
                                           PixelCase{"LeftInvertedMinimumTop", atLeft, true, 0, 10, 0, 100},
                                           PixelCase{"BeyondTheAxis", atBottom, false, 0, 10, 20, 500},
                                           PixelCase{"NoExtentBottomIsStart", atBottom, false, 5, 5, 7, 100},
                                           PixelCase{"NoExtentLeftIsStart", atLeft, false, 5, 5, 7, 100},
                                           PixelCase{"NoExtentInvertedIsStart", atLeft, true, 5, 5, 5, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartTest, StartAndEndPositionsPlaceTheAxisWithinTheFrame) {
  line({{0, 0}, {10, 10}});
  chart.leftAxis().setMinMax(0, 10);
  // Start and end are percentages of the frame's width. The axis covers the middle half, so value
  // 5 of 0 to 10 falls at 25 + 50 / 2 = 50 percent, the centre of the frame.
  chart.bottomAxis().settings.change([](AxisSettings& s) {
    s.startPosition = 25;
    s.endPosition = 75;
  });
  // This moves the vertical axis a tenth of the width into the frame; its own start and end still
  // span the full height.
  chart.leftAxis().settings.change([](AxisSettings& s) { s.positionPercent = 10; });
  draw();
  const RectF& r = chart.chartRect();
  EXPECT_DOUBLE_EQ(chart.bottomAxis().iStartPos(), r.left + r.width() / 4);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().iEndPos(), r.left + r.width() * 3 / 4);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().calcPosValue(5), r.left + r.width() / 2);
  EXPECT_DOUBLE_EQ(chart.leftAxis().position(), r.left + r.width() / 10);
  EXPECT_DOUBLE_EQ(chart.leftAxis().iStartPos(), r.top);
  EXPECT_DOUBLE_EQ(chart.leftAxis().iEndPos(), r.bottom);
}

TEST_F(ChartTest, AutomaticAxesTakeTheActiveSeriesExtent) {
  line({{1, 5}, {3, 2}});
  // The range from -100 to 100 would swallow the first series' extent if inactive series counted.
  Series& hidden = line({{-100, -100}, {100, 100}});
  hidden.style.change([](SeriesStyle& s) { s.active = false; });
  draw();
  EXPECT_EQ(chart.bottomAxis().minimum(), 1);
  EXPECT_EQ(chart.bottomAxis().maximum(), 3);
  EXPECT_EQ(chart.leftAxis().minimum(), 2);
  EXPECT_EQ(chart.leftAxis().maximum(), 5);
  // Fixing one end clears the overall automatic flag but leaves the other end automatic: the
  // minimum stays at the data's 2 while the maximum becomes 50.
  chart.leftAxis().settings.change([](AxisSettings& s) {
    s.setAutomaticMaximum(false);
    s.maximum = 50;
  });
  draw();
  EXPECT_FALSE(chart.leftAxis().settings->automatic);
  EXPECT_EQ(chart.leftAxis().minimum(), 2);
  EXPECT_EQ(chart.leftAxis().maximum(), 50);
}

// Both y values are 7, so the axis has no extent and a division by its range must be avoided. Each
// conversion has a fixed answer instead: the start pixel one way, the value 7 the other, even for
// pixel 123.
TEST_F(ChartTest, AnAxisOfOneValueAnswersItsStartAndDrawsOneLabel) {
  line({{1, 7}, {2, 7}});
  draw();
  EXPECT_DOUBLE_EQ(chart.leftAxis().calcPosValue(7), chart.leftAxis().iStartPos());
  EXPECT_DOUBLE_EQ(chart.leftAxis().calcPosPoint(123), 7);
  const auto texts = canvas.texts();
  // Bottom labels run from 1 to 2, so an exact "7" can come from the left axis alone. One is
  // expected, not a column of repeats.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "7"), 1) << ::testing::PrintToString(texts);
}

TEST_F(ChartTest, ValuesBeyondAnyLabelFormatStillDraw) {
  // The format mixes placeholders, percent signs, an exponent and an escaped character, and is
  // then applied to values near the top of the double range.
  chart.leftAxis().settings.change([](AxisSettings& s) { s.labels.valueFormat = "##%%0.e+E\\;x"; });
  line({{0, 0}, {1, 1e308}, {2, 0}});
  EXPECT_NO_THROW(draw());
  EXPECT_GT(canvas.texts().size(), 4u);
  // A NaN x and an infinite y must neither throw nor send the label loop running on, hence the
  // upper bound on the texts.
  chart.series(0).setX(0, std::numeric_limits<double>::quiet_NaN());
  chart.series(0).setY(1, std::numeric_limits<double>::infinity());
  EXPECT_NO_THROW(draw());
  EXPECT_LT(canvas.texts().size(), 40u);
}

TEST_F(ChartTest, LabelListenerTextIsDrawnInPlaceOfTheValue) {
  line({{0, 0}, {1, 2000}});
  chart.leftAxis().settings.change([](AxisSettings& s) {
    // With this format the label reads exactly "1000", without a separator, which is what the
    // listener compares with. The increment of 1000 makes sure there is a label at that value.
    s.labels.valueFormat = "0";
    s.increment = 1000;
  });
  std::vector<int> axes;
  // The text is passed by reference, and whatever the listener leaves in it is drawn. Listeners
  // hear about both axes, so they have to test the axis number; a series of -1 accompanies axis
  // labels here.
  chart.axisLabel.add([&](int axis, int series, int, std::string& text) {
    axes.push_back(axis);
    EXPECT_EQ(series, -1);
    if (axis == atLeft && text == "1000") text = "1K";
  });
  const auto texts = draw().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "1K"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "1000"), texts.end());
  EXPECT_NE(std::find(axes.begin(), axes.end(), atBottom), axes.end());
}

struct CountLabelCase {
  const char* label;
  const char* shown;
};

class ShortCountLabelTest : public ::testing::TestWithParam<CountLabelCase> {};

TEST_P(ShortCountLabelTest, ThousandsAndMillionsKeepNoStrayPoint) {
  EXPECT_EQ(shortCountLabel(GetParam().label), GetParam().shown);
}

// Separators are optional on input: "1,500" and "12500" become "1.5K" and "12.5K". Trailing zeros
// go together with the point, so 70,000 gives "70K" and not "70.K". Nothing is rounded up, so
// 999,999 stays in thousands. Text below a thousand, negative, empty or not a plain number comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(Labels, ShortCountLabelTest,
                         ::testing::Values(CountLabelCase{"999", "999"}, CountLabelCase{"1,000", "1K"},
                                           CountLabelCase{"1,500", "1.5K"}, CountLabelCase{"70,000", "70K"},
                                           CountLabelCase{"12500", "12.5K"}, CountLabelCase{"999,999", "999.999K"},
                                           CountLabelCase{"2,500,000", "2.5M"}, CountLabelCase{"-5000", "-5000"},
                                           CountLabelCase{"", ""}, CountLabelCase{"70.K", "70.K"}));

TEST_F(ChartTest, ACountsAxisInThousandsReadsWholeThousandsWithoutAPoint) {
  line({{0, 0}, {1, 72000}});
  // Steps of 5000 up to 72000 put a label at 70000, the kind of whole thousand that could leave a
  // bare point before the K.
  chart.leftAxis().settings.change([](AxisSettings& s) { s.increment = 5000; });
  chart.axisLabel.add([](int axis, int, int, std::string& text) {
    if (axis == atLeft) text = shortCountLabel(text);
  });
  const auto texts = draw().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "70K"), texts.end()) << ::testing::PrintToString(texts);
  for (const std::string& text : texts) EXPECT_EQ(text.find(".K"), std::string::npos) << text;
}

// The margin is five percent of the frame's height and is kept in pixels, outside the reported
// range: other tests still read an automatic maximum equal to the largest value. Zero gets no
// margin and sits on the frame's edge.
TEST_F(ChartTest, AnAutomaticMaximumLeavesTheAxisMarginAboveTheTallestPoint) {
  line({{0, 0}, {1, 100}, {2, 0}});
  draw();
  const RectF& r = chart.chartRect();
  EXPECT_NEAR(chart.leftAxis().calcPosValue(100) - r.top, r.height() * 0.05, 1e-9);
  EXPECT_DOUBLE_EQ(chart.leftAxis().calcPosValue(0), r.bottom);
  // Inversion puts the maximum at the bottom, and the margin has to move there with it.
  chart.leftAxis().settings.change([](AxisSettings& s) { s.inverted = true; });
  draw();
  EXPECT_NEAR(r.bottom - chart.leftAxis().calcPosValue(100), r.height() * 0.05, 1e-9);
  // A range set by hand uses the full frame. The axis is still inverted, so 100 lands exactly on
  // the bottom edge.
  chart.leftAxis().setMinMax(0, 100);
  draw();
  EXPECT_DOUBLE_EQ(chart.leftAxis().calcPosValue(100), r.bottom) << "a maximum set stays at the frame";
}

// The last field tells whether the entries exceed the room, so that an ellipsis is expected among
// the texts.
struct LegendCase {
  const char* name;
  int alignment;
  int series;
  bool cut;
};

// Adds parameters to the shared fixture through the interface class, because the fixture already
// derives from the test base.
class LegendRoomTest : public ChartTest, public ::testing::WithParamInterface<LegendCase> {};

// The legend stays inside the chart; entries beyond its room end in an ellipsis.
TEST_P(LegendRoomTest, ALegendStaysInsideTheChart) {
  const LegendCase& c = GetParam();
  chart.legend.change([&](Legend& l) {
    l.visible = true;
    l.alignment = c.alignment;
  });
  for (int k = 0; k < c.series; ++k)
    line({{0, 0}, {1, 1}}).style.change([&](SeriesStyle& s) { s.name = "Spectrum " + std::to_string(k); });
  draw();
  const auto texts = canvas.texts();
  // The ellipsis is a text of its own, not a suffix to a name. The first entry has to be shown
  // even when later ones are cut.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "\u2026") != texts.end(), c.cut);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Spectrum 0") != texts.end(), true);
  // This covers axis labels as well as legend entries. A text's point is taken as its left top
  // corner, so its extent is added to find the right and bottom edges.
  for (const auto& item : canvas.ofKind("text")) {
    EXPECT_GE(item.points[0].x, bounds.left) << item.text;
    EXPECT_LE(item.points[0].x + canvas.textExtent(item.text).width, bounds.right) << item.text;
    EXPECT_LE(item.points[0].y + canvas.textExtent(item.text).height, bounds.bottom) << item.text;
  }
}

// Sixty entries in a height of 300 would have 5 pixels each, and twelve across a width of 400
// about 33, too little for a name such as "Spectrum 10". The small cases fit whole.
INSTANTIATE_TEST_SUITE_P(Legends, LegendRoomTest,
                         ::testing::Values(LegendCase{"RightFew", laRight, 3, false},
                                           LegendCase{"RightMany", laRight, 60, true},
                                           LegendCase{"LeftMany", laLeft, 60, true},
                                           LegendCase{"BottomMany", laBottom, 12, true},
                                           LegendCase{"TopFew", laTop, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartTest, IncrementGrowsUntilLabelsNoLongerOverlap) {
  line({{0, 0}, {1, 100000}});
  // Taken literally, this asks for 100001 labels on the left axis. The increment must be enlarged
  // until the labels fit; the bound of 40 counts the texts of both axes.
  chart.leftAxis().settings.change([](AxisSettings& s) { s.increment = 1; });
  draw();
  const auto labels = canvas.ofKind("text");
  ASSERT_GT(labels.size(), 2u);
  EXPECT_LT(labels.size(), 40u);
}

TEST_F(ChartTest, AfterDrawListenersRunInOrderOncePerDrawAndMayRemoveThemselves) {
  line({{0, 0}, {1, 1}});
  std::vector<std::string> calls;
  // The variable exists before the listener does, because the listener captures it by reference
  // and needs the id that add returns later. It is read during the draw, after the assignment.
  int first = 0;
  first = chart.afterDraw.add([&](ChartCanvas&) {
    calls.push_back("first");
    // Removal happens while the listeners are being called. The one behind it must still get its
    // turn in the same draw.
    chart.afterDraw.remove(first);
  });
  chart.afterDraw.add([&](ChartCanvas&) { calls.push_back("second"); });
  draw();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  draw();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(ChartTest, AfterDrawListenersDrawOverTheSeriesThroughTheProjection) {
  line({{0, 0}, {1, 1}});
  chart.afterDraw.add([](ChartCanvas& c) {
    c.clipToAxes();
    c.setPen(Pen{clBlack});
    // The last argument is the depth. In the flat view a depth of 8 shifts nothing, so the line is
    // recorded at the very points given.
    c.lineWithZ(10, 20, 10, 60, 8);
    c.arrow({0, 0}, {100, 0}, 10, 20);
    c.rotateLabel(50, 50, "Au 4f", 90);
    c.unclip();
  });
  draw();
  // The search runs from the end because drawing the series records clips too, and the listener's
  // clip is the latest.
  auto it = std::find_if(canvas.items.rbegin(), canvas.items.rend(), [](const auto& d) { return d.kind == "clip"; });
  ASSERT_NE(it, canvas.items.rend());
  EXPECT_EQ(it->rect, chart.chartRect());
  const auto lines = canvas.ofKind("line");
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const auto& d) {
                           return d.points == std::vector<PointF>{{10, 20}, {10, 60}};
                         }),
            lines.end());
  const auto heads = canvas.ofKind("polygon");
  ASSERT_FALSE(heads.empty());
  // The head starts at the arrow's tip. Its next corner lies 20 back along the shaft and half of
  // 10 to the side: 100 - 20 = 80 and 5.
  EXPECT_EQ(heads.back().points.front(), (PointF{100, 0}));
  EXPECT_EQ(heads.back().points[1], (PointF{80, 5}));
  const auto label = canvas.ofKind("text").back();
  EXPECT_EQ(label.text, "Au 4f");
  EXPECT_EQ(label.angle, 90);
  // Nothing is recorded after the listener's own last call, so its marks stay on top.
  EXPECT_EQ(canvas.items.back().kind, "unclip");
}

TEST_F(ChartTest, OrthogonalAspectShiftsDepthUpAndRight) {
  chart.aspect.change([](Aspect& a) { a.view3D = true; });
  line({{0, 0}, {1, 1}});
  draw();
  EXPECT_GT(chart.width3D(), 0);
  // In the orthogonal view depth is added to x and taken from y: 100 + 14 = 114 and 100 - 14 = 86.
  EXPECT_EQ(chart.project(100, 100, 14), (PointF{114, 86}));
  // Full turns of 360 degrees without perspective amount to no turn, so the point returns to
  // itself whatever its depth. The tolerance allows for rounding in the trigonometry.
  chart.aspect.change([](Aspect& a) {
    a.orthogonal = false;
    a.rotation = 360;
    a.elevation = 360;
    a.perspective = 0;
  });
  const PointF p = chart.project(100, 100, 14);
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 100, 1e-9);
}

TEST_F(ChartTest, SeriesAreDrawnInsideTheirClipAndAnInactiveOneNotAtAll) {
  Series& shown = line({{0, 0}, {1, 1}});
  shown.style.change([](SeriesStyle& s) { s.colour = 0x0000FF; });
  Series& hidden = line({{0, 1}, {1, 0}});
  hidden.style.change([](SeriesStyle& s) {
    s.colour = 0x00FF00;
    s.active = false;
  });
  draw();
  const auto lines = canvas.ofKind("polyline");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pen.colour, 0x0000FF);
  const auto clips = canvas.ofKind("clip");
  ASSERT_FALSE(clips.empty());
  EXPECT_EQ(clips[0].rect, chart.chartRect());
}

TEST_F(ChartTest, ReductionKeepsAOnePointSpikeAmongTenThousand) {
  Series& s = chart.addSeries(scFastLine);
  // The spike is a single point, so reduction that merely skips or averages points would lose it.
  // The check below demands its exact y position, not one close to it.
  for (int i = 0; i < 10000; ++i) s.addXY(i, i == 6543 ? 1000 : 1);
  draw();
  const auto lines = canvas.ofKind("polyline");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(lines[0].points.size(), 2000u);
  const double top = chart.leftAxis().calcPosValue(1000);
  EXPECT_TRUE(std::any_of(lines[0].points.begin(), lines[0].points.end(), [&](PointF p) { return p.y == top; }));
}

// A segment takes the colour of the point it leads to. Points 0 and 1 form the first line; the
// segment from 1 to 2 already has the new colour, so the second line holds points 1, 2 and 3.
// Point 1 appears in both, which leaves no gap.
TEST_F(ChartTest, PointColoursSplitTheLineWhereTheColourChanges) {
  Series& s = chart.addSeries(scLine);
  s.style.change([](SeriesStyle& st) { st.colour = 0x0000FF; });
  s.addXY(0, 0);
  s.addXY(1, 1);
  s.addXY(2, 0, "", 0x00FF00);
  s.addXY(3, 1, "", 0x00FF00);
  draw();
  const auto lines = canvas.ofKind("polyline");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pen.colour, 0x0000FF);
  EXPECT_EQ(lines[0].points.size(), 2u);
  EXPECT_EQ(lines[1].pen.colour, 0x00FF00);
  ASSERT_EQ(lines[1].points.size(), 3u);
  EXPECT_EQ(lines[1].points[0], lines[0].points[1]);
}

TEST_F(ChartTest, ShapesAreDrawnAsCrossesAndPointsWithTheirPointer) {
  Series& shape = chart.addSeries(scShape);
  shape.addXY(5, 5);
  Series& points = chart.addSeries(scPoint);
  points.style.change([](SeriesStyle& s) {
    s.pointerStyle = prCircle;
    s.pointerSize = 4;
  });
  points.addXY(0, 0);
  points.addXY(10, 10);
  draw();
  const auto circles = canvas.ofKind("ellipse");
  // Two circles for two points: the shape series adds none. The pointer size acts as a radius, so
  // 4 gives a width of 8.
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_DOUBLE_EQ(circles[0].rect.width(), 8);
  const double x = chart.bottomAxis().calcPosValue(5);
  const auto lines = canvas.ofKind("line");
  // The horizontal arm of the cross reaches 3 pixels to each side of the value's position.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& d) {
    return d.points[0].x == x - 3 && d.points[1].x == x + 3 && d.points[0].y == d.points[1].y;
  }));
}

TEST_F(ChartTest, AxisLabelsTurnedUprightAreDrawnAtTheirAngle) {
  line({{0, 0}, {10, 10}});
  chart.bottomAxis().settings.change([](AxisSettings& s) {
    s.labels.angle = 90;
    s.title.caption = "BINDING ENERGY - EV";
  });
  chart.leftAxis().settings.change([](AxisSettings& s) { s.title.caption = "COUNTS"; });
  draw();
  for (const auto& d : canvas.ofKind("text")) {
    double expected = 0;
    // Upright texts are the left title and the bottom labels, the latter recognised by lying below
    // the frame. The bottom title and the left labels stay level.
    if (d.text == "COUNTS" || (d.text != "BINDING ENERGY - EV" && d.points[0].y > chart.chartRect().bottom))
      expected = 90;
    EXPECT_EQ(d.angle, expected) << d.text;
  }
}

TEST_F(ChartTest, MouseDownIsReportedBeforeTheSeriesClickWithThePointIndex) {
  line({{0, 0}, {10, 10}});
  Series& second = line({{0, 10}, {5, 5}, {10, 0}});
  draw();
  std::vector<std::string> events;
  chart.mouseDownEvent.add([&](int button, int, int, int) { events.push_back("down " + std::to_string(button)); });
  chart.clickSeries.add([&](std::size_t series, std::size_t point, int button, int shift, int, int) {
    events.push_back("click " + std::to_string(series) + " " + std::to_string(point) + " " + std::to_string(button) +
                     " " + std::to_string(shift));
  });
  // Value 6, 4 lies on the second line between its points 1 and 2, and the click reports the point
  // where that segment begins. The events therefore read series 1, point 1, button 2, shift 1,
  // after the plain mouse report.
  const PointF near{second.calcXPos(6), second.calcYPos(4)};
  chart.mouseDown(mbRight, ssShift, near);
  EXPECT_EQ(events, (std::vector<std::string>{"down 2", "click 1 1 2 1"}));
  events.clear();
  // This spot is far from both lines, so the press is reported without a series click.
  chart.mouseDown(mbLeft, 0, {chart.chartRect().left + 3, chart.chartRect().bottom - 100});
  EXPECT_EQ(events, (std::vector<std::string>{"down 1"}));
}

TEST_F(ChartTest, ZoomToARectangleAndUndoZoomRestoreTheAxes) {
  line({{0, 0}, {100, 1000}});
  chart.bottomAxis().settings.change([](AxisSettings& s) { s.inverted = true; });
  draw();
  int undone = 0;
  chart.zoomUndone.add([&] { ++undone; });
  const Axis& x = chart.bottomAxis();
  const Axis& y = chart.leftAxis();
  // The bottom axis is inverted, so 60 lies to the left of 20 and makes the rectangle's left edge.
  // The zoom must still set the smaller value as the minimum.
  chart.zoomRect({x.calcPosValue(60), y.calcPosValue(800), x.calcPosValue(20), y.calcPosValue(200)});
  EXPECT_TRUE(chart.zoomed());
  EXPECT_NEAR(x.minimum(), 20, 1e-9);
  EXPECT_NEAR(x.maximum(), 60, 1e-9);
  EXPECT_NEAR(y.minimum(), 200, 1e-9);
  EXPECT_NEAR(y.maximum(), 800, 1e-9);
  EXPECT_FALSE(x.settings->automatic);
  // Undo restores the automatic flag along with the range, while the inversion set before the zoom
  // remains.
  chart.undoZoom();
  EXPECT_FALSE(chart.zoomed());
  EXPECT_EQ(undone, 1);
  EXPECT_TRUE(x.settings->automatic);
  EXPECT_TRUE(x.settings->inverted);
  draw();
  EXPECT_EQ(x.minimum(), 0);
  EXPECT_EQ(y.maximum(), 1000);
}

TEST_F(ChartTest, ZoomByAFactorKeepsTheMiddleAndUndoZoomRestores) {
  line({{0, 0}, {100, 100}});
  chart.leftAxis().setMinMax(0, 100);
  draw();
  // The span is divided by the factor around the middle: 0 to 100 becomes 25 to 75. The later
  // factor of 0.25 turns that span of 50 into 200, from -50 to 150.
  chart.zoomBy(2);
  EXPECT_TRUE(chart.zoomed());
  EXPECT_NEAR(chart.bottomAxis().minimum(), 25, 1e-9);
  EXPECT_NEAR(chart.bottomAxis().maximum(), 75, 1e-9);
  EXPECT_NEAR(chart.leftAxis().minimum(), 25, 1e-9);
  draw();
  chart.zoomBy(0.25);
  EXPECT_NEAR(chart.bottomAxis().minimum(), -50, 1e-9);
  EXPECT_NEAR(chart.bottomAxis().maximum(), 150, 1e-9);
  // One undo goes back past both steps to the state before the first zoom, for the automatic
  // bottom axis and the fixed left axis alike.
  chart.undoZoom();
  EXPECT_EQ(chart.bottomAxis().minimum(), 0);
  EXPECT_EQ(chart.leftAxis().maximum(), 100);
}

TEST_F(ChartTest, AnAnimatedZoomShowsItsStepsOnTheWayToTheRectangle) {
  line({{0, 0}, {100, 100}});
  draw();
  std::vector<double> minima;
  chart.setAnimationFrame([&] { minima.push_back(chart.bottomAxis().minimum()); });
  const Axis& x = chart.bottomAxis();
  const Axis& y = chart.leftAxis();
  chart.zoomRect({x.calcPosValue(40), y.calcPosValue(60), x.calcPosValue(80), y.calcPosValue(20)});
  // A frame callback alone does not animate anything; the interaction setting has to be on as
  // well.
  EXPECT_TRUE(minima.empty());
  // Going back to the full range makes the second zoom start from a minimum of 0 again.
  chart.undoZoom();
  chart.interaction.change([](Interaction& i) { i.zoomAnimated = true; });
  chart.zoomRect({x.calcPosValue(40), y.calcPosValue(60), x.calcPosValue(80), y.calcPosValue(20)});
  // The first frame shows 5, an eighth of the way from 0 to 40. The seventh is still short of the
  // target, which is reached after the last callback.
  ASSERT_EQ(minima.size(), 7u);
  EXPECT_NEAR(minima.front(), 5, 1e-9);
  EXPECT_TRUE(std::is_sorted(minima.begin(), minima.end()));
  EXPECT_LT(minima.back(), 40);
  EXPECT_NEAR(x.minimum(), 40, 1e-9);
  EXPECT_NEAR(y.maximum(), 60, 1e-9);
}

TEST_F(ChartTest, DraggingZoomsDownRightAndUndoesUpLeft) {
  line({{0, 0}, {100, 100}});
  draw();
  // A copy, so the drag positions below stay the same even though the chart is drawn again between
  // the two drags.
  const RectF r = chart.chartRect();
  int undone = 0;
  chart.zoomUndone.add([&] { ++undone; });
  chart.mouseDown(mbLeft, 0, {r.left + 10, r.top + 10});
  chart.mouseMove(0, {r.left + 100, r.top + 80});
  // The band exists between press and release, and the release must clear it.
  ASSERT_TRUE(chart.zoomBand());
  chart.mouseUp(mbLeft, 0, {r.left + 100, r.top + 80});
  EXPECT_TRUE(chart.zoomed());
  EXPECT_FALSE(chart.zoomBand());
  draw();
  // A drag to the upper left undoes the zoom, wherever it ends, and tells the listeners once.
  chart.mouseDown(mbLeft, 0, {r.left + 100, r.top + 80});
  chart.mouseUp(mbLeft, 0, {r.left + 10, r.top + 10});
  EXPECT_FALSE(chart.zoomed());
  EXPECT_EQ(undone, 1);
}

TEST_F(ChartTest, PanningShiftsBothAxesByTheDrag) {
  line({{0, 0}, {100, 100}});
  chart.interaction.change([](Interaction& i) { i.panning = pmHorizontal; });
  draw();
  const double x0 = chart.bottomAxis().calcPosValue(50);
  const double x1 = chart.bottomAxis().calcPosValue(40);
  // Dragging the point at 50 to where 40 was moves the range up by 10, to 10 to 110. The 50 pixels
  // of vertical movement are ignored under horizontal panning.
  chart.mouseDown(mbRight, 0, {x0, 100});
  chart.mouseMove(0, {x1, 150});
  chart.mouseUp(mbRight, 0, {x1, 150});
  EXPECT_NEAR(chart.bottomAxis().minimum(), 10, 1e-9);
  EXPECT_NEAR(chart.bottomAxis().maximum(), 110, 1e-9);
  EXPECT_EQ(chart.leftAxis().minimum(), 0);
}

TEST_F(ChartTest, WithoutAutoRepaintNothingIsAskedUntilRepaint) {
  chart.setAutoRepaint(false);
  Series& s = line({{0, 0}});
  s.addXY(1, 1);
  EXPECT_EQ(repaints, 0);
  // Changes still mark the layer as out of date while requests are held back; an explicit repaint
  // asks regardless of the setting.
  EXPECT_FALSE(chart.layerValid());
  chart.repaint();
  EXPECT_EQ(repaints, 1);
  // Switching the setting back on and the edit after it add one request between them.
  chart.setAutoRepaint(true);
  s.setY(0, 5);
  EXPECT_EQ(repaints, 2);
}

TEST_F(ChartTest, AChangeFromAnAfterDrawListenerAsksForOneMoreRepaintAfterTheDraw) {
  Series& s = line({{0, 0}, {1, 1}});
  draw();
  repaints = 0;
  int draws = 0;
  double drawnMaximum = 0;
  chart.afterDraw.add([&](ChartCanvas&) {
    ++draws;
    drawnMaximum = chart.leftAxis().maximum();
    // Limited to the first draw, since a listener that changed data each time would ask for a
    // repaint after every draw. The maximum was noted before the change, so it reads 1 now and 5
    // in the next draw.
    if (draws == 1) s.addXY(2, 5);
  });
  draw();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(drawnMaximum, 1);
  // The request is held until the draw has ended and then made once. The second draw changes
  // nothing and adds none.
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(repaintedWhileDrawing);
  EXPECT_FALSE(chart.layersCurrent());
  draw();
  EXPECT_EQ(drawnMaximum, 5);
  EXPECT_EQ(repaints, 1);
}

TEST_F(ChartTest, ABeforeDrawChangeBelongsToThatDraw) {
  line({{0, 0}, {1, 100}});
  // The change is made before the axes are laid out, so the draw already includes it. It must
  // neither ask for a repaint nor leave the layer marked as out of date.
  chart.beforeDraw.add([&] { chart.leftAxis().settings.change([](AxisSettings& s) { s.increment = 50; }); });
  repaints = 0;
  RecordingCanvas above;
  chart.drawLayers(canvas, above, bounds);
  EXPECT_EQ(repaints, 0);
  EXPECT_TRUE(chart.layerValid());
  EXPECT_EQ(chart.leftAxis().settings->increment, 50);
}

// A picture or a page lays the axes out for its own frame: the screen's layers are drawn again after it.
TEST_F(ChartTest, ADrawingOnACanvasOfItsOwnLeavesTheScreensLayersToBeDrawnAgain) {
  line({{0, 0}, {1, 100}});
  RecordingCanvas above;
  chart.drawLayers(canvas, above, bounds);
  // Has to hold before the picture is drawn, or the final check would prove nothing.
  ASSERT_TRUE(chart.layersCurrent());
  RecordingCanvas picture;
  chart.draw(picture, RectF{0, 0, 1600, 1200});
  EXPECT_FALSE(chart.layersCurrent());
}

TEST_F(ChartTest, PointsKeepTheXOrderAndHaveNoSixteenBitLimit) {
  Series& s = chart.addSeries(scFastLine);
  s.style.change([](SeriesStyle& st) { st.xOrder = loAscending; });
  for (int i = 1; i < 40000; ++i) s.addXY(i, i * 2.0);
  // Added last but smallest in x, so it goes to the front and each index then equals its x. Index
  // 32768 and its value 65536 lie beyond what a signed and an unsigned sixteen-bit number can
  // hold.
  s.addXY(0, 0);
  ASSERT_EQ(s.count(), 40000u);
  EXPECT_EQ(s.x(0), 0);
  EXPECT_EQ(s.x(39999), 39999);
  EXPECT_EQ(s.y(32768), 65536);
  s.setX(0, -1);
  // Removes the point with x 1, which brings x 2 to index 1.
  s.remove(1);
  EXPECT_EQ(s.count(), 39999u);
  EXPECT_EQ(s.x(1), 2);
}

TEST_F(ChartTest, SeriesAreFoundByNameAndOrderedInDepth) {
  Series& a = line({{0, 0}});
  Series& b = line({{0, 0}});
  Series& c = line({{0, 0}});
  b.style.change([](SeriesStyle& s) {
    s.name = "Peak12";
    s.active = false;
  });
  // Names match without regard to case but in full: "peak" does not find "Peak12". An inactive
  // series can still be found.
  EXPECT_EQ(chart.findSeries("peak12"), &b);
  EXPECT_EQ(chart.findSeries("peak"), nullptr);
  // Depth order numbers the active series alone, with -1 for an inactive one, while the index
  // counts each series. That is why c has order 1 but index 2, and index 1 once the first is
  // removed.
  EXPECT_EQ(a.zOrder(), 0);
  EXPECT_EQ(b.zOrder(), -1);
  EXPECT_EQ(c.zOrder(), 1);
  EXPECT_EQ(c.index(), 2u);
  chart.removeSeries(0);
  EXPECT_EQ(c.index(), 1u);
  chart.removeAllSeries();
  EXPECT_EQ(chart.seriesCount(), 0u);
}

TEST_F(ChartTest, NextFreeColourSkipsUsedColoursAndTheBackground) {
  const Colour first = chart.freeSeriesColour(false);
  Series& s = chart.addSeries(scFastLine);
  // A new series takes the first free colour by itself, so the next query has to move on.
  EXPECT_EQ(s.style->colour, first);
  EXPECT_NE(chart.freeSeriesColour(false), first);
  const Colour next = chart.freeSeriesColour(false);
  chart.panel.change([&](Panel& p) { p.colour = next; });
  // With true the panel's colour counts as used; with false it remains on offer, as the last check
  // shows.
  const Colour free = chart.freeSeriesColour(true);
  EXPECT_NE(free, next);
  EXPECT_NE(free, first);
  EXPECT_EQ(chart.freeSeriesColour(false), next);
}

TEST_F(ChartTest, AnOutputBackgroundLeavesThePanelAsItIs) {
  chart.panel.change([](Panel& p) {
    p.colour = 0x123456;
    p.backImage = "/nowhere/back.png";
  });
  canvas.clear();
  // The option replaces the background for this one draw: white is the first thing painted and the
  // image is left out. The panel keeps its settings, and the next plain draw uses both again.
  chart.draw(canvas, bounds, DrawOptions{clWhite});
  EXPECT_EQ(canvas.items.front().brush.colour, clWhite);
  EXPECT_TRUE(canvas.ofKind("image").empty());
  EXPECT_EQ(chart.panel->colour, 0x123456);
  EXPECT_EQ(chart.panel->backImage, "/nowhere/back.png");
  draw();
  EXPECT_EQ(canvas.items.front().brush.colour, 0x123456);
  EXPECT_EQ(canvas.ofKind("image").size(), 1u);
}

TEST_F(ChartTest, LegendTextListenersNameTheEntries) {
  chart.legend.change([](Legend& l) { l.visible = true; });
  line({{0, 0}, {1, 1}}).style.change([](SeriesStyle& s) { s.name = "0"; });
  line({{0, 0}, {1, 1}}).style.change([](SeriesStyle& s) { s.active = false; });
  line({{0, 0}, {1, 1}}).style.change([](SeriesStyle& s) { s.name = "2"; });
  std::vector<std::string> asked;
  chart.legendText.add([&](int style, int entry, std::string& text) {
    asked.push_back(std::to_string(style) + " " + std::to_string(entry) + " " + text);
    if (entry == 0) text = "Current";
  });
  const auto texts = draw().texts();
  // Entries are numbered among the series shown, so the third series is entry 1 after the inactive
  // one is skipped. The exact list also shows that listeners are asked once per entry in a draw.
  EXPECT_EQ(asked, (std::vector<std::string>{"1 0 0", "1 1 2"}));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Current"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "2"), texts.end());
  chart.legend.change([](Legend& l) { l.visible = false; });
  asked.clear();
  draw();
  EXPECT_TRUE(asked.empty());
}

TEST_F(ChartTest, TitlesAndLegendTakeTheirRoomAndText) {
  chart.header.change([](Titles& t) {
    t.text = {"Data"};
    t.alignment = taRightJustify;
  });
  chart.footer.change([](Titles& t) { t.text = {"Footer"}; });
  chart.legend.change([](Legend& l) { l.visible = true; });
  Series& s = line({{0, 0}, {1, 1}});
  // The legend shows the title given here. The other series has a name too, but is kept out by its
  // own flag.
  s.style.change([](SeriesStyle& st) { st.title = "Au 4f"; });
  Series& quiet = line({{0, 0}, {1, 1}});
  quiet.style.change([](SeriesStyle& st) {
    st.name = "hidden";
    st.showInLegend = false;
  });
  draw();
  const auto texts = canvas.texts();
  for (const char* t : {"Data", "Footer", "Au 4f"}) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "hidden"), texts.end());
  const auto data =
      std::find_if(canvas.items.begin(), canvas.items.end(), [](const auto& d) { return d.text == "Data"; });
  // Right justification puts the header in the last quarter of the 400 wide chart, and the legend
  // takes its room from the right of the frame.
  EXPECT_GT(data->points[0].x, 300);
  EXPECT_LT(chart.chartRect().right, 350);
}

}  // namespace
}  // namespace chart
