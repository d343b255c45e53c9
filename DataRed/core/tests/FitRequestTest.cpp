/*
 * Tests the way from a measured spectrum to a fit report: cutting the region, turning searched
 * peaks into a request, loading peaks with their constraints, and running the fit. Synthetic makes
 * noisy counts from known peaks, so that the fitted values can be held against the truth. Two
 * orders of points meet throughout: region counts run from low to high energy, while datasets,
 * given backgrounds, envelopes and profiles run from high to low. Tests that compare fitted
 * numbers mostly rewind the shared random sequence before they fit.
 */
#include "spectrelcore/FitRequest.h"

#include <gtest/gtest.h>

#include "trace/Trace.h"
#include "spectrelcore/AnnealedSimplex.h"

#include <cmath>
#include <random>
#include <vector>

using PKFIT::ptAsymm;
using PKFIT::ptGauss;
using PKFIT::ptHeight;
using PKFIT::ptMean;
using PKFIT::ptWidth;
using PKFIT::Relation;

namespace {

struct TruePeak {
  double mean;
  double height;
  double width;
  double gauss;
};

// A measured region: Gaussian-Lorentzian peaks on a Shirley step from low to high, Poisson noise.
struct Synthetic {
  double x0;
  double step;
  std::int32_t n;
  std::vector<TruePeak> peaks;
  std::vector<double> areas;         // area of each true peak
  std::vector<std::int32_t> counts;  // ascending energy
  // Each value is inserted at the front while the energy rises, so this ends up with the highest
  // energy first, the reverse of counts.
  std::vector<std::int32_t> trueBackground;

  Synthetic(double x0In, double stepIn, std::int32_t nIn, std::vector<TruePeak> truth, double low, double high,
            unsigned seed)
      : x0(x0In), step(stepIn), n(nIn), peaks(std::move(truth)) {
    // The noise-free sum of the peak profiles. It has to be complete before the background is
    // made, because the step at each point depends on the share of the total signal below it.
    std::vector<double> signal(static_cast<std::size_t>(n), 0.0);
    for (const TruePeak& p : peaks) {
      PKFIT::Peak shape(p.mean, p.width, p.height, p.gauss * 100.0, 0.0, x0, step, n, "");
      for (std::size_t i = 0; i < signal.size(); ++i) signal[i] += shape.Profile()[i];
      areas.push_back(shape.Area());
    }
    double total = 0.0;
    for (double s : signal) total += s;
    std::mt19937 random(seed);
    double cumulative = 0.0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
      cumulative += signal[i];
      // The step rises with the signal passed so far, counting half of the point's own. Signals 1,
      // 2, 1 give the shares 0.125, 0.5 and 0.875, so from 500 to 1200 the background is 587.5,
      // 850 and 1112.5. The division needs at least one peak with signal.
      const double background = low + (high - low) * (cumulative - signal[i] / 2.0) / total;
      trueBackground.insert(trueBackground.begin(), static_cast<std::int32_t>(std::lround(background)));
      // One generator serves every point, so a seed fixes the whole spectrum for a given standard
      // library. The standard leaves the algorithm of poisson_distribution open, so another
      // library may draw other counts from the same seed, and the tolerances below have to bear
      // that.
      counts.push_back(std::poisson_distribution<std::int32_t>(background + signal[i])(random));
    }
  }

  // The background stays empty, which leaves the fit to work out its own; a test that wants a
  // given one fills it in afterwards.
  FitRequest Request() const {
    FitRequest request;
    request.region.counts = counts;
    request.region.x0 = x0;
    request.region.step = step;
    return request;
  }

  // Starting values off the truth by a fixed pattern; G/L and asymmetry held.
  FitRequest StartingRequest() const {
    FitRequest request = Request();
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      // Even peaks start too high in energy and odd ones too low, so neighbours begin closer
      // together than they are: 285.0 and 286.4 start at 285.15 and 286.25, 1.1 eV apart instead
      // of 1.4.
      const double sign = i % 2 == 0 ? 1.0 : -1.0;
      FitPeakInput input;
      input.name = "Pk0" + std::to_string(i + 1);
      input.mean = peaks[i].mean + 0.15 * sign;
      input.height = peaks[i].height * 0.8;
      input.width = peaks[i].width * 1.15;
      input.gauss = peaks[i].gauss;
      // Holding two of the five parameters leaves mean, height and width free, three a peak. The
      // counts of free parameters given to ReducedChiSquare, 6 for two peaks and 15 for five, rest
      // on this.
      input.links = {Fixed(ptGauss), Fixed(ptAsymm)};
      request.peaks.push_back(input);
    }
    return request;
  }

  static FitParamLink Fixed(PKFIT::ParamType type) {
    FitParamLink link;
    link.param = type;
    link.fixed = true;
    return link;
  }

  // The background the counts were made on, in dataset order.
  std::vector<std::int32_t> TrueBackground() const { return trueBackground; }

  // Chi-square weighted by the counts, per degree of freedom.
  double ReducedChiSquare(const FitReport& report, int freeParameters) const {
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
      // The envelope comes in dataset order and the counts in ascending energy, so the index is
      // mirrored: with 161 points, count 0 belongs to envelope entry 160.
      const double model = report.envelope[static_cast<std::size_t>(n - 1 - i)];
      // The model value stands for the Poisson variance of the count; the floor of 1 keeps a model
      // near zero from dividing by almost nothing.
      sum += std::pow(counts[static_cast<std::size_t>(i)] - model, 2) / std::max(model, 1.0);
    }
    // Needs more points than free parameters. A right model with pure counting noise gives a value
    // near 1.
    return sum / (n - freeParameters);
  }
};

// Ties param to a parameter of the master peak, given by its index in the list of inputs. With
// Difference the constant is added to the master's value, with Ratio it multiplies it. The name is
// what messages and descriptions show.
FitParamLink Link(PKFIT::ParamType param, std::size_t master, PKFIT::ParamType masterParam, Relation relation,
                  double constant, std::string masterName = "") {
  FitParamLink link;
  link.param = param;
  link.masterPeak = master;
  link.masterName = std::move(masterName);
  link.masterParam = masterParam;
  link.relation = relation;
  link.constant = constant;
  return link;
}

// Returns a peak without links, so its parameters start out free until a test adds some.
FitPeakInput PeakInput(const char* name, double mean, double height, double width, double gauss = 0.8) {
  FitPeakInput input;
  input.name = name;
  input.mean = mean;
  input.height = height;
  input.width = width;
  input.gauss = gauss;
  return input;
}

struct Tolerance {
  double mean;   // eV
  double width;  // fraction of the true width
  double area;   // fraction of the true area
};

// Compares the peaks by position, so the report must hold them in the order of the truth. Width
// and area tolerances scale with the true value: 0.08 allows 8 % of each peak's own area. A failed
// ASSERT leaves this helper, not the test that called it.
void ExpectRecovered(const Synthetic& data, const FitReport& report, Tolerance tolerance) {
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  ASSERT_EQ(report.peaks.size(), data.peaks.size());
  for (std::size_t i = 0; i < data.peaks.size(); ++i) {
    const FitPeakResult& fitted = report.peaks[i];
    const TruePeak& truth = data.peaks[i];
    EXPECT_NEAR(fitted.mean, truth.mean, tolerance.mean) << "peak " << i;
    EXPECT_NEAR(fitted.width, truth.width, tolerance.width * truth.width) << "peak " << i;
    EXPECT_NEAR(fitted.area, data.areas[i], tolerance.area * data.areas[i]) << "peak " << i;
  }
}

}  // namespace

// ---- Regions

TEST(CutFitRegionTest, CountsAreTakenFromTheLowEnergyEndUpwards) {
  const std::vector<std::int32_t> counts{10, 11, 12, 13, 14, 15, 16, 17, 18, 19};  // index 0 is 104.5 eV
  // The three indices are low, middle and high energy, counted in dataset order, where a larger
  // index means a lower energy. Index 7 lies two steps above the last point, so x0 is 100.0 + 2 *
  // 0.5 = 101.0 and lowIndex is 9 - 7 = 2; midIndex is 9 - 5 = 4.
  const FitRegion region = CutFitRegion(counts, 100.0, 0.5, 7, 5, 2);
  EXPECT_EQ(region.counts, (std::vector<std::int32_t>{17, 16, 15, 14, 13, 12}));
  EXPECT_DOUBLE_EQ(region.x0, 101.0);
  EXPECT_DOUBLE_EQ(region.step, 0.5);
  EXPECT_EQ(region.lowIndex, 2);
  EXPECT_EQ(region.midIndex, 4);
  EXPECT_TRUE(region.background.empty());
}

TEST(CutFitRegionTest, IntervalOutsideTheSpectrumIsRefused) {
  const std::vector<std::int32_t> counts(10, 5);
  struct Case {
    std::int32_t low, mid, high;
  };
  // In turn: low index past the last point, high index below zero, middle beyond the low end,
  // middle beyond the high end, and the two ends swapped.
  for (const Case& c : {Case{10, 5, 2}, Case{7, 5, -1}, Case{7, 8, 2}, Case{7, 1, 2}, Case{3, 3, 4}})
    EXPECT_THROW(CutFitRegion(counts, 100.0, 0.5, c.low, c.mid, c.high), SpectrelArgumentError)
        << c.low << " " << c.mid << " " << c.high;
  // The whole spectrum is a valid interval, and the middle may coincide with an end.
  EXPECT_EQ(CutFitRegion(counts, 100.0, 0.5, 9, 0, 0).counts.size(), 10u);
}

TEST(DescriptorFitTest, IntervalCoversEveryDescriptor) {
  std::vector<TPeakSearch::PeakDescriptor> descriptors(2);
  descriptors[0].HighIndex = 40;
  descriptors[0].LowIndex = 60;
  descriptors[1].HighIndex = 55;
  descriptors[1].LowIndex = 90;
  // The interval runs from the smallest HighIndex to the largest LowIndex, here 40 from the first
  // descriptor and 90 from the second, so neither descriptor alone would give it.
  const DescriptorInterval interval = CoverDescriptors(descriptors, 120);
  EXPECT_EQ(interval.highBEIndex, 40);
  EXPECT_EQ(interval.lowBEIndex, 90);

  // With 120 points the last index is 119, so 120 is the first value out of range.
  descriptors[1].LowIndex = 120;
  try {
    CoverDescriptors(descriptors, 120);
    FAIL() << "interval past the spectrum accepted";
  } catch (const SpectrelError& e) {
    EXPECT_STREQ(e.what(), "PeakFitFromDescriptors: Invalid intervals of input peak parameters");
  }
  descriptors[1].LowIndex = 90;
  descriptors[0].HighIndex = -1;
  EXPECT_THROW(CoverDescriptors(descriptors, 120), SpectrelError);
}

TEST(DescriptorFitTest, SearchedPeaksAreFittedWithFixedLineShape) {
  const Synthetic data(280.0, 0.1, 201, {{286.0, 4000.0, 1.3, 0.8}, {292.0, 2500.0, 1.3, 0.8}}, 300.0, 700.0, 11);
  // The search and the descriptor request take counts with the highest energy first, so the
  // ascending synthetic counts are reversed.
  const std::vector<std::int32_t> datasetCounts(data.counts.rbegin(), data.counts.rend());
  TPeakSearch search(datasetCounts, 280.0, 0.1, 0);
  ASSERT_EQ(search.Search(7, 201 - 14, true), 2);

  const FitRequest request = FitRequestFromDescriptors(datasetCounts, 280.0, 0.1, search.Results());
  const DescriptorInterval interval = CoverDescriptors(search.Results(), 201);
  // Both end indices belong to the interval, hence the added 1.
  EXPECT_EQ(request.region.counts.size(), static_cast<std::size_t>(interval.lowBEIndex - interval.highBEIndex + 1));
  EXPECT_EQ(request.region.lowIndex, 0);
  EXPECT_EQ(request.region.midIndex, 0);
  ASSERT_EQ(request.peaks.size(), 2u);
  EXPECT_TRUE(request.peaks[0].name.empty());
  EXPECT_DOUBLE_EQ(request.peaks[0].gauss, 0.8);

  const FitReport report = RunPeakFit(request);
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  ASSERT_EQ(report.peaks.size(), 2u);
  // Highest energy first, as the search walks the dataset.
  EXPECT_NEAR(report.peaks[0].mean, 292.0, 0.05);
  EXPECT_NEAR(report.peaks[1].mean, 286.0, 0.05);
  for (const FitPeakResult& peak : report.peaks) {
    // Gauss share and asymmetry are held during the fit, so they must come back as they went in,
    // not merely close to it.
    EXPECT_DOUBLE_EQ(peak.gauss, 0.8);
    EXPECT_DOUBLE_EQ(peak.asymmetry, 0.0);
    ASSERT_EQ(peak.links.size(), 2u);
    EXPECT_EQ(peak.links[0].param, ptGauss);
    EXPECT_TRUE(peak.links[0].fixed);
    EXPECT_EQ(peak.links[1].param, ptAsymm);
  }
}

// Searched peaks are fitted as they come, even where their values would refuse a group's peak.
TEST(DescriptorFitTest, SearchedPeaksAreFittedWithoutTheStartingChecks) {
  const Synthetic data(280.0, 0.1, 201, {{286.0, 4000.0, 1.3, 0.8}, {292.0, 2500.0, 1.3, 0.8}}, 300.0, 700.0, 11);
  const std::vector<std::int32_t> datasetCounts(data.counts.rbegin(), data.counts.rend());
  TPeakSearch search(datasetCounts, 280.0, 0.1, 0);
  ASSERT_EQ(search.Search(7, 201 - 14, true), 2);
  std::vector<TPeakSearch::PeakDescriptor> descriptors = search.Results();
  const DescriptorInterval interval = CoverDescriptors(descriptors, 201);
  // The point at highBEIndex has the energy 300.0 - highBEIndex * 0.1, so this mean lies half a
  // step above the region's top. Only Mean and Fwhm are altered; the indices that set the region
  // stay as the search left them.
  descriptors[0].Mean = 300.0 - interval.highBEIndex * 0.1 + 0.05;  // just above the region
  descriptors[1].Fwhm = 0.01;

  const FitReport report = RunPeakFit(FitRequestFromDescriptors(datasetCounts, 280.0, 0.1, descriptors));
  EXPECT_TRUE(report.errors.empty());
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  EXPECT_EQ(report.peaks.size(), 2u);
}

// ---- Loading peaks

class LoadFitPeaksTest : public ::testing::Test {
 protected:
  LoadFitPeaksTest() : list_(std::vector<std::int32_t>(101, 100), 280.0, 101, 0.1, 0, 0) {}

  // Passes the peaks on and keeps the rest of the outcome in the fixture: messages go to errors_,
  // and complete_ tells whether the fit may go ahead. GoogleTest builds a new fixture for each
  // test, so errors_ starts empty.
  std::vector<std::unique_ptr<PKFIT::Peak>> Load(const std::vector<FitPeakInput>& inputs) {
    LoadedFitPeaks loaded = LoadFitPeaks(inputs, list_, errors_);
    complete_ = loaded.complete;
    return std::move(loaded.peaks);
  }

  TPeakList list_;  // 280 .. 290 eV
  std::vector<std::string> errors_;
  bool complete_ = false;
};

TEST_F(LoadFitPeaksTest, PeakOutsideTheRegionIsRefusedAndItsDependantsReported) {
  std::vector<FitPeakInput> inputs{PeakInput("Pk01", 284.0, 500.0, 1.2), PeakInput("Pk02", 300.04, 300.0, 1.2)};
  // The tie points at the peak that will be refused. Pk01 itself is sound, so it is loaded with
  // its mean left free, but the lost master still makes the load incomplete.
  inputs[0].links = {Link(ptMean, 1, ptMean, Relation::Difference, -2.0, "Pk02")};
  const auto peaks = Load(inputs);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0]->Name(), "Pk01");
  EXPECT_EQ(peaks[0]->ParamState(ptMean), PKFIT::ParamStatus::Free);
  EXPECT_EQ(errors_, (std::vector<std::string>{
                         "Peak 'Pk02' has invalid mean: 300.0",
                         "Unable to add constraint to peak 'Pk01'. Unable to find master peak 'Pk02'",
                     }));
  EXPECT_FALSE(complete_);
}

TEST_F(LoadFitPeaksTest, WidthIsCheckedAsTheGridSamplesThePeak) {
  // Between two grid points a very narrow Gaussian leaves no trace; on a grid point it spans one step.
  const auto peaks = Load({PeakInput("Pk01", 284.05, 500.0, 0.001, 1.0), PeakInput("Pk02", 284.0, 500.0, 0.04, 1.0)});
  EXPECT_EQ(errors_, std::vector<std::string>{"Peak 'Pk01' has invalid width: 0.0"});
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0]->Name(), "Pk02");
  // The width is measured on the sampled profile, not taken from the input. One step away, a
  // Gaussian 0.04 wide has dropped to about 2^-25 of its height, so the grid sees a single raised
  // point and the width comes out as one step, 0.1.
  EXPECT_NEAR(peaks[0]->Fwhm(), 0.1, 1e-6);
}

TEST_F(LoadFitPeaksTest, OutOfRangeLineShapePercentsAreLimitedNotRefused) {
  // The line shape values are fractions: 1.5 means 150 % and is cut to 1.0, and the asymmetry of
  // -1.5 is cut to -1.0.
  FitPeakInput input = PeakInput("Pk01", 284.0, 500.0, 1.2, 1.5);
  input.asymmetry = -1.5;
  const auto peaks = Load({input});
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_TRUE(errors_.empty());
  EXPECT_DOUBLE_EQ(peaks[0]->Value(ptGauss), 1.0);
  EXPECT_DOUBLE_EQ(peaks[0]->Value(ptAsymm), -1.0);
}

TEST_F(LoadFitPeaksTest, LinksAreAppliedBetweenTheLoadedPeaks) {
  std::vector<FitPeakInput> inputs{PeakInput("Pk01", 284.0, 500.0, 1.2), PeakInput("Pk02", 285.5, 250.0, 1.2)};
  // The constants agree with the starting values, 285.5 - 284.0 = 1.5 and 250 / 500 = 0.5. The
  // order matters for the mean, where the tie comes first and the Fixed link second.
  inputs[1].links = {Link(ptMean, 0, ptMean, Relation::Difference, 1.5, "Pk01"),
                     Link(ptHeight, 0, ptHeight, Relation::Ratio, 0.5, "Pk01"), Synthetic::Fixed(ptWidth),
                     Synthetic::Fixed(ptMean)};
  const auto peaks = Load(inputs);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(peaks[1]->Param(ptMean)->DescribeConstraint(), "=Pk01!Mean+1.5");
  EXPECT_EQ(peaks[1]->Param(ptHeight)->DescribeConstraint(), "=Pk01!Height*0.5");
  EXPECT_EQ(peaks[1]->ParamState(ptWidth), PKFIT::ParamStatus::Fixed);
  // A fixed constraint on a parameter already tied leaves the tie.
  EXPECT_EQ(peaks[1]->ParamState(ptMean), PKFIT::ParamStatus::Slave);
  EXPECT_FALSE(peaks[1]->Param(ptMean)->IsActive());
}

TEST_F(LoadFitPeaksTest, ConstraintsTheModelRefusesAreDroppedAndReported) {
  std::vector<FitPeakInput> inputs{PeakInput("Pk01", 284.0, 500.0, 1.2), PeakInput("Pk02", 285.5, 250.0, 1.2)};
  // This tie is met first and accepted, so the opposite one on Pk02 is the one that would close
  // the circle. Swapping the peaks would change which of the two is dropped.
  inputs[0].links = {Link(ptMean, 1, ptMean, Relation::Difference, -1.5, "Pk02")};
  inputs[1].links = {Link(ptMean, 0, ptMean, Relation::Difference, 1.5, "Pk01"),  // circular
                     Link(PKFIT::ptInvalid, 0, ptHeight, Relation::Ratio, 1.0, "Pk01"),
                     Link(ptWidth, 0, PKFIT::ptInvalid, Relation::Ratio, 1.0, "Pk01"),
                     Synthetic::Fixed(PKFIT::ptInvalid),
                     Link(ptHeight, 0, ptHeight, Relation::Ratio, 0.5, "Pk01"),
                     Link(ptHeight, 0, ptWidth, Relation::Difference, 2.0, "Pk01"),  // second link on Height
                     Synthetic::Fixed(ptWidth),
                     Link(ptWidth, 0, ptWidth, Relation::Difference, 0.0, "Pk01")};  // link on a fixed Width
  // Must exist before Load runs, so that it catches the trace line written for each dropped
  // constraint.
  trace::CaptureSink trace;
  const auto peaks = Load(inputs);
  ASSERT_EQ(peaks.size(), 2u);
  // A dropped constraint is reported but leaves the load complete, unlike a master that cannot be
  // found.
  EXPECT_TRUE(complete_);
  EXPECT_EQ(errors_, (std::vector<std::string>{
                         "Peak 'Pk02': constraint Mean=Pk01!Mean+1.5 dropped, the tie would be circular",
                         "Peak 'Pk02': constraint Invalid=Pk01!Height*1 dropped, the peak has no such parameter",
                         "Peak 'Pk02': constraint Width=Pk01!Invalid*1 dropped, the master peak has no such parameter",
                         "Peak 'Pk02': constraint Invalid Fixed dropped, the peak has no such parameter",
                         "Peak 'Pk02': constraint Height=Pk01!Width+2 dropped, the parameter already follows another",
                         "Peak 'Pk02': constraint Width=Pk01!Width+0 dropped, the parameter is fixed",
                     }));
  EXPECT_EQ(trace.lines(), std::vector<std::string>(6, "Failure constraining peak parameter for peak Pk02"));
  // The accepted constraints hold.
  EXPECT_EQ(peaks[0]->Param(ptMean)->DescribeConstraint(), "=Pk02!Mean+-1.5");
  EXPECT_EQ(peaks[1]->ParamState(ptMean), PKFIT::ParamStatus::Free);
  EXPECT_EQ(peaks[1]->Param(ptHeight)->DescribeConstraint(), "=Pk01!Height*0.5");
  EXPECT_EQ(peaks[1]->ParamState(ptWidth), PKFIT::ParamStatus::Fixed);
}

TEST_F(LoadFitPeaksTest, MasterNotFoundRefusesTheFit) {
  std::vector<FitPeakInput> inputs{PeakInput("Pk01", 284.0, 500.0, 1.2), PeakInput("Pk02", 285.5, 250.0, 1.2)};
  inputs[1].links = {Link(ptHeight, 5, ptHeight, Relation::Ratio, 1.0, "Pk09")};
  // Without an index the link has only the name Pk09 left, which no loaded peak bears. The 5 given
  // above no longer counts.
  inputs[1].links.back().masterPeak.reset();
  const auto peaks = Load(inputs);
  EXPECT_EQ(peaks.size(), 2u);
  EXPECT_FALSE(complete_);
  EXPECT_EQ(errors_,
            std::vector<std::string>{"Unable to add constraint to peak 'Pk02'. Unable to find master peak 'Pk09'"});
}

// ---- Fits

// The region's own background rests on single end counts, whose noise widens the tolerances.
TEST(RunPeakFitTest, TwoOverlappingPeaksAreFittedBackOnTheRegionsOwnBackground) {
  PKFIT::ResetFitRandom();
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}, {286.4, 2000.0, 1.3, 0.8}}, 500.0, 1200.0, 1);
  const FitReport report = RunPeakFit(data.StartingRequest());
  ExpectRecovered(data, report, {0.03, 0.06, 0.08});
  const double reducedChiSquare = data.ReducedChiSquare(report, 6);
  EXPECT_GT(reducedChiSquare, 0.7);
  EXPECT_LT(reducedChiSquare, 1.6);
  EXPECT_GT(report.chiSquare, 0.0);
}

TEST(RunPeakFitTest, TwoOverlappingPeaksAreFittedBackOnAGivenBackground) {
  PKFIT::ResetFitRandom();
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}, {286.4, 2000.0, 1.3, 0.8}}, 500.0, 1200.0, 1);
  FitRequest request = data.StartingRequest();
  // The region takes its background in dataset order, opposite to its counts, and TrueBackground
  // already has that order.
  request.region.background = data.TrueBackground();
  const FitReport report = RunPeakFit(request);
  ExpectRecovered(data, report, {0.02, 0.03, 0.05});
  EXPECT_NEAR(data.ReducedChiSquare(report, 6), 1.0, 0.3);
}

TEST(RunPeakFitTest, FiveOverlappingPeaksAreFittedBack) {
  PKFIT::ResetFitRandom();
  const Synthetic data(279.0, 0.1, 151,
                       {{283.0, 3000.0, 1.2, 0.8},
                        {284.5, 1800.0, 1.2, 0.8},
                        {286.0, 2500.0, 1.3, 0.8},
                        {287.6, 1500.0, 1.3, 0.8},
                        {289.3, 1000.0, 1.3, 0.8}},
                       400.0, 1100.0, 1);
  FitRequest request = data.StartingRequest();
  request.region.background = data.TrueBackground();
  const FitReport report = RunPeakFit(request);
  // Neighbours 1.5 eV apart trade width and area between them.
  ExpectRecovered(data, report, {0.05, 0.15, 0.15});
  EXPECT_NEAR(data.ReducedChiSquare(report, 15), 1.0, 0.35);
}

TEST(RunPeakFitTest, ResultsAreInDatasetOrderAndKeepTheirLinks) {
  PKFIT::ResetFitRandom();
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}, {286.4, 2000.0, 1.3, 0.8}}, 500.0, 1200.0, 3);
  FitRequest request = data.StartingRequest();
  // StartingRequest widens each peak by 15 %, so the width is put back to its true 1.3 before it
  // is fixed; otherwise the fit would be held at 1.495.
  request.peaks[0].width = 1.3;
  request.peaks[0].links.push_back(Synthetic::Fixed(ptWidth));
  // The ratio is that of the true heights, 2000 / 4000, and the zero difference below makes both
  // widths equal, so the ties do not pull the fit away from the data.
  request.peaks[1].links.push_back(Link(ptHeight, 0, ptHeight, Relation::Ratio, 0.5, "Pk01"));
  request.peaks[1].links.push_back(Link(ptHeight, 0, ptWidth, Relation::Difference, 1.0, "Pk01"));  // dropped
  request.peaks[1].links.push_back(Link(ptWidth, 0, ptWidth, Relation::Difference, 0.0, "Pk01"));
  const FitReport report = RunPeakFit(request);
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  EXPECT_EQ(report.errors, std::vector<std::string>{"Peak 'Pk02': constraint Height=Pk01!Width+1 dropped, "
                                                    "the parameter already follows another"});
  ASSERT_EQ(report.peaks.size(), 2u);
  const FitPeakResult& master = report.peaks[0];
  const FitPeakResult& slave = report.peaks[1];
  EXPECT_DOUBLE_EQ(master.width, 1.3);
  // A tied value is computed from its master, so it matches to floating-point accuracy, while a
  // free value such as the mean is only near the truth.
  EXPECT_DOUBLE_EQ(slave.height, master.height * 0.5);
  EXPECT_DOUBLE_EQ(slave.width, 1.3);
  EXPECT_NEAR(master.mean, 285.0, 0.03);

  // Links are reported by parameter, not in the order they were added: Width was pushed last and
  // comes first. A fixed link carries the held value as its constant.
  ASSERT_EQ(master.links.size(), 3u);  // Width, G/L, Asymmetry
  EXPECT_EQ(master.links[0].param, ptWidth);
  EXPECT_TRUE(master.links[0].fixed);
  EXPECT_DOUBLE_EQ(master.links[0].constant, 1.3);
  ASSERT_EQ(slave.links.size(), 4u);  // Height, Width, G/L, Asymmetry
  EXPECT_EQ(slave.links[0].param, ptHeight);
  EXPECT_FALSE(slave.links[0].fixed);
  EXPECT_EQ(slave.links[0].masterPeak, 0u);
  EXPECT_EQ(slave.links[0].masterName, "Pk01");
  EXPECT_EQ(slave.links[0].masterParam, ptHeight);
  EXPECT_EQ(slave.links[0].relation, Relation::Ratio);
  EXPECT_DOUBLE_EQ(slave.links[0].constant, 0.5);
  EXPECT_EQ(slave.links[1].relation, Relation::Difference);

  const std::size_t n = data.counts.size();
  ASSERT_EQ(report.background.size(), n);
  ASSERT_EQ(report.envelope.size(), n);
  ASSERT_EQ(master.profile.size(), n);
  // Dataset order: the high-energy end first; the background there is the last measured count.
  EXPECT_EQ(report.background.front(), data.counts.back());
  // 285.0 eV is 50 steps above 280.0, so in dataset order it is entry 161 - 1 - 50 = 110.
  const std::size_t peakIndex = n - 1 - 50;  // 285.0 eV
  EXPECT_NEAR(master.profile[peakIndex], master.height, 0.01 * master.height);
  EXPECT_NEAR(report.envelope[peakIndex],
              report.background[peakIndex] + master.profile[peakIndex] + slave.profile[peakIndex], 2.0);
}

TEST(RunPeakFitTest, AreaIsTakenAboveTheBackgroundTheFitUsed) {
  PKFIT::ResetFitRandom();
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}}, 500.0, 1200.0, 4);
  FitRequest request = data.StartingRequest();
  request.region.background.assign(data.counts.size(), 450);  // a flat background, dataset order
  const FitReport report = RunPeakFit(request);
  ASSERT_EQ(report.outcome, FitOutcome::Completed);
  // The area is the sum of the counts above the background, whatever the peaks came to, so it can
  // be worked out without the fit's result.
  double net = 0.0;
  for (std::int32_t count : data.counts) net += count - 450.0;
  EXPECT_DOUBLE_EQ(report.area, net);
  EXPECT_EQ(report.background, std::vector<std::int32_t>(data.counts.size(), 450));

  const FitReport own = RunPeakFit(data.StartingRequest());
  // The region's own background climbs from about 500 to about 1200, above the flat 450, and so
  // leaves less area.
  EXPECT_LT(own.area, report.area);
}

TEST(RunPeakFitTest, RefusedPeaksStopTheFit) {
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}}, 500.0, 1200.0, 5);
  FitRequest request = data.Request();
  // Pk02 lies below the region, which begins at 280 eV. Pk01 is valid, yet one refused peak is
  // enough to stop the whole fit.
  request.peaks = {PeakInput("Pk01", 285.0, 4000.0, 1.3), PeakInput("Pk02", 275.0, 100.0, 1.3)};
  const FitReport report = RunPeakFit(request);
  EXPECT_EQ(report.outcome, FitOutcome::Refused);
  EXPECT_EQ(report.errors, std::vector<std::string>{"Peak 'Pk02' has invalid mean: 275.0"});
  EXPECT_TRUE(report.peaks.empty());
}

TEST(RunPeakFitTest, NothingFreeMeansNothingToFit) {
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}}, 500.0, 1200.0, 5);
  FitRequest request = data.Request();
  // First a request without peaks, then one whose single peak has its five parameters fixed: both
  // leave the fit nothing to vary.
  EXPECT_EQ(RunPeakFit(request).outcome, FitOutcome::NothingToFit);
  FitPeakInput fixed = PeakInput("Pk01", 285.0, 4000.0, 1.3);
  for (PKFIT::ParamType type : {ptMean, ptHeight, ptWidth, ptGauss, ptAsymm})
    fixed.links.push_back(Synthetic::Fixed(type));
  request.peaks = {fixed};
  EXPECT_EQ(RunPeakFit(request).outcome, FitOutcome::NothingToFit);
}

TEST(RunPeakFitTest, AbortedFitIsToldApartAndReturnsNoResults) {
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}}, 500.0, 1200.0, 6);
  int calls = 0;
  const FitReport report = RunPeakFit(data.StartingRequest(), [&calls](TPeakList& list, bool& stop) {
    EXPECT_EQ(list.PeakCount(), 1u);
    // Stop is set on the third call, and the count must remain 3, so the fit may not call back
    // once it has been told to stop.
    stop = ++calls == 3;
  });
  EXPECT_EQ(report.outcome, FitOutcome::Aborted);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(report.peaks.empty());
  EXPECT_TRUE(report.envelope.empty());
}

TEST(RunPeakFitTest, SameRequestAfterAResetGivesTheSameFit) {
  const Synthetic data(280.0, 0.1, 161, {{285.0, 4000.0, 1.3, 0.8}, {286.4, 2000.0, 1.3, 0.8}}, 500.0, 1200.0, 1);
  PKFIT::ResetFitRandom();
  const FitReport first = RunPeakFit(data.StartingRequest());
  // Rewinding before each run gives both the same random draws, so the results are compared
  // exactly, without a tolerance.
  PKFIT::ResetFitRandom();
  const FitReport second = RunPeakFit(data.StartingRequest());
  ASSERT_EQ(first.peaks.size(), second.peaks.size());
  for (std::size_t i = 0; i < first.peaks.size(); ++i) {
    EXPECT_EQ(first.peaks[i].mean, second.peaks[i].mean);
    EXPECT_EQ(first.peaks[i].height, second.peaks[i].height);
    EXPECT_EQ(first.peaks[i].width, second.peaks[i].width);
  }
  EXPECT_EQ(first.chiSquare, second.chiSquare);
}
