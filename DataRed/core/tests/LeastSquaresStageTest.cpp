/*
 * Checks a least-squares peak fit from the model upwards: first the analytic slopes of a single
 * profile, then the Jacobian of the whole residual problem, then complete runs of the stage on
 * synthetic counts. Each fit case builds its counts from known shapes, starts the model away from
 * them and asks for the known values back, so the truth serves both as data source and as
 * yardstick. One fixture runs the same steps over a table of ties and fixed values, another
 * records every iterate to check how the steps behave along the way. The last tests bypass peaks
 * altogether and hand the minimiser small two-variable problems whose outcome can be worked out by
 * hand.
 */
#include "LeastSquaresStage.h"
#include "spectrelcore/PeakModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

using namespace PKFIT;

namespace {

// The common grid has 121 points at a step of 0.1, so it covers 12 units, from 280.0 to 292.0 if
// the first point sits on kX0. The test shapes have their means between 284.0 and 287.2.
constexpr double kX0 = 280.0;
constexpr double kStep = 0.1;
constexpr std::int32_t kPoints = 121;

// Shape parameters are fractions here, as Param and Value also give them, while the Peak
// constructor takes percentages. The members run mean, width, height, which is the constructor's
// order but not that of ParamType.
struct Shape {
  double mean;
  double width;
  double height;
  double gauss;  // fraction
  double asymmetry;
};

// Scales the two fractions to percent, so a gauss of 0.8 reaches the constructor as 80.0.
std::unique_ptr<Peak> PeakOf(const Shape& s, const char* name = "") {
  return std::make_unique<Peak>(s.mean, s.width, s.height, s.gauss * 100.0, s.asymmetry * 100.0, kX0, kStep, kPoints,
                                name);
}

// Looks a value up by ParamType, which counts from 1 in the order mean, height, width, G/L,
// asymmetry. Height and width are therefore swapped against the members of Shape: type 3 gives the
// width. A type outside 1 to 5 would read past the array.
double ValueOf(const Shape& s, int type) {
  const double values[] = {s.mean, s.height, s.width, s.gauss, s.asymmetry};
  return values[type - 1];
}

// Gives the scale for the relative tolerances of the derivative checks; a count of zero yields
// 0.0.
double LargestMagnitude(const double* values, int count) {
  double largest = 0.0;
  for (int i = 0; i < count; ++i) largest = std::max(largest, std::fabs(values[i]));
  return largest;
}

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// of a failing case, so it has to stay in the namespace of Shape.
void PrintTo(const Shape& s, std::ostream* out) {
  *out << "mean " << s.mean << " width " << s.width << " G/L " << s.gauss << " asymmetry " << s.asymmetry;
}

class ProfileGradientTest : public ::testing::TestWithParam<Shape> {};

// Every row against central differences of the profile itself.
TEST_P(ProfileGradientTest, RowsAreTheProfilesDerivatives) {
  const Shape shape = GetParam();
  auto peak = PeakOf(shape);
  // One row of kPoints slopes per parameter, stored one after another; the row of a type starts at
  // (type - 1) * kPoints.
  std::vector<double> rows(5 * kPoints);
  peak->ProfileGradient(rows);
  for (int type = ptMean; type <= ptAsymm; ++type) {
    // At zero asymmetry the profile only has a derivative from above.
    if (type == ptAsymm && shape.asymmetry == 0.0) continue;
    const double value = ValueOf(shape, type);
    // The step grows with the value but never drops below 1e-6: a height of 1000 is moved by 1e-3,
    // a G/L of 0.8 by 1e-6.
    const double h = 1e-6 * std::max(1.0, std::fabs(value));
    peak->Param(type)->SetValue(value + h);
    const std::vector<double> above = peak->Profile();
    peak->Param(type)->SetValue(value - h);
    const std::vector<double> below = peak->Profile();
    // The value goes back before the next type is tried, because all the rows were computed at the
    // original shape.
    peak->Param(type)->SetValue(value);
    const double* row = rows.data() + (type - 1) * kPoints;
    const double largest = LargestMagnitude(row, kPoints);
    // A row of zeros would give a tolerance of zero and mean that the parameter has no effect on
    // the profile; the test ends here instead of comparing such a row.
    ASSERT_GT(largest, 0.0) << ParamTypeName(static_cast<PKFIT::ParamType>(type));
    for (std::int32_t i = 0; i < kPoints; ++i) {
      const double difference = (above[i] - below[i]) / (2.0 * h);
      // The tolerance is relative to the largest slope of the row, since near a zero crossing a
      // point's own slope would be too small to measure against.
      EXPECT_NEAR(row[i], difference, 1e-5 * largest)
          << ParamTypeName(static_cast<PKFIT::ParamType>(type)) << " at point " << i;
    }
  }
}

// The three shapes without asymmetry check four rows each, the three with a tail check all five.
INSTANTIATE_TEST_SUITE_P(LineShapes, ProfileGradientTest,
                         ::testing::Values(Shape{286.0, 1.2, 1000.0, 0.8, 0.0},   // the usual GL peak
                                           Shape{285.3, 0.9, 500.0, 0.05, 0.0},   // nearly Lorentzian
                                           Shape{286.7, 1.6, 800.0, 0.95, 0.0},   // nearly Gaussian
                                           Shape{286.0, 1.2, 1000.0, 0.6, 0.3},   // tailing
                                           Shape{285.0, 1.2, 1000.0, 0.8, 0.15},  // tailing within the region
                                           Shape{284.0, 1.4, 700.0, 0.7, 0.9}));  // tailing past its scale's zero

// Counts of the shapes on a flat 50-count level, rounded.
std::vector<std::int32_t> CountsOf(const std::vector<Shape>& shapes) {
  // This level has to match the background of 50 that the fixtures set on their peak lists, or the
  // true parameters would no longer describe the counts.
  std::vector<double> sum(kPoints, 50.0);
  for (const Shape& s : shapes) {
    const auto peak = PeakOf(s);
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += peak->Profile()[i];
  }
  std::vector<std::int32_t> counts(sum.size());
  // Rounding shifts a count by up to 0.5, so even the true parameters leave a small chi-square and
  // the fitted minimum may lie slightly off them.
  std::transform(sum.begin(), sum.end(), counts.begin(),
                 [](double v) { return static_cast<std::int32_t>(std::lround(v)); });
  return counts;
}

// A tie of one peak's parameter to another's: slave, its type, master, its type, relation, constant.
struct Tie {
  // Both peaks are given by their index in the truth of the case. The slave's value is the
  // master's times the constant for Relation::Ratio and the master's plus the constant otherwise.
  std::size_t slave;
  ParamType type;
  std::size_t master;
  ParamType masterType;
  Relation relation;
  double constant;
};

// Describes one fit: the shapes behind the counts and which of their parameters may move. The
// fixture applies freed first, then fixed, then the ties, so an entry in fixed wins over the same
// one in freed.
struct StageCase {
  const char* name;
  std::vector<Shape> truth;  // consistent with the ties
  std::vector<Tie> ties;
  std::vector<std::pair<std::size_t, ParamType>> freed;  // free besides mean, height and width
  std::vector<std::pair<std::size_t, ParamType>> fixed;
};

void PrintTo(const StageCase& c, std::ostream* out) { *out << c.name; }

// The truth's peaks on their rounded counts with the case's ties and fixed values, every free parameter moved off
// the truth; constraints active.
class LeastSquaresStageTest : public ::testing::TestWithParam<StageCase> {
 protected:
  // Builds the model at the truth first and moves it away afterwards. The order matters: the
  // reference chi-square must be taken before any value changes, and the parameter states must be
  // final before the free ones are collected.
  void SetUp() override {
    const StageCase& c = GetParam();
    list_ = std::make_unique<TPeakList>(CountsOf(c.truth), kX0, kPoints, kStep, 0, 0);
    list_->SetBackground(std::vector<std::int32_t>(kPoints, 50));
    for (const Shape& shape : c.truth) list_->AddPeak(PeakOf(shape, "Pk"));
    // Taken while the peaks still hold their true values, so it contains only what rounding the
    // counts left over.
    truthChi_ = list_->ChiSquare();
    for (std::size_t i = 0; i < c.truth.size(); ++i) {
      // G/L and asymmetry are held for every peak unless the case frees them again below.
      list_->PeakAt(i)->FixParam(ptGauss);
      list_->PeakAt(i)->FixParam(ptAsymm);
    }
    for (const auto& [peak, type] : c.freed) list_->PeakAt(peak)->FreeParam(type);
    for (const auto& [peak, type] : c.fixed) list_->PeakAt(peak)->FixParam(type);
    for (const Tie& t : c.ties)
      ASSERT_TRUE(list_->PeakAt(t.slave)->ConstrainParam(t.type, list_->PeakAt(t.master), t.masterType, t.relation,
                                                         t.constant));

    // Five parameters per peak is the upper limit; tied and fixed ones are skipped, so fewer are
    // added.
    params_ = std::make_unique<PkReference>(5 * c.truth.size());
    for (std::size_t i = 0; i < c.truth.size(); ++i)
      for (int type = ptMean; type <= ptAsymm; ++type) {
        PkParam& param = *list_->PeakAt(i)->Param(type);
        if (param.State() != ParamStatus::Free) continue;
        // Indexed by type - 1: a mean of 284.0 starts at 284.25, a height of 1000 at 800, a width
        // of 1.2 at 1.5, a G/L of 0.6 at 0.45 and an asymmetry of 0.2 at 0.3.
        const double shifts[] = {0.25, 0.8, 1.25, -0.15, 0.1};
        const double v = param.GetValue();
        // Means and shape fractions are shifted by addition, because a factor would leave an
        // asymmetry of 0 where it is and would throw a mean near 284 off the grid.
        param.SetValue(type == ptMean || type >= ptGauss ? v + shifts[type - 1] : v * shifts[type - 1]);
        params_->Add(param);
      }
    // Switched on only after the free values have been moved, so that the ties apply to the start
    // the tests see.
    list_->SetConstraintsActive(true);
  }

  std::unique_ptr<TPeakList> list_;
  std::unique_ptr<PkReference> params_;
  // Chi-square of the true parameters on the rounded counts, the mark a fit has to reach.
  double truthChi_ = 0.0;
};

// Every column against central differences of the residuals in the minimiser's variables.
TEST_P(LeastSquaresStageTest, JacobianIsTheResidualsDerivative) {
  FitResiduals problem(*list_, *params_);
  const int m = problem.Points();
  const int n = problem.Variables();
  std::vector<double> x(static_cast<std::size_t>(n));
  // Stored by columns with m as the leading dimension: the slopes for variable k begin at k * m.
  std::vector<double> jacobian(static_cast<std::size_t>(m * n));
  std::vector<double> above(static_cast<std::size_t>(m));
  std::vector<double> below(static_cast<std::size_t>(m));
  problem.Read(x.data());
  problem.Jacobian(x.data(), jacobian.data(), m);
  for (int k = 0; k < n; ++k) {
    const double h = 1e-6 * std::max(1.0, std::fabs(x[k]));
    // Starts again from x for each variable, so only one differs from the point where the Jacobian
    // was taken. With the constraints active the differences also contain what a master's move
    // does to its slaves, and the analytic column has to contain it too.
    std::vector<double> moved = x;
    moved[k] = x[k] + h;
    ASSERT_TRUE(problem.Residuals(moved.data(), above.data()));
    moved[k] = x[k] - h;
    ASSERT_TRUE(problem.Residuals(moved.data(), below.data()));
    const double* column = jacobian.data() + k * m;
    const double largest = LargestMagnitude(column, m);
    ASSERT_GT(largest, 0.0) << "variable " << k;
    for (int i = 0; i < m; ++i)
      EXPECT_NEAR(column[i], (above[i] - below[i]) / (2.0 * h), 1e-5 * largest) << "variable " << k << " point " << i;
  }
}

// From the start the stage reaches the least-squares minimum, with every tie and fixed value held: at least as
// low a chi-square as the truth's and the truth's parameters.
TEST_P(LeastSquaresStageTest, ReachesTheMinimumWithTiesAndFixedValuesHeld) {
  const StageCase& c = GetParam();
  const double startChi = list_->ChiSquare();
  LeastSquaresStage stage(*list_, *params_);
  const LeastSquaresStage::Outcome outcome = stage.Run({});
  EXPECT_FALSE(outcome.stopped);
  EXPECT_GT(outcome.evaluations, 0);
  // Guards the test itself: had the start been close to the truth, the checks below could pass
  // without the stage doing anything.
  EXPECT_LT(truthChi_, startChi / 100.0) << "the start is well off the truth";
  // The true parameters satisfy the ties and fixed values, so the constrained minimum cannot lie
  // above their chi-square; the factor allows for stopping a hair short of it.
  EXPECT_LE(list_->ChiSquare(), truthChi_ * 1.000001);

  for (std::size_t i = 0; i < c.truth.size(); ++i) {
    const Peak& peak = *list_->PeakAt(i);
    EXPECT_NEAR(peak.Value(ptMean), c.truth[i].mean, 2e-3) << i;
    // Relative to the height: a peak of 1000 may be off by 2 counts. The other tolerances are
    // absolute.
    EXPECT_NEAR(peak.Value(ptHeight), c.truth[i].height, 2e-3 * c.truth[i].height) << i;
    EXPECT_NEAR(peak.Value(ptWidth), c.truth[i].width, 2e-3) << i;
    EXPECT_NEAR(peak.Value(ptGauss), c.truth[i].gauss, 5e-3) << i;
    EXPECT_NEAR(peak.Value(ptAsymm), c.truth[i].asymmetry, 5e-3) << i;
  }
  // Compared exactly, since a fixed value must not be touched at all. The fixed entries in the
  // cases below are all widths, which PeakOf passes on unscaled.
  for (const auto& [peak, type] : c.fixed) EXPECT_EQ(list_->PeakAt(peak)->Value(type), ValueOf(c.truth[peak], type));
  for (const Tie& t : c.ties) {
    const double master = list_->PeakAt(t.master)->Value(t.masterType);
    // Exact equality requires the slave to have been set from the master's final value; one left
    // over from an earlier iterate would fail.
    EXPECT_EQ(list_->PeakAt(t.slave)->Value(t.type),
              t.relation == Relation::Ratio ? master * t.constant : master + t.constant);
  }
}

const Shape kFirst{284.0, 1.2, 1000.0, 0.8, 0.0};

// Each truth has to satisfy its own ties, or the fit could not return to it. In the chained case
// the second peak is slave and master at once: 284.0 + 1.6 gives 285.6, plus 1.6 gives 287.2, and
// the width 1.2 * 1.5 gives 1.8. That leaves six of its fifteen parameters free. The names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Ties, LeastSquaresStageTest,
                         ::testing::Values(StageCase{"heightRatio",
                                                     {kFirst, {285.6, 1.3, 500.0, 0.8, 0.0}},
                                                     {{1, ptHeight, 0, ptHeight, Relation::Ratio, 0.5}},
                                                     {},
                                                     {}},
                                           StageCase{"meanOffsetAndFixedWidth",
                                                     {kFirst, {285.6, 1.3, 600.0, 0.8, 0.0}},
                                                     {{1, ptMean, 0, ptMean, Relation::Difference, 1.6}},
                                                     {},
                                                     {{0, ptWidth}}},
                                           StageCase{
                                               "chainedOffsetsAndWidthRatio",
                                               {kFirst, {285.6, 1.2, 600.0, 0.8, 0.0}, {287.2, 1.8, 400.0, 0.8, 0.0}},
                                               {{1, ptMean, 0, ptMean, Relation::Difference, 1.6},
                                                {2, ptMean, 1, ptMean, Relation::Difference, 1.6},
                                                {2, ptWidth, 1, ptWidth, Relation::Ratio, 1.5}},
                                               {},
                                               {}},
                                           StageCase{"freeLineShape",
                                                     {{284.0, 1.2, 1000.0, 0.6, 0.2}, {286.0, 1.3, 600.0, 0.8, 0.0}},
                                                     {},
                                                     {{0, ptGauss}, {0, ptAsymm}},
                                                     {{1, ptWidth}}},
                                           // A Gaussian with no tail: both shape parameters end on a side of their
                                           // interval.
                                           StageCase{"lineShapeAtItsLimits",
                                                     {{284.0, 1.2, 1000.0, 1.0, 0.0}, {286.0, 1.3, 600.0, 0.8, 0.0}},
                                                     {},
                                                     {{0, ptGauss}, {0, ptAsymm}},
                                                     {{1, ptWidth}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two points cannot determine three parameters. The stage must return without a single evaluation
// and leave the chi-square exactly as it was, and it must not report this as a stop by the caller.
TEST(LeastSquaresStage, RegionWithFewerPointsThanParametersIsLeftAsItIs) {
  TPeakList list(std::vector<std::int32_t>{120, 180}, kX0, 2, kStep, 0, 0);
  list.AddPeak(std::make_unique<Peak>(280.05, 1.0, 100.0, 80.0, 0.0, kX0, kStep, 2, "Pk"));
  PkReference params(3);
  for (int type : {ptMean, ptHeight, ptWidth}) params.Add(*list.PeakAt(0)->Param(type));
  const double before = list.ChiSquare();
  LeastSquaresStage stage(list, params);
  const LeastSquaresStage::Outcome outcome = stage.Run({});
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.evaluations, 0);
  EXPECT_EQ(list.ChiSquare(), before);
}

TEST(LeastSquaresStage, ProgressSeesEachIterateAndMayStopThere) {
  const std::vector<Shape> truth = {kFirst};
  TPeakList list(CountsOf(truth), kX0, kPoints, kStep, 0, 0);
  list.AddPeak(PeakOf({284.3, 1.5, 700.0, 0.8, 0.0}, "Pk"));
  PkReference params(3);
  for (int type : {ptMean, ptHeight, ptWidth}) params.Add(*list.PeakAt(0)->Param(type));
  std::vector<double> shown;
  LeastSquaresStage stage(list, params);
  // Returning true asks the stage to stop, here on the third call. A further call after that would
  // lengthen shown and fail the size check.
  const LeastSquaresStage::Outcome outcome = stage.Run([&] {
    shown.push_back(list.ChiSquare());
    return shown.size() == 3;
  });
  EXPECT_TRUE(outcome.stopped);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_LT(shown[2], shown[0]);
  // Exact equality holds only if the model already carries the iterate when the callback runs and
  // is neither moved on nor rolled back after the stop.
  EXPECT_EQ(list.ChiSquare(), shown[2]) << "the model stays at the iterate shown last";
}

// Two peaks started far from their truth, mean, height and width free; G/L and asymmetry free for the first.
class StageStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<Shape> truth = {{284.0, 1.2, 1000.0, 0.6, 0.2}, {286.5, 1.3, 600.0, 0.8, 0.0}};
    list_ = std::make_unique<TPeakList>(CountsOf(truth), kX0, kPoints, kStep, 0, 0);
    list_->SetBackground(std::vector<std::int32_t>(kPoints, 50));
    list_->AddPeak(PeakOf({284.9, 1.0, 700.0, 0.8, 0.0}, "Pk1"));
    list_->AddPeak(PeakOf({286.0, 1.9, 400.0, 0.8, 0.0}, "Pk2"));
    // Asymmetry is added ahead of G/L, so the order of the variables differs from that of
    // ParamType.
    for (int type : {ptMean, ptHeight, ptWidth, ptAsymm, ptGauss}) params_.Add(*list_->PeakAt(0)->Param(type));
    for (int type : {ptMean, ptHeight, ptWidth}) params_.Add(*list_->PeakAt(1)->Param(type));
    list_->PeakAt(1)->FixParam(ptGauss);
    list_->PeakAt(1)->FixParam(ptAsymm);
    // The fitted list starts away from the truth, so the reference chi-square comes from a second
    // list with the true peaks on the same counts and background.
    truthChi_ = [&] {
      TPeakList exact(CountsOf(truth), kX0, kPoints, kStep, 0, 0);
      exact.SetBackground(std::vector<std::int32_t>(kPoints, 50));
      for (const Shape& shape : truth) exact.AddPeak(PeakOf(shape));
      return exact.ChiSquare();
    }();
  }

  // Every parameter of both peaks at the start and at each iterate the stage shows.
  std::vector<std::vector<double>> Iterates() {
    // Runs the stage as a side effect and leaves its result in outcome_. Entry 0 is the start,
    // recorded before the run; each entry holds ten values, with a type of peak i at 5 * i + type
    // - 1. A second call would begin from the fitted values.
    std::vector<std::vector<double>> iterates;
    const auto record = [&] {
      std::vector<double> values;
      for (std::size_t i = 0; i < 2; ++i)
        for (int type = ptMean; type <= ptAsymm; ++type)
          values.push_back(list_->PeakAt(i)->Value(static_cast<ParamType>(type)));
      iterates.push_back(values);
    };
    record();
    LeastSquaresStage stage(*list_, params_);
    outcome_ = stage.Run([&] {
      record();
      // Never asks for a stop, so the stage ends by its own criteria.
      return false;
    });
    return iterates;
  }

  std::unique_ptr<TPeakList> list_;
  // Room for five parameters of the first peak and three of the second.
  PkReference params_{8};
  double truthChi_ = 0.0;
  LeastSquaresStage::Outcome outcome_;
};

// No step moves a mean by more than half its peak's width or a width by more than half itself, so that no peak jumps
// over the data between it and its place; the stage still gets there.
TEST_F(StageStepsTest, NoStepMovesAMeanOrAWidthByMoreThanHalfTheWidth) {
  const auto iterates = Iterates();
  // At least two steps are needed: the first peak must go from 284.9 to 284.0, while its starting
  // width of 1.0 allows 0.5 at first.
  ASSERT_GT(iterates.size(), 2u);
  for (std::size_t step = 1; step < iterates.size(); ++step)
    for (std::size_t i = 0; i < 2; ++i) {
      const double* before = iterates[step - 1].data() + 5 * i;
      const double* after = iterates[step].data() + 5 * i;
      // The limit follows the width before the step, not the one after it. A width of 1.9 lets the
      // mean and the width itself move by 0.95 at most; the factor behind it only absorbs
      // rounding.
      const double width = before[ptWidth - 1];
      EXPECT_LE(std::fabs(after[ptMean - 1] - before[ptMean - 1]), 0.5 * width * (1.0 + 1e-9)) << step << " " << i;
      EXPECT_LE(std::fabs(after[ptWidth - 1] - width), 0.5 * width * (1.0 + 1e-9)) << step << " " << i;
    }
  EXPECT_TRUE(outcome_.converged);
  EXPECT_LE(list_->ChiSquare(), truthChi_ * 1.000001);
}

// G/L and asymmetry stay as they are while the means, heights and widths settle, then reach the truth.
TEST_F(StageStepsTest, LineShapesMoveOnlyOnceThePeaksHaveSettled) {
  const auto iterates = Iterates();
  // Looks at the first peak only, as the second one's line shape is fixed. The comparison is
  // exact, so even the smallest move counts.
  const auto shapeMoves = [&](std::size_t step) {
    return iterates[step][ptGauss - 1] != iterates[0][ptGauss - 1] ||
           iterates[step][ptAsymm - 1] != iterates[0][ptAsymm - 1];
  };
  std::size_t firstMove = 1;
  while (firstMove < iterates.size() && !shapeMoves(firstMove)) ++firstMove;
  ASSERT_LT(firstMove, iterates.size()) << "the line shape never moved";
  // At least the first three steps must leave the line shape alone. This also keeps the index
  // firstMove - 2 below within the recorded iterates.
  ASSERT_GT(firstMove, 3u);
  // By then the peaks have settled: the last step before barely moved them.
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(iterates[firstMove - 1][5 * i + ptMean - 1], iterates[firstMove - 2][5 * i + ptMean - 1], 1e-3) << i;
  EXPECT_NEAR(list_->PeakAt(0)->Value(ptGauss), 0.6, 5e-3);
  EXPECT_NEAR(list_->PeakAt(0)->Value(ptAsymm), 0.2, 5e-3);
}

// Two variables held in x_, residuals at four points t = 0 .. 3.
class TwoVariables : public LeastSquaresProblem {
 public:
  // The starting point for the minimiser, which gets it through Read and hands values back through
  // Write. The tests read x_ directly to see where the variables ended.
  TwoVariables(double x0, double x1) : x_{x0, x1} {}
  int Points() const override { return 4; }
  int Variables() const override { return 2; }
  void Read(double* x) const override { std::copy(x_, x_ + 2, x); }
  void Write(const double* x) override { std::copy(x, x + 2, x_); }
  double x_[2];
};

// A straight line a + b t through points on the line 1 + 2 t, with b kept within [0, 1].
class BoundedLine final : public TwoVariables {
 public:
  BoundedLine() : TwoVariables(0.0, 0.5) {}
  void Bounds(double* low, double* high) const override {
    // The intercept is bounded too widely to matter, so only the slope can meet a side of the box.
    // It starts at 0.5, inside its interval.
    low[0] = -1e9, high[0] = 1e9;
    low[1] = 0.0, high[1] = 1.0;
  }
  bool Residuals(const double* x, double* fvec) override {
    for (int t = 0; t < 4; ++t) fvec[t] = x[0] + x[1] * t - (1.0 + 2.0 * t);
    return true;
  }
  void Jacobian(const double*, double* fjac, int ldfjac) override {
    for (int t = 0; t < 4; ++t) {
      // The derivatives are 1 for a and t for b; the second column starts at ldfjac.
      fjac[t] = 1.0;
      fjac[ldfjac + t] = t;
    }
  }
};

// The unbounded minimum has b = 2: the stage ends on the side of the box, at the best a for b = 1.
TEST(LeastSquaresStage, EndsOnTheSideOfTheBoxAtTheBoundedMinimum) {
  BoundedLine problem;
  const LeastSquaresStage::Outcome outcome = LeastSquaresStage::Minimise(problem, {});
  EXPECT_TRUE(outcome.reached);
  EXPECT_TRUE(outcome.converged);
  // Exactly the bound, not merely close to it. With b = 1 the residuals are a - (1 + t), so the
  // best a is the mean of 1, 2, 3 and 4, which is 2.5.
  EXPECT_EQ(problem.x_[1], 1.0);
  EXPECT_NEAR(problem.x_[0], 2.5, 1e-6);
}

// A problem whose slopes overflow: the stage must fail and put the variables back where they were.
class NonFiniteJacobian final : public TwoVariables {
 public:
  NonFiniteJacobian() : TwoVariables(0.5, 0.25) {}
  bool Residuals(const double* x, double* fvec) override {
    for (int i = 0; i < 4; ++i) fvec[i] = x[0] * i + x[1] - 3.0;
    return true;
  }
  void Jacobian(const double*, double* fjac, int ldfjac) override {
    // The residuals stay finite; a single NaN among the eight slopes, in the second column at the
    // third point, must be enough to make the stage fail.
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 4; ++i) fjac[k * ldfjac + i] = k == 1 && i == 2 ? std::nan("") : 1.0;
  }
};

TEST(LeastSquaresStage, AStageWithNonFiniteSlopesFailsAndLeavesTheStart) {
  NonFiniteJacobian problem;
  const LeastSquaresStage::Outcome outcome = LeastSquaresStage::Minimise(problem, {});
  EXPECT_FALSE(outcome.reached);
  EXPECT_FALSE(outcome.stopped);
  // Exact comparison with the constructor's values: a failed run may not leave behind a trial
  // point.
  EXPECT_EQ(problem.x_[0], 0.5);
  EXPECT_EQ(problem.x_[1], 0.25);
}

}  // namespace
