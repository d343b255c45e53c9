/*
 * Checks the arithmetic behind the fit plot without opening a window: mapping between pixels and
 * data, axis ticks and labels, the column store and the plot model. Energy rises with the index
 * but is drawn from right to left, so the first index sits at the right edge. PlotModel keeps its
 * values in a CDataFile, with the spectrum in column 0 and each added series in a column of its
 * own, and a view that selects indices and counts. Expected numbers are small enough to be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "PlotAxes.h"
#include "PlotData.h"
#include "spectrelcore/SpectrelError.h"

namespace spectrel::fitwindow {
namespace {

std::vector<std::int32_t> ramp(std::size_t n, std::int32_t from = 0) {
  std::vector<std::int32_t> values(n);
  std::iota(values.begin(), values.end(), from);
  return values;
}

// 400 points from 280 eV in steps of 0.05 eV, counts 100 .. 499.
class PlotModelTest : public ::testing::Test {
 protected:
  // The span of 20 eV is divided by the number of points, 20 / 400 = 0.05, so the last point lies
  // at 299.95 eV and not at 300.
  PlotModel model{"C 1s", 400, {}, ramp(400, 100), 20.0, 280.0};
};

TEST(PlotMappingTest, MapsIndicesAndValuesBothWays) {
  const PlotMapping map({0, 100, 1000, 0, false, false}, 201, 101);
  struct Column {
    std::int64_t index;
    int x;
  };
  // 100 index steps cover 200 pixel steps from right to left, so x = 200 - 2 * index and index 33
  // falls on 134.
  for (const Column& c : {Column{0, 200}, Column{100, 0}, Column{50, 100}, Column{33, 134}}) {
    EXPECT_EQ(map.XOfIndex(c.index), c.x) << c.index;
    EXPECT_EQ(map.IndexOfX(c.x), c.index) << c.x;
  }
  struct Row {
    int y;
    std::int32_t value;
  };
  // Each row is worth 10 counts, so row 33 gives 1000 - 330 = 670. Rows above or below the plot
  // are held at the ends of the range.
  for (const Row& r : {Row{-1, 1000}, Row{0, 1000}, Row{100, 0}, Row{150, 0}, Row{50, 500}, Row{33, 670}})
    EXPECT_EQ(map.ValueOfY(r.y), r.value) << r.y;
  EXPECT_EQ(map.YOfValue(0), 100);
  EXPECT_EQ(map.YOfValue(1000), 0);
  // 333 counts lie at 100 - 33.3 = 66.7, rounded to row 67.
  EXPECT_EQ(map.YOfValue(333), 67);
  EXPECT_DOUBLE_EQ(map.RealIndexOfX(1), 99.5);
  // Pixel 1 lies halfway between two points, at 99.5, and the whole index is cut down to 99.
  EXPECT_EQ(map.IndexOfX(1), 99);
  EXPECT_EQ(map.XOfRealIndex(99.5), 1);
}

TEST(NiceTickStepTest, RoundsOutToStepsOfOneTwoOrFive) {
  struct Case {
    double lo, hi;
    int n;
    double step, niceLo, niceHi;
  };
  // Each expected step is the next 1, 2 or 5 times a power of ten above span / n: 1000 / 6 = 167
  // gives 200, while 1000 / 5 = 200 already gives 500. The ends are then widened to multiples of
  // the step, and reversed ends are put in order.
  const Case cases[] = {
      {280.0, 290.0, 10, 2.0, 280.0, 290.0},  {0.0, 1000.0, 6, 200.0, 0.0, 1000.0},
      {0.0, 1000.0, 5, 500.0, 0.0, 1000.0},   {1000.0, 0.0, 6, 200.0, 0.0, 1000.0},
      {283.75, 291.25, 8, 1.0, 283.0, 292.0}, {0.0, 1000.0, 2, 1000.0, 0.0, 1000.0},
  };
  for (const Case& c : cases) {
    // The ends are passed by reference and overwritten, so copies are used.
    double lo = c.lo;
    double hi = c.hi;
    EXPECT_DOUBLE_EQ(NiceTickStep(lo, hi, c.n), c.step) << c.lo << ".." << c.hi << " n " << c.n;
    EXPECT_DOUBLE_EQ(lo, c.niceLo);
    EXPECT_DOUBLE_EQ(hi, c.niceHi);
  }
}

TEST(AxisTest, CountUnitFollowsTheTop) {
  struct Case {
    std::int32_t top;
    std::string unit;
  };
  // The unit changes when the top, divided by 1000 in whole numbers, exceeds 500: 500999 gives 500
  // and stays in KCounts, 501000 gives 501 and moves on.
  for (const Case& c : {Case{500, "Counts"}, Case{501, "KCounts"}, Case{500999, "KCounts"}, Case{501000, "MCounts"},
                        Case{501000000, "GCounts"}, Case{-20, "Counts"}})
    EXPECT_EQ(CountUnitOf(c.top).name, c.unit) << c.top;
}

TEST(AxisTest, EnergyLabelFormatFollowsTheSpan) {
  EXPECT_STREQ(EnergyLabelFormat(280.0, 280.5), "%-.2lf ");
  EXPECT_STREQ(EnergyLabelFormat(280.0, 282.0), "%-.1lf ");
  EXPECT_STREQ(EnergyLabelFormat(280.0, 280.05), "%.2g ");
  EXPECT_EQ(Printed("%-.2lf ", 280.25), "280.25 ");
}

TEST(AxisTest, EnergyTicksLieOnRoundEnergiesInsideTheSpan) {
  std::vector<int> xs;
  std::vector<double> energies;
  for (const EnergyTick& tick : EnergyTicks(280.0, 290.0, 201, 6)) {
    xs.push_back(tick.x);
    energies.push_back(tick.energy);
  }
  // Positions scale with the full width of 201 and are cut to whole pixels: 282 eV lies at 0.8 *
  // 201 = 160.8, so 160, and 280 eV at 201.
  EXPECT_EQ(xs, (std::vector<int>{201, 160, 120, 80, 40, 0}));
  EXPECT_DOUBLE_EQ(energies.back(), 290.0);
  // Ends off the grid of round values are stepped inwards.
  const auto inner = EnergyTicks(280.3, 289.7, 201, 6);
  ASSERT_FALSE(inner.empty());
  EXPECT_DOUBLE_EQ(inner.front().energy, 282.0);
  EXPECT_DOUBLE_EQ(inner.back().energy, 288.0);
}

TEST(AxisTest, CountLabelsAreInTheUnitAndInsideTheStrip) {
  std::vector<int> rows;
  std::vector<std::string> labels;
  for (const CountTick& tick : CountTicks(0, 1000, 101, 10)) {
    rows.push_back(tick.row);
    labels.push_back(tick.label);
  }
  // A label of height 10 is centred on its value: 200 counts lie at row 80, so it starts at 75.
  // Zero would start at 95 and run past the foot, so it moves to 101 - 10 = 91. The label for 1000
  // would start at -5 and is left out.
  EXPECT_EQ(rows, (std::vector<int>{91, 75, 55, 35, 15})) << "the lowest label lifted to end at the strip's foot";
  EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8"}));
  const auto counts = CountTicks(0, 400, 101, 10);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts[1].label, "100.0");
}

TEST(DataFileTest, KeepsSortedHeaderAndComputesRanges) {
  const std::vector<std::int32_t> values = {5, 5, 5, 1, 9, 3};
  // Values are stored column after column, here {5, 5, 5} and {1, 9, 3}. The negative span gives a
  // positive step, 1.5 / 3 = 0.5.
  CDataFile data({"Zeta=1", "Alpha=2"}, values, 2, 3, -1.5, 100.0);
  EXPECT_EQ(data.Header(), (std::vector<std::string>{"Alpha=2", "Zeta=1"}));
  EXPECT_EQ(data.ColumnRange(0), std::make_pair(5, 6)) << "an even column is raised by one";
  EXPECT_EQ(data.ColumnRange(1), std::make_pair(1, 9));
  EXPECT_DOUBLE_EQ(data.Step(), 0.5);
  EXPECT_DOUBLE_EQ(data.GetBEofIndex(2.5), 101.25);
  EXPECT_DOUBLE_EQ(data.GetIndexofBE(101.0), 2.0);
  EXPECT_EQ(*data.GetDataPtr(1, 1), 9);
}

TEST(DataFileTest, OutOfRangeAccessFailsWithItsMessage) {
  CDataFile data({}, std::vector<std::int32_t>{1, 2, 3}, 1, 3, 1.5, 100.0);
  struct Failure {
    std::function<void()> call;
    std::string message;
  };
  const Failure failures[] = {
      {[&] { data.GetDataPtr(3, 0); }, "CDataFile::GetDataPtr: index 3 out of range"},
      {[&] { data.GetDataPtr(0, 1); }, "CDataFile::GetDataPtr: col out of range"},
      {[&] { data.GetIndexofBE(99.9); }, "GetIndexofBE: be out of range!"},
      {[&] { data.GetIndexofBE(101.6); }, "GetIndexofBE: be out of range!"},
  };
  for (const Failure& f : failures) {
    try {
      f.call();
      ADD_FAILURE() << "no failure for " << f.message;
    } catch (const SpectrelError& e) { EXPECT_EQ(e.what(), f.message); }
  }
}

TEST_F(PlotModelTest, LoadingNamesTheSpectrumAndShowsItWhole) {
  EXPECT_EQ(model.View(), (PlotView{0, 399, 499, 100, true, true}));
  const auto& header = model.Data().Header();
  // The header is sorted, so its entries are looked up by content and not by position.
  EXPECT_NE(std::find(header.begin(), header.end(), "Name=C 1s"), header.end());
  EXPECT_NE(std::find(header.begin(), header.end(), "NumberPoints=400"), header.end());
  ASSERT_NE(model.FindSeriesByName("C 1s"), nullptr);
  EXPECT_EQ(model.FindSeriesByName("C 1s")->column, 0u);
}

TEST_F(PlotModelTest, SetViewClampsOrdersAndScales) {
  struct Case {
    PlotView asked;
    PlotView shown;
  };
  // The fields are first, last, top, bottom, then the flags that scale the bottom and the top to
  // the visible counts. Points 20 to 30 hold 120 to 130, so one flag alone replaces just its own
  // end. Equal indices are spread by one, backwards at the last point, and a top that is not above
  // the bottom is swapped or raised to bottom + 1.
  const Case cases[] = {
      {{399, 399, 0, 0, true, true}, {398, 399, 499, 498, true, true}},
      {{10, 10, 0, 0, true, true}, {10, 11, 111, 110, true, true}},
      {{-5, 500, 0, 0, true, true}, {0, 399, 499, 100, true, true}},
      {{0, 399, 50, 100, false, false}, {0, 399, 100, 50, false, false}},
      {{0, 399, 70, 70, false, false}, {0, 399, 71, 70, false, false}},
      {{20, 30, 1000, 0, true, false}, {20, 30, 1000, 120, true, false}},
      {{20, 30, 1000, 0, false, true}, {20, 30, 130, 0, false, true}},
      {{20, 30, 10, 1000, false, true}, {20, 30, 1001, 1000, false, true}},
  };
  for (const Case& c : cases) {
    model.SetView(c.asked);
    EXPECT_EQ(model.View(), c.shown) << c.asked.first << ".." << c.asked.last << " " << c.asked.bottom << ".."
                                     << c.asked.top;
  }
}

TEST(PlotModelEvenTest, EvenSpectrumIsShownOneCountHigh) {
  PlotModel even("flat", 10, {}, std::vector<std::int32_t>(10, 70), 1.0, 280.0);
  EXPECT_EQ(even.View().top, 71);
  EXPECT_EQ(even.View().bottom, 70);
}

TEST_F(PlotModelTest, ScrollBarFollowsTheView) {
  model.SetView({100, 199, 0, 0, true, true});
  const ScrollRange scroll = model.Scroll();
  // The view holds 100 of 400 points, so 300 is the highest first index that still fills it.
  EXPECT_EQ(scroll.maximum, 300);
  EXPECT_EQ(scroll.smallChange, 3);
  EXPECT_EQ(scroll.largeChange, 19);
  EXPECT_EQ(scroll.position, 100);
  model.ScrollTo(250);
  // Scrolling keeps the 100 points and scales the counts to the new ones.
  EXPECT_EQ(model.View(), (PlotView{250, 349, 449, 350, true, true}));
}

TEST(SeriesNameTest, TrailingNumbersCountOn) {
  struct Case {
    std::string name, next;
  };
  // The number counts up within its digits and never gains one, so Pk99 comes back unchanged. A
  // caller looking for a free name cannot simply repeat the call until the name differs.
  for (const Case& c : {Case{"Background", "Background1"}, Case{"Pk3", "Pk4"}, Case{"Pk09", "Pk10"},
                        Case{"Pk99", "Pk99"}, Case{"X123", "X124"}})
    EXPECT_EQ(NextSeriesName(c.name), c.next);
}

TEST_F(PlotModelTest, TakenSeriesNamesAreNumberedUntilFree) {
  const std::vector<std::int32_t> values(10, 1);
  struct Case {
    std::string asked, given;
  };
  // The cases build on each other, as every series added stays in the model. The third Background
  // passes the taken Background1, and Pk99, which has no next name, gets a 1 appended.
  const Case cases[] = {{"Background", "Background"},
                        {"Background", "Background1"},
                        {"Background", "Background2"},
                        {"Pk3", "Pk3"},
                        {"Pk3", "Pk4"},
                        {"Pk09", "Pk09"},
                        {"Pk09", "Pk10"},
                        {"Pk99", "Pk99"},
                        {"Pk99", "Pk991"}};
  for (const Case& c : cases) {
    const std::uint32_t column = model.AddDataSeries(c.asked, true, 0x800000, values, {}, 0);
    ASSERT_NE(model.FindSeriesByColumn(column), nullptr);
    EXPECT_EQ(model.FindSeriesByColumn(column)->name, c.given);
  }
}

TEST_F(PlotModelTest, SeriesHoldOnlyThePointsThatFit) {
  const std::uint32_t middle = model.AddDataSeries("Pk01", true, 0, std::vector<std::int32_t>(50, 7), {"Pk=1"}, 100);
  const TColProperties& series = *model.FindSeriesByColumn(middle);
  EXPECT_EQ(series.count, 50u);
  EXPECT_EQ(model.VisiblePoints(series), std::make_pair(100, 149));
  EXPECT_EQ(model.Data().Value(99, middle), 0);
  EXPECT_EQ(model.Data().Value(100, middle), 7);
  EXPECT_EQ(model.Data().Value(150, middle), 0);
  EXPECT_EQ(model.Data().Header().back(), "Pk=1");

  const std::uint32_t end = model.AddDataSeries("Pk02", false, 0, std::vector<std::int32_t>(50, 7), {}, 390);
  // Starting at 390, only 10 of the 50 values fit before the end at 400; the rest are dropped
  // without an error.
  EXPECT_EQ(model.FindSeriesByColumn(end)->count, 10u);
  model.SetView({0, 120, 0, 0, true, true});
  const auto [from, to] = model.VisiblePoints(*model.FindSeriesByColumn(end));
  // An empty range is reported as first above last, so a loop from one to the other draws nothing.
  EXPECT_GT(from, to) << "no visible point";

  EXPECT_THROW(
      {
        try {
          model.AddDataSeries("Pk03", true, 0, std::vector<std::int32_t>(5, 1), {}, 400);
        } catch (const SpectrelError& e) {
          EXPECT_STREQ(e.what(), "AddDataSeries: too many points");
          // Thrown again so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      SpectrelError);
  // The refused series must not leave its name behind.
  EXPECT_EQ(model.FindSeriesByName("Pk03"), nullptr);
}

TEST_F(PlotModelTest, SeriesValuesAreOverwrittenFromTheirFirstIndex) {
  const std::uint32_t column = model.AddDataSeries("Peak Sum", true, 0xFFFF00, std::vector<std::int32_t>(3, 1), {}, 5);
  model.SetSeriesValues(column, std::vector<std::int32_t>{4, 5, 6, 7});
  EXPECT_EQ(model.Data().Value(5, column), 4);
  EXPECT_EQ(model.Data().Value(7, column), 6);
  // The series covers indices 5 to 7, so the fourth value is ignored and does not spill into index
  // 8.
  EXPECT_EQ(model.Data().Value(8, column), 0);
  model.SetSeriesVisible(column, false);
  EXPECT_FALSE(model.FindSeriesByColumn(column)->visible);
  // 0.51 eV above the start is 10.2 steps, which falls to point 10 with 100 + 10 counts.
  EXPECT_EQ(model.ValueAtBe(0, 280.0 + 10 * 0.05 + 0.01), 110);
}

}  // namespace
}  // namespace spectrel::fitwindow
