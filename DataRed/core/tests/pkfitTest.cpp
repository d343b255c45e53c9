/*
 * Tests the peak-fitting core from the bottom up: the line shape, the limits and ties of peak
 * parameters, the peak list with its background, envelope and residuals, then the random generator
 * and simplex, and finally the fit manager that drives them. Peaks are drawn on the grid of a
 * region (first energy, step, number of points), and a list takes in peaks of its own grid. Arrays
 * run in ascending energy unless marked as dataset order, which is the reverse. The fit draws on a
 * random sequence shared across the process, so tests that depend on it call ResetFitRandom first.
 */
#include "spectrelcore/FitManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

using namespace PKFIT;

namespace {

// A region of n points from x0 in steps of step, with the given counts (ascending energy).
std::unique_ptr<TPeakList> MakeList(const std::vector<std::int32_t>& counts, double x0, double step) {
  // The point count comes from the vector itself, so grid and counts cannot disagree. An empty
  // vector is passed on to the constructor, which answers with SpectrelError.
  return std::make_unique<TPeakList>(counts, x0, static_cast<std::int32_t>(counts.size()), step, 0, 0);
}

// Copies the grid from the list, because AddPeak throws for a peak whose grid differs. Gaussian
// share and asymmetry go in as percentages, while Peak::Value gives them back as fractions: 80
// becomes 0.8.
std::unique_ptr<Peak> MakePeak(const TPeakList& list, double mean, double width, double height,
                               double gaussPercent = 100.0, double asymmetryPercent = 0.0, const char* name = "Pk01") {
  return std::make_unique<Peak>(mean, width, height, gaussPercent, asymmetryPercent, list.X0(), list.Step(),
                                list.Count(), name);
}

// Counts of the given peak shapes on a flat level, rounded.
std::vector<std::int32_t> Synthesize(std::int32_t n, double x0, double step, double level,
                                     const std::vector<std::vector<double>>& shapes) {
  // The shapes are summed as doubles and rounded once at the end, so each count is within 0.5 of
  // the exact model however many peaks are added.
  std::vector<double> sum(static_cast<std::size_t>(n), level);
  // Each inner vector must hold five numbers in the order mean, width, height, Gaussian percent,
  // asymmetry percent; the indexing does not check its length.
  for (const auto& s : shapes) {
    Peak peak(s[0], s[1], s[2], s[3], s[4], x0, step, n, "");
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += peak.Profile()[i];
  }
  std::vector<std::int32_t> counts(sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) counts[i] = static_cast<std::int32_t>(std::lround(sum[i]));
  return counts;
}

}  // namespace

// ---- Line shape

TEST(PeakShape, GaussianIsHalfHeightHalfAWidthFromTheMean) {
  // The grid runs from 5 to 15 in 201 points. The arguments after the five shape values are first
  // energy, step, number of points and name.
  Peak peak(10.0, 1.0, 1000.0, 100.0, 0.0, 5.0, 0.05, 201, "G");
  const auto& profile = peak.Profile();
  // x = 5 + 0.05 i: the mean is point 100, d = +-0.5 are points 90 and 110.
  EXPECT_NEAR(profile[100], 1000.0, 1e-9);
  // With f = 0.5 / sqrt(ln 2) for width 1, the exponent at d = 0.5 is (0.5 / f)^2 = ln 2, which
  // halves the height: 1000 becomes 500.
  EXPECT_NEAR(profile[90], 500.0, 1e-9);
  EXPECT_NEAR(profile[110], 500.0, 1e-9);
  EXPECT_NEAR(peak.Fwhm(), 1.0, 1e-3);
}

TEST(PeakShape, LorentzianOfWidthTwoIsHalfHeightOneFromTheMean) {
  Peak peak(10.0, 2.0, 800.0, 0.0, 0.0, 0.0, 0.25, 81, "L");
  const auto& profile = peak.Profile();
  // x = 0.25 i puts the mean at point 40, and points 36 and 44 lie at d = -1 and +1. There the
  // Lorentzian is 800 / (1 + 4 * 1 / 2^2) = 400.
  EXPECT_NEAR(profile[40], 800.0, 1e-9);
  EXPECT_NEAR(profile[36], 400.0, 1e-9);
  EXPECT_NEAR(profile[44], 400.0, 1e-9);
  EXPECT_NEAR(peak.Fwhm(), 2.0, 1e-2);
}

TEST(PeakShape, AreaIsThePlainSumOfTheProfile) {
  Peak peak(10.0, 1.5, 300.0, 70.0, 20.0, 0.0, 0.1, 201, "A");
  const auto& profile = peak.Profile();
  // The sum is not multiplied by the step of 0.1, so the area is in counts and depends on the
  // grid: the same peak on half the step has about twice the area.
  EXPECT_DOUBLE_EQ(peak.Area(), std::accumulate(profile.begin(), profile.end(), 0.0));
}

TEST(PeakShape, AsymmetryWidensTheHighEnergySide) {
  Peak peak(10.0, 1.0, 1000.0, 100.0, 50.0, 5.0, 0.05, 201, "As");
  const auto& profile = peak.Profile();
  // Points 110 and 90 lie at d = +0.5 and -0.5. Asymmetry 0.5 scales the Gaussian denominator by
  // 1.25 and 0.75 there, which gives about 642 counts on the high side against 292 on the low
  // side.
  EXPECT_GT(profile[110], profile[90]);
}

TEST(PeakShape, StronglyAsymmetricPeakStaysFiniteOnItsNarrowSide) {
  // With asymmetry 1 the Gaussian denominator reaches zero one width below the mean.
  Peak peak(10.0, 1.0, 1000.0, 100.0, 100.0, 5.0, 0.05, 201, "As");
  for (double y : peak.Profile()) EXPECT_TRUE(std::isfinite(y));
  // Zero is also the limit of exp(-u * u) as the denominator shrinks from either side, so the
  // profile has no jump at this point.
  EXPECT_DOUBLE_EQ(peak.Profile()[80], 0.0);  // d = -1: denominator 0
  EXPECT_TRUE(std::isfinite(peak.Fwhm()));
}

TEST(PeakShape, BeyondAZeroDenominatorTheGaussianFollowsTheFormula) {
  // Asymmetry 1, width 1: at d = -3 the denominator is (1 - 3) f, so u = 1.5 / f.
  Peak peak(10.0, 1.0, 1000.0, 100.0, 100.0, 5.0, 0.05, 201, "As");
  // The test rebuilds the denominator by hand. Point 40 is x = 7, so d = -3, the denominator is -2
  // f and u = 3 * sqrt(ln 2).
  const double f = 0.5 / std::sqrt(std::log(2.0));
  const double u = 1.5 / f;
  EXPECT_NEAR(peak.Profile()[40], 1000.0 * std::exp(-u * u), 1e-9);
  // The formula gives 1000 / 2^9, about 1.95. The bound of 1 tells this apart from a profile cut
  // to zero below the zero denominator; the tail even rises again further out, to about 13 at d =
  // -5.
  EXPECT_GT(peak.Profile()[40], 1.0);
  EXPECT_NEAR(peak.Profile()[0], 1000.0 * std::exp(-std::pow(5.0 / (4.0 * f), 2)), 1e-9);  // d = -5
}

TEST(PeakShape, FwhmOfAPeakCutByTheRegionEndsIsMeasuredToTheEnds) {
  // Mean at the first point, still far above half height at the last.
  Peak peak(0.0 + 1e-9, 50.0, 1000.0, 100.0, 0.0, 0.0, 0.1, 21, "Wide");
  EXPECT_TRUE(std::isfinite(peak.Fwhm()));
  // The grid spans 0 to 2.0, and at its far end the peak is still near 996 of 1000. No half-height
  // crossing lies inside, so the distance between the two ends is the result.
  EXPECT_NEAR(peak.Fwhm(), 2.0, 1e-9);
}

TEST(PeakShape, ProfileCountsAreTruncatedInDatasetOrder) {
  Peak peak(1.0, 1.0, 10.7, 100.0, 0.0, 0.0, 0.5, 5, "P");
  // The counts come back in reverse energy order and are cut, not rounded: the top of 10.7 becomes
  // 10, where rounding would give 11.
  const auto counts = peak.ProfileCounts();
  const auto& profile = peak.Profile();
  ASSERT_EQ(counts.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(counts[4 - i], static_cast<std::int32_t>(profile[i]));
  EXPECT_EQ(counts[2], 10);
}

// One set of peak parameters in the units of the Peak constructor, with both shares in percent;
// the text names the case in a failure message.
struct ShapeCase {
  const char* what;
  double mean, width, height, gaussPercent, asymmetryPercent;
};

// The line shape written out with the library's exp, point by point.
std::vector<double> FormulaProfile(const ShapeCase& c, double x0, double step, int n) {
  // This is a second, independent calculation for Peak::Profile to be held against, so a change of
  // the line shape has to be made in both places.
  const double w = c.width;
  const double g = c.gaussPercent / 100.0;
  // A negative asymmetry shapes the peak like none, which the case with -40 percent depends on.
  const double a = std::max(c.asymmetryPercent / 100.0, 0.0);
  const double f = w * 0.5 / std::sqrt(std::log(2.0));
  std::vector<double> y;
  for (int i = 0; i < n; ++i) {
    const double d = x0 + i * step - c.mean;
    // The Gaussian denominator grows linearly with the distance from the mean: it is f at the
    // mean, larger above it and smaller below it, reaching zero at d = -w / a.
    const double scale = (d * a / w + 1.0) * f;
    const double gaussian = scale == 0.0 ? 0.0 : std::exp(-(d / scale) * (d / scale));
    y.push_back(c.height * (g * gaussian + (1.0 - g) / (1.0 + 4.0 * d * d / (w * w))));
  }
  return y;
}

TEST(PeakShape, ProfileFollowsTheFormulaAtEveryPoint) {
  // The region runs from 10 to 30, so the mean of 31 lies outside it and the width of 0.02 is less
  // than half a step. The asymmetric cases differ in where the denominator reaches zero, at mean -
  // width / asymmetry: 40 percent gives 15 - 3.25 = 11.75, inside the region, while 15 percent
  // gives 6.33, below its start.
  const ShapeCase cases[] = {
      {"mixed", 15.03, 1.3, 2000.0, 80.0, 0.0},
      {"pure Gaussian", 15.0, 0.7, 2000.0, 100.0, 0.0},
      {"pure Lorentzian", 15.0, 0.7, 2000.0, 0.0, 0.0},
      {"at the low end", 10.02, 1.3, 2000.0, 80.0, 0.0},
      {"past the high end", 31.0, 1.3, 2000.0, 80.0, 0.0},
      {"wider than the region", 18.0, 40.0, 2000.0, 80.0, 0.0},
      {"narrower than a step", 15.01, 0.02, 2000.0, 80.0, 0.0},
      {"negative asymmetry", 15.0, 1.3, 2000.0, 80.0, -40.0},
      {"asymmetric", 15.0, 1.3, 2000.0, 80.0, 40.0},
      {"slightly asymmetric, Gaussian part dying out within the region", 15.0, 1.3, 2000.0, 80.0, 15.0},
      {"slightly asymmetric, Gaussian", 16.0, 1.1, 2000.0, 100.0, 20.0},
      {"fully asymmetric", 15.0, 1.0, 2000.0, 80.0, 100.0},
  };
  const double x0 = 10.0;
  const double step = 0.05;
  const int n = 401;
  for (const ShapeCase& c : cases) {
    const Peak peak(c.mean, c.width, c.height, c.gaussPercent, c.asymmetryPercent, x0, step, n, c.what);
    const std::vector<double> expected = FormulaProfile(c, x0, step, n);
    // The largest absolute deviation over the region is held to 1e-12 of the height, here 2e-9
    // counts.
    double worst = 0.0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(peak.Profile()[i] - expected[i]));
    EXPECT_LT(worst, 1e-12 * c.height) << c.what;
  }
}

TEST(PeakShape, LorentzianHoldsToTheLastPlacesFarIntoItsTails) {
  // Relative, so that the tails far below the height are held as closely as the top.
  for (const int n : {400, 401, 7, 1}) {
    const double x0 = 10.0;
    const double step = 0.05;
    const Peak peak(17.3, 0.9, 2000.0, 0.0, 0.0, x0, step, n, "L");
    for (int i = 0; i < n; ++i) {
      // The energy is first worked out in double, as on the grid, and then widened. The reference
      // thus gains precision in the later steps without moving to a slightly different energy.
      const long double d = static_cast<long double>(x0 + i * step) - 17.3L;
      const long double expected = 2000.0L / (1.0L + 4.0L * d * d / (0.9L * 0.9L));
      // At the last of 401 points d = 12.7, and about 2.5 of 2000 counts are left. An error bound
      // taken from the height would hardly test such a point, so the ratio is compared instead.
      EXPECT_NEAR(peak.Profile()[i] / static_cast<double>(expected), 1.0, 1e-14) << n << " points, at " << i;
    }
  }
}

TEST(PeakShape, MeanFarBeyondTheRegionDrawsNothing) {
  // For 1e80 the squared distance is finite and leaves about 1e-158 counts; for 1e200 it overflows
  // to infinity. The comparisons also fail for NaN, so the overflow has to end in a plain zero.
  for (const double mean : {1e80, 1e200, std::numeric_limits<double>::infinity()}) {
    const Peak peak(mean, 1.0, 1000.0, 50.0, 0.0, 0.0, 0.1, 41, "Far");
    for (double y : peak.Profile()) {
      EXPECT_GE(y, 0.0) << mean;
      EXPECT_LT(y, 1e-100) << mean;
    }
  }
}

TEST(PeakShape, MeanThatIsNoNumberGivesNoNumbers) {
  const Peak peak(std::nan(""), 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 11, "NaN");
  // A mean that is NaN has to show in the profile and not pass for an empty peak.
  for (double y : peak.Profile()) EXPECT_TRUE(std::isnan(y));
}

TEST(PeakShape, ProfileFollowsParameterChanges) {
  Peak peak(10.0, 1.0, 1000.0, 100.0, 0.0, 5.0, 0.05, 201, "G");
  const double before = peak.Area();
  peak.SetHeight(500.0);
  EXPECT_NEAR(peak.Area(), before / 2.0, 1e-9);
  // The value is assigned after ValueRef has returned, so the peak gets no call that announces the
  // change. The area must still follow, from 500 down to 250 in height.
  peak.Param(ptHeight)->ValueRef() = 250.0;
  EXPECT_NEAR(peak.Area(), before / 4.0, 1e-9);
}

// ---- Parameters

TEST(PkParamLimits, ValuesAreKeptInTheirRanges) {
  Peak peak(10.0, 1.0, 100.0, 50.0, 0.0, 0.0, 0.1, 201, "P");
  // Width is a divisor in the line shape, so zero and negative widths are raised to a small
  // positive limit, 2 to the power -23.
  peak.SetWidth(0.0);
  EXPECT_DOUBLE_EQ(peak.Value(ptWidth), 1.1920928955078125e-7);
  peak.SetWidth(-3.0);
  EXPECT_DOUBLE_EQ(peak.Value(ptWidth), 1.1920928955078125e-7);
  // The setters take percent and the stored value is a fraction: 150 is held at 1.0 and -10 at
  // 0.0. Asymmetry may go below zero, down to -1.0.
  peak.SetGaussPercent(150.0);
  EXPECT_DOUBLE_EQ(peak.Value(ptGauss), 1.0);
  peak.SetGaussPercent(-10.0);
  EXPECT_DOUBLE_EQ(peak.Value(ptGauss), 0.0);
  peak.SetAsymmetryPercent(-150.0);
  EXPECT_DOUBLE_EQ(peak.Value(ptAsymm), -1.0);
}

TEST(PkParamLimits, NegativeAsymmetryIsKeptButShapesLikeNone) {
  const std::int32_t n = 101;
  Peak skewed(5.0, 1.0, 100.0, 100.0, -50.0, 0.0, 0.1, n, "S");
  Peak plain(5.0, 1.0, 100.0, 100.0, 0.0, 0.0, 0.1, n, "P");
  // The stored value keeps its sign, and only the drawing treats it as zero. The profiles are
  // compared exactly, so both peaks must come out of the same arithmetic.
  EXPECT_DOUBLE_EQ(skewed.Value(ptAsymm), -0.5);
  EXPECT_EQ(skewed.Profile(), plain.Profile());
}

TEST(PkParamLimits, ValueWrittenThroughTheReferenceIsClampedWhenRead) {
  Peak peak(10.0, 1.0, 100.0, 50.0, 0.0, 0.0, 0.1, 201, "P");
  // Nothing can check the value at the moment of this assignment. The limit is applied on the next
  // read, and a later reference then shows 1.0 as well, not 1.7.
  peak.Param(ptGauss)->ValueRef() = 1.7;
  EXPECT_DOUBLE_EQ(peak.Value(ptGauss), 1.0);
  EXPECT_DOUBLE_EQ(peak.Param(ptGauss)->ValueRef(), 1.0);
}

TEST(PkParamLinks, RatioSlaveFollowsItsMaster) {
  Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  // The arguments are the own parameter, the master peak, its parameter, the relation and the
  // operand. The tie is recorded at once but has no effect until the constraints are activated;
  // then the height becomes 1000 * 0.5 = 500.
  ASSERT_TRUE(slave.ConstrainParam(ptHeight, &master, ptHeight, Relation::Ratio, 0.5));
  EXPECT_DOUBLE_EQ(slave.Value(ptHeight), 300.0);  // inactive: its own value
  master.SetConstraintsActive(true);
  slave.SetConstraintsActive(true);
  EXPECT_DOUBLE_EQ(slave.Value(ptHeight), 500.0);
  master.SetHeight(800.0);
  EXPECT_DOUBLE_EQ(slave.Value(ptHeight), 400.0);
  // Point 120 is the slave's mean, 12.0. Its profile must be drawn again although the change was
  // made to the master alone.
  EXPECT_DOUBLE_EQ(slave.Profile()[120], 400.0);
  EXPECT_EQ(slave.ParamState(ptHeight), ParamStatus::Slave);
}

TEST(PkParamLinks, ActiveSlaveAndFixedParametersRefuseWrites) {
  Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  slave.ConstrainParam(ptHeight, &master, ptHeight, Relation::Ratio, 0.5);
  slave.FixParam(ptWidth);
  // Ties and fixings block writing only while constraints are active, so the same SetWidth call
  // that throws here succeeds once they are switched off below.
  slave.SetConstraintsActive(true);
  try {
    slave.SetHeight(1.0);
    FAIL() << "slave written";
  } catch (const EConstraintError& e) { EXPECT_STREQ(e.what(), "Attempt to write to Slave or Fixed peak parameter"); }
  EXPECT_THROW(slave.SetWidth(2.0), EConstraintError);
  try {
    // A reference could be written to later without any check, so the refusal has to come when it
    // is asked for, with a message of its own.
    slave.Param(ptWidth)->ValueRef();
    FAIL() << "fixed parameter handed out for writing";
  } catch (const EConstraintError& e) { EXPECT_STREQ(e.what(), "Subscript operator used on read only PkParam"); }
  slave.SetConstraintsActive(false);
  EXPECT_NO_THROW(slave.SetWidth(2.0));
}

TEST(PkParamLinks, DeactivatingOrUnlinkingKeepsTheDerivedValue) {
  Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  slave.ConstrainParam(ptMean, &master, ptMean, Relation::Difference, 1.5);
  slave.SetConstraintsActive(true);
  slave.SetConstraintsActive(false);
  // The derived value 10 + 1.5 = 11.5 replaces the slave's original 12 when the constraints go
  // off, so the model does not jump.
  EXPECT_DOUBLE_EQ(slave.Value(ptMean), 11.5);
  slave.SetConstraintsActive(true);
  master.SetMean(9.0);
  // Freeing the parameter keeps the last derived value, 9 + 1.5 = 10.5, and takes the entry out of
  // the master's list of slaves as well, so both ends of the tie are gone.
  EXPECT_TRUE(slave.FreeParam(ptMean));
  EXPECT_DOUBLE_EQ(slave.Value(ptMean), 10.5);
  EXPECT_EQ(slave.ParamState(ptMean), ParamStatus::Free);
  EXPECT_TRUE(master.Param(ptMean)->Slaves().empty());
}

TEST(PkParamLinks, DestroyedMasterReleasesItsSlaves) {
  // The slave is declared outside the inner block so that it outlives its master. When the master
  // goes, the slave must become free and keep its last derived value, 1000 * 0.25 = 250.
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  {
    Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
    slave.ConstrainParam(ptHeight, &master, ptHeight, Relation::Ratio, 0.25);
    slave.SetConstraintsActive(true);
  }
  EXPECT_EQ(slave.ParamState(ptHeight), ParamStatus::Free);
  EXPECT_DOUBLE_EQ(slave.Value(ptHeight), 250.0);
}

TEST(PkParamLinks, ConstraintDescriptions) {
  Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  slave.ConstrainParam(ptMean, &master, ptMean, Relation::Difference, 1.5);
  slave.ConstrainParam(ptHeight, &master, ptHeight, Relation::Ratio, 0.5);
  slave.FixParam(ptGauss);
  // The text names the master peak, the master's parameter and the operand, with + for a
  // difference and * for a ratio. It does not depend on activation, which is not switched on here.
  EXPECT_EQ(slave.Param(ptMean)->DescribeConstraint(), "=Pk01!Mean+1.5");
  EXPECT_EQ(slave.Param(ptHeight)->DescribeConstraint(), "=Pk01!Height*0.5");
  EXPECT_EQ(slave.Param(ptGauss)->DescribeConstraint(), "Fixed");
  EXPECT_EQ(slave.Param(ptWidth)->DescribeConstraint(), "Free");
}

TEST(PkParamLinks, OnlyFreeParametersCanBeTied) {
  Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  // A missing master or an invalid parameter type is reported by a false result, not by an
  // exception.
  EXPECT_FALSE(slave.ConstrainParam(ptMean, nullptr, ptMean, Relation::Difference, 1.0));
  EXPECT_FALSE(slave.ConstrainParam(ptMean, &master, ptInvalid, Relation::Difference, 1.0));
  slave.FixParam(ptWidth);
  EXPECT_FALSE(slave.ConstrainParam(ptWidth, &master, ptWidth, Relation::Ratio, 1.0));
  ASSERT_TRUE(slave.ConstrainParam(ptMean, &master, ptMean, Relation::Difference, 1.0));
  // The exclusion works both ways: a fixed parameter cannot be tied, and a tied one cannot be
  // fixed and stays a slave.
  EXPECT_FALSE(slave.FixParam(ptMean));
  EXPECT_EQ(slave.ParamState(ptMean), ParamStatus::Slave);
  EXPECT_EQ(slave.ParamState(ptInvalid), ParamStatus::Free);
}

TEST(PkParamLinks, CircularTiesAreRefused) {
  Peak a(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak b(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  Peak c(14.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk03");
  ASSERT_TRUE(b.ConstrainParam(ptMean, &a, ptMean, Relation::Difference, 2.0));
  ASSERT_TRUE(c.ConstrainParam(ptMean, &b, ptMean, Relation::Difference, 2.0));
  // The result is true because c follows b and b follows a, so the check has to walk along the
  // chain and not just look at direct ties.
  EXPECT_TRUE(a.DependsOn(ptMean, c, ptMean));
  // An offset of -4 would even agree with the present values, 14 - 4 = 10. The tie is refused
  // because of the circle, whatever the numbers are.
  EXPECT_FALSE(a.ConstrainParam(ptMean, &c, ptMean, Relation::Difference, -4.0));
  EXPECT_FALSE(a.ConstrainParam(ptMean, &a, ptMean, Relation::Difference, 0.0));
  a.SetConstraintsActive(true);
  b.SetConstraintsActive(true);
  c.SetConstraintsActive(true);
  EXPECT_DOUBLE_EQ(c.Value(ptMean), 14.0);
}

TEST(PkParamLinks, LinkWithoutRelationKeepsItsOwnValue) {
  Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  // With no relation the operand 3.0 is not used and the width stays at 1.0, yet the parameter
  // still counts as a slave.
  slave.ConstrainParam(ptWidth, &master, ptWidth, Relation::None, 3.0);
  slave.SetConstraintsActive(true);
  master.SetConstraintsActive(true);
  master.SetWidth(2.0);
  EXPECT_DOUBLE_EQ(slave.Value(ptWidth), 1.0);
  EXPECT_EQ(slave.ParamState(ptWidth), ParamStatus::Slave);
}

TEST(PeakDeletion, AsksOnlyWhenOtherPeaksDependOnIt) {
  Peak master(10.0, 1.0, 1000.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk01");
  Peak slave(12.0, 1.0, 300.0, 80.0, 0.0, 0.0, 0.1, 201, "Pk02");
  int asked = 0;
  // Counts how often it is asked, to tell a refusal from the case where no question is needed.
  // Without dependent peaks ConfirmDelete returns true and leaves the callback alone.
  const auto refuse = [&asked](const Peak&) {
    ++asked;
    return false;
  };
  EXPECT_TRUE(master.ConfirmDelete(refuse));
  EXPECT_EQ(asked, 0);
  slave.ConstrainParam(ptWidth, &master, ptWidth, Relation::Ratio, 1.0);
  EXPECT_FALSE(master.ConfirmDelete(refuse));
  EXPECT_EQ(asked, 1);
  // The callback receives the peak that is to be deleted, not the one that depends on it.
  EXPECT_TRUE(master.ConfirmDelete([](const Peak& peak) { return peak.Name() == "Pk01"; }));
  EXPECT_TRUE(slave.ConfirmDelete(refuse));
}

TEST(PkReferenceTest, IndexOutsideTheVectorIsRefused) {
  Peak peak(10.0, 1.0, 100.0, 80.0, 0.0, 0.0, 0.1, 201, "P");
  // The constructor's 1 does not limit the number of parameters, since two are added. Indices
  // start at 0, so params[1] is the width, and writing to it changes the peak itself.
  PkReference params(1);
  params.Add(*peak.Param(ptMean));
  params.Add(*peak.Param(ptWidth));
  params[1] = 1.5;
  EXPECT_DOUBLE_EQ(peak.Value(ptWidth), 1.5);
  try {
    params[2];
    FAIL() << "index 2 of 2 accepted";
  } catch (const EConstraintError& e) { EXPECT_STREQ(e.what(), "PkReference index out of range"); }
}

// ---- Peak list

TEST(PeakListTest, PeaksGetTheSmallestFreeIdAndIndicesFollowRemoval) {
  auto list = MakeList(std::vector<std::int32_t>(50, 10), 100.0, 0.1);
  list->AddPeak(MakePeak(*list, 101.0, 1.0, 10.0));
  Peak* second = list->PeakAt(list->AddPeak(MakePeak(*list, 102.0, 1.0, 10.0)));
  Peak* third = list->PeakAt(list->AddPeak(MakePeak(*list, 103.0, 1.0, 10.0)));
  EXPECT_EQ(third->ID(), 3);
  // RemovePeak hands ownership back to the caller, so the pointer in second stays valid as long as
  // removed lives.
  const auto removed = list->RemovePeak(second);
  ASSERT_EQ(removed.get(), second);
  EXPECT_EQ(third->Index(), 1);
  const Peak* added = list->PeakAt(list->AddPeak(MakePeak(*list, 104.0, 1.0, 10.0)));
  // The new peak takes over the freed ID 2 but goes to the end of the list, at index 2, behind the
  // peak with ID 3. IDs and indices therefore need not run in the same order.
  EXPECT_EQ(added->ID(), 2);
  EXPECT_EQ(added->Index(), 2);
  EXPECT_EQ(list->PeakCount(), 3u);
}

TEST(PeakListTest, PeakOfAnotherGridIsRefused) {
  auto list = MakeList(std::vector<std::int32_t>(50, 10), 100.0, 0.1);
  EXPECT_THROW(list->AddPeak(std::make_unique<Peak>(101.0, 1.0, 1.0, 0.0, 0.0, 100.0, 0.1, 40, "")), SpectrelError);
  EXPECT_THROW(MakeList({}, 100.0, 0.1), SpectrelError);
}

TEST(PeakListTest, IsValidParamBoundaries) {
  auto list = MakeList(std::vector<std::int32_t>(11, 10), 100.0, 0.5);  // 100 .. 105 eV
  struct Case {
    int type;
    double value;
    bool valid;
  };
  // The ends of the region are valid means, but the lower limit of the width is not itself valid:
  // 0.05 fails and 0.0501 passes. A Gaussian share of -100 passes here, although a peak would hold
  // it at 0. Type 6 is accepted whatever its value, while ptInvalid is refused.
  const Case cases[] = {
      {ptInvalid, 1.0, false}, {ptMean, 100.0, true},   {ptMean, 105.0, true},  {ptMean, 99.99, false},
      {ptMean, 105.01, false}, {ptHeight, -5.0, true},  {ptWidth, 0.05, false}, {ptWidth, 0.0501, true},
      {ptGauss, -100.0, true}, {ptGauss, 100.5, false}, {ptAsymm, 100.0, true}, {ptAsymm, -100.5, false},
      {6, 12345.0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list->IsValidParam(c.type, c.value), c.valid) << "type " << c.type << " value " << c.value;
}

TEST(PeakListTest, ChiSquareOfCountsEqualToTheirGivenBackgroundIsZero) {
  const std::vector<std::int32_t> counts{5, 9, 14, 30, 12, 8};
  auto list = MakeList(counts, 10.0, 1.0);
  // The counts are not symmetric, so a reversal left out on the way in or out would show in the
  // comparisons below.
  const std::vector<std::int32_t> datasetOrder(counts.rbegin(), counts.rend());
  list->SetBackground(datasetOrder);
  EXPECT_DOUBLE_EQ(list->ChiSquare(), 0.0);
  EXPECT_EQ(list->Background(), counts);
  EXPECT_EQ(list->BackgroundReversed(), datasetOrder);
  EXPECT_THROW(list->SetBackground(std::vector<std::int32_t>{1, 2}), SpectrelError);
}

TEST(PeakListTest, EnvelopeIsBackgroundPlusPeaks) {
  const std::vector<std::int32_t> counts(41, 100);
  auto list = MakeList(counts, 10.0, 0.1);
  list->AddPeak(MakePeak(*list, 12.0, 0.8, 500.0));
  list->AddPeak(MakePeak(*list, 13.0, 0.5, 200.4));
  const auto envelope = list->Envelope();
  const auto& p1 = list->PeakAt(0)->Profile();
  const auto& p2 = list->PeakAt(1)->Profile();
  // Adding 0.5 before the cast rounds these positive sums to the nearest count: 300.4 gives 300
  // and 300.6 gives 301.
  for (std::size_t i = 0; i < envelope.size(); ++i)
    EXPECT_EQ(envelope[i], static_cast<std::int32_t>(list->BackgroundValues()[i] + p1[i] + p2[i] + 0.5));
  EXPECT_EQ(list->EnvelopeReversed(), std::vector<std::int32_t>(envelope.rbegin(), envelope.rend()));
}

TEST(PeakListTest, ResidualsHoldEveryPeakWhetherItsProfileIsKeptOrDrawnAgain) {
  const std::vector<std::int32_t> counts(203, 100);
  auto list = MakeList(counts, 10.0, 0.1);
  list->AddPeak(MakePeak(*list, 12.0, 0.8, 500.0, 80.0));
  list->AddPeak(MakePeak(*list, 17.5, 1.5, 300.0, 60.0, 30.0, "Pk02"));
  list->AddPeak(MakePeak(*list, 25.0, 0.6, 200.0, 0.0, 0.0, "Pk03"));
  std::vector<double> residuals(counts.size());
  const auto expectSum = [&](const char* when) {
    // Residuals has to run before the Profile calls below, because reading a profile brings it up
    // to date and would hide a stale one.
    list->Residuals(residuals);
    for (std::size_t i = 0; i < residuals.size(); ++i) {
      double envelope = list->BackgroundValues()[i];
      for (std::size_t p = 0; p < list->PeakCount(); ++p) envelope += list->PeakAt(p)->Profile()[i];
      // The comparison is exact, and floating-point sums depend on their order: background first,
      // then the peaks in list order, then minus the counts. The sign is model minus data.
      ASSERT_EQ(residuals[i], envelope - 100.0) << when << ", at " << i;
    }
  };
  expectSum("all kept");
  // The first and third peaks change while the second does not, so redrawn and kept profiles meet
  // in one sum.
  list->PeakAt(0)->SetMean(13.3);
  list->PeakAt(2)->SetHeight(250.0);
  expectSum("two drawn again");
}

TEST(PeakListTest, ShirleyBackgroundFollowsTheAreaOfThePeak) {
  // A Gaussian on a Shirley step from 200 counts (low energy) to 600 counts (high energy).
  const std::int32_t n = 201;
  Peak shape(285.0, 1.0, 3000.0, 100.0, 0.0, 280.0, 0.05, n, "");
  const auto& profile = shape.Profile();
  std::vector<double> truth(n);
  std::vector<std::int32_t> counts(n);
  double cumulative = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    cumulative += profile[i];
    // Half of the point's own counts is taken off, so the step is measured to the middle of the
    // point. At the mean, point 100, exactly half the area lies below, which gives 200 + 400 / 2 =
    // 400.
    truth[i] = 200.0 + 400.0 * (cumulative - profile[i] / 2.0) / shape.Area();
    counts[i] = static_cast<std::int32_t>(std::lround(truth[i] + profile[i]));
  }
  auto list = MakeList(counts, 280.0, 0.05);
  const auto& bg = list->BackgroundValues();
  EXPECT_DOUBLE_EQ(bg.back(), counts.back());
  for (std::int32_t i = 0; i < n; ++i) EXPECT_NEAR(bg[i], truth[i], 2.0) << "point " << i;
  EXPECT_NEAR(bg[100], 400.0, 2.0);
  // The area stays the net counts above the background plus half the step of the ends.
  double net = 0.0;
  for (std::int32_t i = 0; i < n; ++i) net += counts[i] - bg[i];
  // The ends differ by about 400 counts, so the correction adds about 200 to the net counts.
  EXPECT_NEAR(list->BackgroundArea(), net + (counts.back() - counts.front()) / 2.0, 1e-6);
  EXPECT_NEAR(list->BackgroundArea(), shape.Area(), 0.01 * shape.Area());
  EXPECT_DOUBLE_EQ(list->AreaAboveBackground(), list->BackgroundArea());
}

TEST(PeakListTest, AreaAboveAGivenBackgroundIsItsNetCount) {
  const std::vector<std::int32_t> counts{10, 20, 50, 20, 30};
  auto list = MakeList(counts, 10.0, 1.0);
  list->SetBackground(std::vector<std::int32_t>{30, 25, 20, 15, 10});  // dataset order
  // In ascending order the background is 10, 15, 20, 25, 30. The fourth point lies 5 below it and
  // counts as negative, so the sum is 30; cutting it at zero would give 35.
  EXPECT_DOUBLE_EQ(list->AreaAboveBackground(), 0.0 + 5.0 + 30.0 + (-5.0) + 0.0);
  EXPECT_NE(list->BackgroundArea(), list->AreaAboveBackground());
}

TEST(PeakListTest, HolderMarkBelongsToOneHolder) {
  auto list = MakeList(std::vector<std::int32_t>(5, 1), 0.0, 1.0);
  // The two integers serve only as distinct addresses that stand for holders. A second holder can
  // neither take the mark nor clear it while the first has it.
  int first = 0;
  int second = 0;
  EXPECT_TRUE(list->SetHolder(&first));
  EXPECT_FALSE(list->SetHolder(&second));
  EXPECT_FALSE(list->ClearHolder(&second));
  EXPECT_TRUE(list->ClearHolder(&first));
  EXPECT_FALSE(list->IsHeld());
}

// ---- Random generator and minimiser

TEST(UniformRandomTest, SequenceAfterResetIsTheSameInEveryProcess) {
  ResetFitRandom();
  const double expected[] = {0.298227348, 0.715119168, 0.033021107, 0.874393600, 0.534194424};
  for (double value : expected) EXPECT_NEAR(FitRandom(), value, 1e-15);
  ResetFitRandom();
  EXPECT_NEAR(FitRandom(), expected[0], 1e-15);
}

TEST(UniformRandomTest, NegativeSeedRestartsTheTable) {
  long seed = -7;
  const double first = UniformRandom(seed);
  // A negative seed restarts the generator and is set to 1. Later calls with that same 1 give new
  // numbers, so the position in the sequence is kept outside the seed variable.
  EXPECT_EQ(seed, 1);
  const double second = UniformRandom(seed);
  seed = -7;
  EXPECT_EQ(UniformRandom(seed), first);
  EXPECT_EQ(UniformRandom(seed), second);
  for (int i = 0; i < 1000; ++i) {
    const double u = UniformRandom(seed);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  // Puts the shared sequence back to its start for the tests that run after this one.
  ResetFitRandom();
}

TEST(MinimiserAllocation, FailureIsReportedToTheCaller) {
  // 2^62 elements need more bytes than a 64-bit size can express, so the allocation fails on any
  // machine; the shift itself needs a 64-bit long.
  const long huge = 1L << 62;
  try {
    NumVector v(1, huge);
    FAIL() << "vector allocated";
  } catch (const SpectrelError& e) { EXPECT_STREQ(e.what(), "allocation failure in vector()"); }
  try {
    // A huge number of rows fails in the first stage of the allocation and a huge number of
    // columns in the second, as the number in the message tells. The bounds are inclusive, so a
    // vector from 5 to 2 is refused too.
    NumMatrix m(1, huge, 1, 2);
    FAIL() << "matrix allocated";
  } catch (const SpectrelError& e) { EXPECT_STREQ(e.what(), "allocation failure 1 in matrix()"); }
  try {
    NumMatrix m(1, 2, 1, huge);
    FAIL() << "matrix allocated";
  } catch (const SpectrelError& e) { EXPECT_STREQ(e.what(), "allocation failure 2 in matrix()"); }
  EXPECT_THROW(NumVector(5, 2), SpectrelError);
}

TEST(AnnealedSimplexTest, FindsTheMinimumOfAQuadraticBowlAndKeepsTheBestPoint) {
  ResetFitRandom();
  const Objective bowl = [](const NumVector& v) {
    return (v[1] - 3.0) * (v[1] - 3.0) + 2.0 * (v[2] + 1.0) * (v[2] + 1.0) + 1.0;
  };
  // A simplex in two dimensions needs three vertices, one per row. Their function values must
  // already be in y, and the best point so far in pb and yb, before the minimiser is called.
  NumMatrix p(1, 3, 1, 2);
  NumVector y(1, 3);
  p[1][1] = 0.0, p[1][2] = 0.0;
  p[2][1] = 1.0, p[2][2] = 0.0;
  p[3][1] = 0.0, p[3][2] = 1.0;
  for (long i = 1; i <= 3; ++i) y[i] = bowl(p[i]);
  NumVector pb = p[1];
  double yb = y[1];
  long iter = 5000;
  // At temperature 0 no random upward steps are taken. iter goes in as the budget of evaluations
  // and comes back as what is left, so a result of zero or more means that the search converged in
  // time.
  AnnealedSimplex(p, y, 2, pb, yb, 1e-10, bowl, iter, 0.0);
  EXPECT_GE(iter, 0);
  EXPECT_NEAR(p[1][1], 3.0, 1e-3);
  EXPECT_NEAR(p[1][2], -1.0, 1e-3);
  EXPECT_LE(yb, y[1]);
  EXPECT_DOUBLE_EQ(bowl(pb), yb);
  // The best vertex is returned in the first row. pb holds the best point met on the way, which
  // may be better than that vertex but not worse.
  for (long i = 2; i <= 3; ++i) EXPECT_LE(y[1], y[i]);
}

TEST(AnnealedSimplexTest, RunOutOfEvaluationsEndsWithNegativeIter) {
  ResetFitRandom();
  const Objective bowl = [](const NumVector& v) { return v[1] * v[1] + 1.0; };
  NumMatrix p(1, 2, 1, 1);
  NumVector y(1, 2);
  p[1][1] = 100.0;
  p[2][1] = 101.0;
  y[1] = bowl(p[1]);
  y[2] = bowl(p[2]);
  NumVector pb = p[1];
  double yb = y[1];
  // Four evaluations are far too few to come down from 100 to the minimum at 0, so the search has
  // to stop on its budget.
  long iter = 4;
  AnnealedSimplex(p, y, 1, pb, yb, 1e-12, bowl, iter, 0.0);
  EXPECT_LT(iter, 0);
  EXPECT_LT(yb, bowl(p[2]) + 1e-12);
}

// ---- Fit manager

class FitManagerTest : public ::testing::Test {
 protected:
  // Two overlapping Gaussian-Lorentzian peaks on a flat 50-count level, 10 eV in 0.1 eV steps.
  void SetUp() override {
    // The generator is reset here so that each test anneals with the same random numbers. The
    // peaks start beside the true values, for example 283.7 for 284.0, to leave the fit something
    // to do.
    ResetFitRandom();
    counts_ = Synthesize(101, 280.0, 0.1, 50.0, {{284.0, 1.2, 1000.0, 80.0, 0.0}, {285.5, 1.2, 600.0, 80.0, 0.0}});
    list_ = MakeList(counts_, 280.0, 0.1);
    list_->AddPeak(MakePeak(*list_, 283.7, 1.0, 900.0, 80.0, 0.0, "Pk01"));
    list_->AddPeak(MakePeak(*list_, 285.8, 1.4, 500.0, 80.0, 0.0, "Pk02"));
    for (std::size_t i = 0; i < 2; ++i) {
      // The Gaussian share is fixed at its true 80 percent and the asymmetry at 0, which leaves
      // mean, height and width of each peak free: six parameters in all.
      list_->PeakAt(i)->FixParam(ptGauss);
      list_->PeakAt(i)->FixParam(ptAsymm);
    }
  }

  // The reference is good only until SetUp builds a new list, which destroys the old peaks.
  Peak& peak(std::size_t i) { return *list_->PeakAt(i); }

  std::vector<std::int32_t> counts_;
  std::unique_ptr<TPeakList> list_;
};

TEST_F(FitManagerTest, AttachRefusesMissingHeldOrFixedLists) {
  FitManager manager;
  EXPECT_FALSE(manager.Attach(nullptr));
  int other = 0;
  list_->SetHolder(&other);
  EXPECT_FALSE(manager.Attach(list_.get()));
  list_->ClearHolder(&other);

  ASSERT_TRUE(manager.Attach(list_.get()));
  EXPECT_EQ(manager.Dimension(), 6);
  EXPECT_TRUE(list_->IsHeld());
  FitManager second;
  EXPECT_FALSE(second.Attach(list_.get()));
  manager.Detach();
  EXPECT_FALSE(list_->IsHeld());

  for (std::size_t i = 0; i < 2; ++i)
    for (int type : {ptMean, ptHeight, ptWidth}) peak(i).FixParam(type);
  // With nothing left to fit the manager refuses the list, and it must not leave its holder mark
  // behind.
  EXPECT_FALSE(manager.Attach(list_.get()));
  EXPECT_FALSE(list_->IsHeld());
}

TEST_F(FitManagerTest, UnattachedManagerRefusesToWork) {
  FitManager manager;
  NumVector v(1, 1);
  try {
    manager.Evaluate(v);
    FAIL() << "evaluated without a list";
  } catch (const SpectrelError& e) { EXPECT_STREQ(e.what(), "Fit Manager improperly initialized"); }
  EXPECT_THROW(manager.Fit(), SpectrelError);
}

TEST_F(FitManagerTest, EvaluateLeavesTheModelUnchanged) {
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list_.get()));
  const double before = list_->ChiSquare();
  NumVector v(1, 6);
  manager.GetParams(v);
  EXPECT_DOUBLE_EQ(v[1], 283.7);
  EXPECT_DOUBLE_EQ(v[2], 900.0);
  EXPECT_DOUBLE_EQ(v[3], 1.0);
  EXPECT_DOUBLE_EQ(v[4], 285.8);
  // The vector counts from 1 and holds mean, height and width of the first peak, then those of the
  // second. These are the values the counts were made from, so only their rounding is left as a
  // misfit.
  v[1] = 284.0, v[2] = 1000.0, v[3] = 1.2, v[4] = 285.5, v[5] = 600.0, v[6] = 1.2;
  EXPECT_LT(manager.Evaluate(v), before / 100.0);
  // Evaluate tries out the vector on the list's peaks, so it has to leave them as it found them.
  EXPECT_DOUBLE_EQ(list_->ChiSquare(), before);
  EXPECT_DOUBLE_EQ(peak(0).Value(ptMean), 283.7);
}

TEST_F(FitManagerTest, ObjectivePenalisesMeansOutsideTheRegion) {
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list_.get()));
  NumVector v(1, 6);
  manager.GetParams(v);
  EXPECT_DOUBLE_EQ(manager.Objective(v), manager.Evaluate(v));
  peak(0).SetMean(279.8);  // 0.2 eV below x0
  // The vector must be read again, since Objective works from it and it still holds the old mean.
  // Inside the region the objective equals the plain evaluation; 0.2 below the start it is six
  // times as large.
  manager.GetParams(v);
  EXPECT_NEAR(manager.Objective(v), 6.0 * manager.Evaluate(v), 1e-6 * manager.Evaluate(v));
}

TEST_F(FitManagerTest, FitRecoversTheParameters) {
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list_.get()));
  const FitResult result = manager.Fit();
  EXPECT_EQ(result.status, FitStatus::Completed);
  EXPECT_NEAR(peak(0).Value(ptMean), 284.0, 0.02);
  EXPECT_NEAR(peak(1).Value(ptMean), 285.5, 0.02);
  EXPECT_NEAR(peak(0).Value(ptHeight), 1000.0, 15.0);
  EXPECT_NEAR(peak(1).Value(ptHeight), 600.0, 15.0);
  EXPECT_NEAR(peak(0).Value(ptWidth), 1.2, 0.02);
  EXPECT_NEAR(peak(1).Value(ptWidth), 1.2, 0.02);
  // The reported residual belongs to the model that the fit leaves in the list.
  EXPECT_DOUBLE_EQ(result.residual, list_->NormalisedResidual());
}

TEST_F(FitManagerTest, FixedParametersDoNotMoveAndLinksHold) {
  peak(1).FreeParam(ptGauss);
  peak(0).SetWidth(1.2);
  peak(0).FixParam(ptWidth);
  // The difference 285.5 - 284.0 and the ratio 600 / 1000 are those of the synthetic data, so the
  // tied model can still reach the true values.
  peak(1).ConstrainParam(ptMean, &peak(0), ptMean, Relation::Difference, 1.5);
  peak(1).ConstrainParam(ptHeight, &peak(0), ptHeight, Relation::Ratio, 0.6);
  list_->SetConstraintsActive(true);
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list_.get()));
  // Free are mean and height of the first peak and width and Gaussian share of the second. Tied
  // and fixed parameters do not count.
  EXPECT_EQ(manager.Dimension(), 4);
  manager.Fit();
  EXPECT_DOUBLE_EQ(peak(0).Value(ptWidth), 1.2);
  EXPECT_DOUBLE_EQ(peak(0).Value(ptGauss), 0.8);
  EXPECT_DOUBLE_EQ(peak(0).Value(ptAsymm), 0.0);
  EXPECT_DOUBLE_EQ(peak(1).Value(ptMean), peak(0).Value(ptMean) + 1.5);
  EXPECT_DOUBLE_EQ(peak(1).Value(ptHeight), peak(0).Value(ptHeight) * 0.6);
  EXPECT_EQ(peak(1).ParamState(ptMean), ParamStatus::Slave);
  EXPECT_NEAR(peak(0).Value(ptMean), 284.0, 0.02);
  EXPECT_NEAR(peak(0).Value(ptHeight), 1000.0, 15.0);
  // The slave's stored value is its derived one after the fit.
  list_->SetConstraintsActive(false);
  EXPECT_DOUBLE_EQ(peak(1).Value(ptMean), peak(0).Value(ptMean) + 1.5);
}

TEST_F(FitManagerTest, OneFreeParameterStillRunsEveryBlock) {
  for (std::size_t i = 0; i < 2; ++i)
    for (int type : {ptMean, ptHeight, ptWidth}) peak(i).FixParam(type);
  peak(1).FreeParam(ptHeight);
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list_.get()));
  int progressCalls = 0;
  manager.OnProgress = [&progressCalls](FitManager&, TPeakList&, bool&) { ++progressCalls; };
  manager.Fit();
  EXPECT_GE(progressCalls, 9);
  // The height stays at its start of 900 although the data were made with 1000, because it is
  // fixed.
  EXPECT_DOUBLE_EQ(peak(0).Value(ptHeight), 900.0);
}

// Two points cannot carry three free parameters, so least squares leave them: the simplex's zero-temperature
// cycles still follow the eight blocks.
TEST(FitManagerSchedule, WithoutLeastSquaresTheZeroTemperatureCyclesFollowTheBlocks) {
  ResetFitRandom();
  auto list = MakeList({120, 180}, 280.0, 0.1);
  list->AddPeak(MakePeak(*list, 280.05, 1.0, 100.0, 80.0, 0.0, "Pk"));
  list->PeakAt(0)->FixParam(ptGauss);
  list->PeakAt(0)->FixParam(ptAsymm);
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list.get()));
  ASSERT_EQ(manager.Dimension(), 3);
  int progressCalls = 0;
  manager.OnProgress = [&progressCalls](FitManager&, TPeakList&, bool&) { ++progressCalls; };
  const FitResult result = manager.Fit();
  EXPECT_EQ(result.status, FitStatus::Completed);
  // More than eight calls mean that the eight blocks were followed by further cycles.
  EXPECT_GT(progressCalls, 8);
}

TEST_F(FitManagerTest, StopAfterTheFirstBlockReportsAnAbortedFit) {
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list_.get()));
  int progressCalls = 0;
  manager.OnProgress = [&](FitManager& sender, TPeakList& list, bool& stop) {
    EXPECT_EQ(&sender, &manager);
    EXPECT_EQ(&list, list_.get());
    ++progressCalls;
    // The flag is passed by reference and read after the callback returns, so the fit ends with
    // this one call and still reports the residual of the model it leaves behind.
    stop = true;
  };
  const FitResult result = manager.Fit();
  EXPECT_EQ(result.status, FitStatus::Aborted);
  EXPECT_EQ(progressCalls, 1);
  EXPECT_DOUBLE_EQ(result.residual, list_->NormalisedResidual());
}

TEST(FitManagerBestPoint, FitEndsAtLeastAsGoodAsEveryVertexItShowed) {
  // One peak fitted to two: annealing visits a better point than the simplex settles in at the end.
  ResetFitRandom();
  const auto counts =
      Synthesize(101, 280.0, 0.1, 50.0, {{282.9, 0.8, 1000.0, 100.0, 0.0}, {286.0, 0.8, 400.0, 100.0, 0.0}});
  auto list = MakeList(counts, 280.0, 0.1);
  list->AddPeak(MakePeak(*list, 284.85, 0.8, 500.0));
  list->PeakAt(0)->FixParam(ptGauss);
  list->PeakAt(0)->FixParam(ptAsymm);
  FitManager manager;
  ASSERT_TRUE(manager.Attach(list.get()));
  double bestShown = list->ChiSquare();
  manager.OnProgress = [&bestShown](FitManager&, TPeakList& shown, bool&) {
    // The list shows the model of the moment during the callback, so its chi-square can be taken
    // here. The fit must go back to the best point it met and not just keep the last one.
    bestShown = std::min(bestShown, shown.ChiSquare());
  };
  manager.Fit();
  EXPECT_LE(list->ChiSquare(), bestShown);
}

TEST_F(FitManagerTest, FitsFromTheSameStartAfterAResetAreIdentical) {
  const auto fitOnce = [this] {
    // A fresh SetUp restores both the random sequence and the starting values. The manager is
    // local to the lambda, so it is gone before the next run replaces the list it was attached to.
    SetUp();
    FitManager manager;
    manager.Attach(list_.get());
    manager.Fit();
    std::vector<double> values;
    for (std::size_t i = 0; i < 2; ++i)
      for (int type : {ptMean, ptHeight, ptWidth}) values.push_back(peak(i).Value(static_cast<ParamType>(type)));
    return values;
  };
  // The values are compared exactly, so a single random number drawn out of turn could make the
  // two runs differ.
  EXPECT_EQ(fitOnce(), fitOnce());
}
