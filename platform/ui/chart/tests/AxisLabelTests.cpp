// Tick labels chosen from the axis length and the label width, the axis across the frame,
// and what series and after-draw listeners draw kept inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"

namespace chart {
namespace {

using testing::Drawn;
using testing::RecordingCanvas;

// Pen colour that tells the listener's line from the axis and grid lines, which are recorded as
// the same kind.
constexpr Colour kEnvelope = 0x0000FE;

// A drawn text with its pixel box and the number read back from it, NaN where it holds none.
struct Label {
  double value;
  RectF box;
  std::string text;
};

bool overlap(const RectF& a, const RectF& b) {
  // The comparisons are strict, so boxes that merely share an edge do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The box of a text drawn at its top left corner and turned anticlockwise by 0 or 90 degrees.
RectF boxOf(RecordingCanvas& canvas, const Drawn& d) {
  // textExtent measures in the canvas's current font, so the item's own font has to be set first.
  // This leaves the canvas's font changed.
  canvas.setFont(d.font);
  const SizeF e = canvas.textExtent(d.text);
  const PointF at = d.points[0];
  // Upright text runs upwards from its anchor, so width and height change places: a 30 by 12 text
  // at (100, 50) covers 100 to 112 across and 20 to 50 down.
  if (d.angle == 90) return {at.x, at.y - e.width, at.x + e.height, at.y};
  return {at.x, at.y, at.x + e.width, at.y + e.height};
}

// NaN for a text that is no number.
double valueOf(const std::string& text) {
  // strtod would stop at a grouping comma and read "1,400" as 1, so commas are dropped first.
  std::string digits;
  for (char c : text)
    if (c != ',') digits += c;
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  return end == digits.c_str() ? std::nan("") : value;
}

// Whether a step is 1, 2 or 5 times a power of ten.
bool niceStep(double step) {
  // Divides out the power of ten: 0.5 becomes 5 and 20 becomes 2. The 1e-9 keeps a logarithm that
  // lands just under a whole number from giving mantissa 10 instead of 1. A step of 0 yields NaN
  // and fails each comparison.
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  return std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6;
}

// Fixture that hides the legend, so that none of its entries can be mistaken for a tick label.
// Tests call draw() first and then labels(), which sorts the recorded texts by where they lie
// relative to the chart's current frame.
class AxisLabelTest : public ::testing::Test {
 protected:
  AxisLabelTest() {
    chart.aspect.change([](Aspect& a) { a.view3D = false; });
    chart.legend.change([](Legend& l) { l.visible = false; });
  }

  // The labels drawn beside the bottom axis, or beside the left one.
  std::vector<Label> labels(bool bottom) {
    std::vector<Label> out;
    const RectF& r = chart.chartRect();
    for (const Drawn& d : canvas.ofKind("text")) {
      const RectF box = boxOf(canvas, d);
      const bool below = box.top >= r.bottom;
      const bool beside = box.right <= r.left;
      // A text both below and left of the frame belongs to neither axis and is left out, as is a
      // text inside the frame.
      if (bottom ? below && !beside : beside && !below) out.push_back({valueOf(d.text), box, d.text});
    }
    return out;
  }

  void draw(const RectF& bounds) {
    // Starts from an empty record, so the checks see one drawing only, even inside loops.
    canvas.clear();
    chart.draw(canvas, bounds);
  }

  Chart chart;
  RecordingCanvas canvas;
};

// One axis set-up; the name becomes the suffix of the generated test's name.
struct TickCase {
  const char* name;
  bool bottom;
  bool inverted;
  int angle;
};

class TickLabelTest : public AxisLabelTest, public ::testing::WithParamInterface<TickCase> {};

// For axis lengths of 200 to 2000 pixels and ranges of 0.5 to 1400 eV, zoomed to odd limits too.
TEST_P(TickLabelTest, LabelsKeepApartAndStandOnMultiplesOfANiceStep) {
  const TickCase& c = GetParam();
  Series& s = chart.addSeries(scFastLine);
  s.addXY(0, 0);
  s.addXY(1400, 1400);
  Axis& axis = c.bottom ? chart.bottomAxis() : chart.leftAxis();
  axis.settings.change([&](AxisSettings& a) {
    a.inverted = c.inverted;
    a.labels.angle = c.angle;
    // Up to three decimals keep small steps readable from the text; valueOf strips the grouping
    // commas again.
    a.labels.valueFormat = "#,##0.###";
  });
  for (double length : {200.0, 350.0, 600.0, 1000.0, 1500.0, 2000.0})
    for (double range : {0.5, 1.3, 16.4, 97.0, 1100.0, 1400.0})
      for (double low : {0.0, 289.7, 283.15}) {
        SCOPED_TRACE(::testing::Message() << length << " px, " << low << " + " << range);
        axis.setMinMax(low, low + range);
        // The extra 120 or 80 pixels allow for what stands outside the frame, so the axis comes
        // out near the wanted length.
        draw(c.bottom ? RectF{0, 0, length + 120, 300} : RectF{0, 0, 400, length + 80});
        const auto shown = labels(c.bottom);
        // The step below is taken from the first two values, so fewer than two labels must end the
        // test here.
        ASSERT_GE(shown.size(), 2u);
        for (std::size_t i = 0; i < shown.size(); ++i)
          for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(overlap(shown[i].box, shown[j].box)) << shown[i].text << " and " << shown[j].text;
        std::vector<double> values;
        for (const Label& l : shown) values.push_back(l.value);
        // Labels may be recorded in falling order, as on an inverted axis; sorting makes the step
        // positive, which niceStep needs.
        std::sort(values.begin(), values.end());
        const double step = values[1] - values[0];
        EXPECT_TRUE(niceStep(step)) << step;
        for (std::size_t i = 1; i < values.size(); ++i)
          EXPECT_NEAR(values[i] - values[i - 1], step, step * 1e-6) << values[i];
        // Even spacing alone would let 289.7, 291.7, 293.7 through. Dividing by the step shows the
        // offset: 289.7 / 2 is 144.85, while 290 / 2 is the whole number 145.
        for (double v : values) EXPECT_NEAR(v / step, std::round(v / step), 1e-6) << v;
      }
}

INSTANTIATE_TEST_SUITE_P(Axes, TickLabelTest,
                         ::testing::Values(TickCase{"Bottom", true, false, 0},
                                           TickCase{"BottomInverted", true, true, 0},
                                           TickCase{"BottomUpright", true, false, 90},
                                           TickCase{"Left", false, false, 0}, TickCase{"LeftUpright", false, true, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AxisLabelTest, ASetIncrementIsKeptWhereItsLabelsFitAndGrownToANiceStepWhereNot) {
  Series& s = chart.addSeries(scFastLine);
  s.addXY(283, 0);
  s.addXY(299, 1);
  chart.bottomAxis().settings.change([](AxisSettings& a) {
    a.increment = 0.5;
    a.labels.valueFormat = "####0.#";
  });
  // The data span 16 units, so the set step of 0.5 makes about 32 intervals. The narrower drawings
  // have room for fewer: about 8 at step 2, and at step 5 labels such as 285, 290 and 295.
  struct Case {
    double width;
    double step;
  } cases[] = {{2400, 0.5}, {500, 2}, {250, 5}};
  for (const Case& c : cases) {
    draw({0, 0, c.width, 300});
    const auto shown = labels(true);
    ASSERT_GE(shown.size(), 2u) << c.width;
    EXPECT_NEAR(std::abs(shown[1].value - shown[0].value), c.step, 1e-9) << c.width;
  }
}

// Also where the values start below the frame's top, as the spectrum viewer has them.
TEST_F(AxisLabelTest, TheLeftAxisAndItsLabelsSpanTheFrameAboveTheTallestPoint) {
  Series& s = chart.addSeries(scFastLine);
  s.addXY(0, 0);
  s.addXY(1, 9700);
  for (double startPosition : {0.0, 15.0}) {
    SCOPED_TRACE(startPosition);
    chart.leftAxis().settings.change([&](AxisSettings& a) { a.startPosition = startPosition; });
    draw({0, 0, 600, 1600});
    const RectF& r = chart.chartRect();
    const double x = chart.leftAxis().position();
    bool spans = false;
    for (const Drawn& d : canvas.ofKind("line"))
      if (d.points[0].x == x && d.points[1].x == x)
        spans = spans ||
                (std::min(d.points[0].y, d.points[1].y) <= r.top && std::max(d.points[0].y, d.points[1].y) >= r.bottom);
    EXPECT_TRUE(spans) << "the axis line runs from the frame's top to its bottom";
    const auto shown = labels(false);
    ASSERT_GE(shown.size(), 2u);
    double highest = 0;
    for (const Label& l : shown) highest = std::max(highest, l.value);
    // Neighbouring labels give the step, whichever way they were recorded.
    const double step = std::abs(shown[1].value - shown[0].value);
    EXPECT_GT(highest, 9700) << "a label stands in the margin above the tallest point";
    EXPECT_GE(chart.leftAxis().calcPosValue(highest), r.top - 1e-6);
    // Pixel y grows downwards, so a position smaller than the frame's top lies above it. Together
    // with the check before, this shows that the highest label is the last one that fits.
    EXPECT_LT(chart.leftAxis().calcPosValue(highest + step), r.top) << "the next label would be above the frame";
  }
}

struct RangeCase {
  const char* name;
  double low, high;
  // From data, the limits become two points and the axis works out its own range; otherwise the
  // points stay at 0 and 1 and setMinMax imposes the limits.
  bool fromData;  // else set on the axis
};

class AxisRangeTest : public AxisLabelTest, public ::testing::WithParamInterface<RangeCase> {};

// Ranges tiny beside their values, not finite, reversed or of no width: every drawing ends,
// with no more labels than the axis has pixels, within the range and apart from each other.
TEST_P(AxisRangeTest, EveryDrawingEndsWithFewLabelsApart) {
  const RangeCase& c = GetParam();
  Series& s = chart.addSeries(scFastLine);
  if (c.fromData) {
    s.addXY(c.low, c.low);
    s.addXY(c.high, c.high);
  } else {
    s.addXY(0, 0);
    s.addXY(1, 1);
    chart.bottomAxis().setMinMax(c.low, c.high);
    chart.leftAxis().setMinMax(c.low, c.high);
  }
  draw({0, 0, 640, 480});
  const RectF& r = chart.chartRect();
  for (bool bottom : {true, false}) {
    SCOPED_TRACE(bottom ? "bottom" : "left");
    std::vector<Label> shown;
    for (const Label& l : labels(bottom))
      if (!l.text.empty()) shown.push_back(l);
    // A length of n pixels has n + 1 whole positions counting both ends, hence the extra one.
    EXPECT_LE(shown.size(), static_cast<std::size_t>(bottom ? r.width() : r.height()) + 1);
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(overlap(shown[i].box, shown[j].box)) << shown[i].text << " and " << shown[j].text;
    // Infinite, NaN and zero-width ranges give no limits to hold values against; for them the
    // count and the spacing are the whole check.
    if (!std::isfinite(c.low) || !std::isfinite(c.high) || c.low == c.high) continue;
    // Reversed limits are put in order first.
    const double least = std::min(c.low, c.high), most = std::max(c.low, c.high);
    // Written with fifteen digits, the texts may round; they stay near the range.
    for (const Label& l : shown) {
      // The slack is the larger of the range's width and a rounding share of the limit. For 1e17
      // to 1e17 + 100 the width is 100 but the share is 1000, so 1000 applies.
      EXPECT_GE(l.value, least - std::max(most - least, std::abs(least) * 1e-14)) << l.text;
      EXPECT_LE(l.value, most + std::max(most - least, std::abs(most) * 1e-14)) << l.text;
    }
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Near 1e17 neighbouring doubles lie 16 apart, so adding a step of 1 would leave a value where it
// was. At 2 to the 60 they lie 256 apart, which makes that range a single representable step. From
// -1e308 to 1e308 the width itself overflows to infinity.
INSTANTIATE_TEST_SUITE_P(Ranges, AxisRangeTest,
                         ::testing::Values(RangeCase{"TinyAbove2To53", 1e17, 1e17 + 100, false},
                                           RangeCase{"TinyAbove2To53FromData", 1e17, 1e17 + 100, true},
                                           RangeCase{"TinyNegative", -1e17 - 100, -1e17, false},
                                           RangeCase{"TinyAtTheTopOfDoubles", 1e300, 1e300 * (1 + 1e-12), false},
                                           RangeCase{"OneUnitAt2To60", 0x1p60, 0x1p60 + 256, true},
                                           RangeCase{"Reversed", 1e17 + 100, 1e17, false},
                                           RangeCase{"ZeroWidth", 1e17, 1e17, false},
                                           RangeCase{"ZeroWidthFromData", 5, 5, true}, RangeCase{"NaN", kNaN, 1, false},
                                           RangeCase{"Infinite", -kInf, kInf, false},
                                           RangeCase{"LargestDoubles", -1e308, 1e308, false},
                                           RangeCase{"LargestFromData", 0, 1.7e308, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AxisLabelTest, AHugeMinorTickCountDrawsNoMoreTicksThanPixelsBetweenLabels) {
  Series& s = chart.addSeries(scFastLine);
  s.addXY(0, 0);
  s.addXY(100, 100);
  // One more than INT_MAX - 1 still fits an int, one more than INT_MAX does not, so both sides of
  // that edge are drawn.
  for (int count : {INT_MAX - 1, INT_MAX}) {
    chart.bottomAxis().settings.change([&](AxisSettings& a) {
      a.minorTickCount = count;
      // With the minor grid on, minor ticks can add grid lines as well as marks, and both count
      // towards the limit below.
      a.minorGrid.visible = true;
    });
    draw({0, 0, 640, 480});
    const RectF& r = chart.chartRect();
    // The limit grows with the frame's size and not with the tick count.
    EXPECT_LE(canvas.ofKind("line").size(), static_cast<std::size_t>(3 * (r.width() + r.height()))) << count;
  }
}

// The clip in force at each item drawn.
std::vector<std::optional<RectF>> clipsOf(const std::vector<Drawn>& items) {
  // The result runs parallel to the items, so clips[i] belongs to items[i]. Clips do not nest
  // here: a new one replaces the last, and a single unclip removes it.
  std::vector<std::optional<RectF>> out;
  std::optional<RectF> clip;
  for (const Drawn& d : items) {
    if (d.kind == "clip") clip = d.rect;
    if (d.kind == "unclip") clip.reset();
    out.push_back(clip);
  }
  return out;
}

TEST_F(AxisLabelTest, SeriesAndOverlayInkStaysInsideTheFrame) {
  Series& s = chart.addSeries(scFastLine);
  s.addXY(280, 0);
  s.addXY(300, 5000);
  // The zoom makes the series leave the frame: it rises 250 per unit, entering on the left at 1250
  // and crossing the top limit of 2000 at x 288.
  chart.bottomAxis().setMinMax(285, 295);
  chart.leftAxis().setMinMax(1000, 2000);
  chart.afterDraw.add([](ChartCanvas& c) {
    c.canvas().setPen(Pen{kEnvelope});
    c.clipToAxes();
    // The listener gives up its own clip before drawing, so what follows stays inside only if the
    // frame still bounds it.
    c.unclip();
    // An envelope reaching far beyond the zoomed frame.
    c.canvas().polyline({{-500, -500}, {2000, 2000}});
    c.line(-10, -10, 5000, 5000);
  });
  draw({0, 0, 640, 480});
  const RectF& r = chart.chartRect();
  const auto clips = clipsOf(canvas.items);
  int checked = 0;
  for (std::size_t i = 0; i < canvas.items.size(); ++i) {
    const Drawn& d = canvas.items[i];
    if (d.kind != "polyline" && !(d.kind == "line" && d.pen.colour == kEnvelope)) continue;
    ++checked;
    // Ink passes in either of two ways: its points all lie in the frame, or the clip in force
    // does.
    bool inside = std::all_of(d.points.begin(), d.points.end(), [&](PointF p) { return r.contains(p); });
    if (clips[i]) {
      const RectF& c = *clips[i];
      inside = inside || (c.left >= r.left && c.top >= r.top && c.right <= r.right && c.bottom <= r.bottom);
    }
    EXPECT_TRUE(inside) << d.kind << " " << i;
  }
  // Guards against a pass in which nothing was drawn or recognised.
  EXPECT_EQ(checked, 3) << "the series, the envelope and the line";
}

TEST_F(AxisLabelTest, PeakLabelsKeepInsideTheFrameAndOffEachOther) {
  Series& s = chart.addSeries(scFastLine);
  s.addXY(280, 0);
  s.addXY(300, 5000);
  // The frame is read inside the listener, when this drawing's layout is known. The first two
  // texts start above the top edge and close together, the upright one falls among them, and the
  // last starts 10 pixels from the right edge and 3 from the bottom, so staying inside takes
  // moving them.
  chart.afterDraw.add([this](ChartCanvas& c) {
    const RectF& r = chart.chartRect();
    c.textOut(r.left + 100, r.top - 8, "C 1s");
    c.textOut(r.left + 104, r.top - 4, "284.81 eV");
    c.rotateLabel(r.left + 102, r.top + 5, "Pk02", 90);
    c.textOut(r.right - 10, r.bottom - 3, "O 1s");
  });
  draw({0, 0, 640, 480});
  const RectF& r = chart.chartRect();
  std::vector<Label> placed;
  for (const Drawn& d : canvas.ofKind("text"))
    if (d.text == "C 1s" || d.text == "284.81 eV" || d.text == "Pk02" || d.text == "O 1s")
      placed.push_back({0, boxOf(canvas, d), d.text});
  // All four must be present: a label dropped for want of room would otherwise pass the checks
  // below.
  ASSERT_EQ(placed.size(), 4u);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const RectF& b = placed[i].box;
    EXPECT_TRUE(b.left >= r.left && b.top >= r.top && b.right <= r.right && b.bottom <= r.bottom) << placed[i].text;
    for (std::size_t j = i + 1; j < placed.size(); ++j)
      EXPECT_FALSE(overlap(b, placed[j].box)) << placed[i].text << " and " << placed[j].text;
  }
}

}  // namespace
}  // namespace chart
