// One V1 curve: its set-up without windows, and its scan on the real controller over the
// simulated boards.
#include <gtest/gtest.h>

#include <climits>

#include "SetupFixture.h"
#include "SetupMessages.h"
#include "V1Curve.h"

namespace setup_test {
namespace {

using setup::TV1Curve;

// Gives the text of whatever exception body throws, or an empty string when it throws nothing, so
// one comparison checks both that a call failed and how.
std::string errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) { return e.what(); }
  return {};
}

struct RangeCase {
  double start, end, step;
  double v1Start;
  int points;
};

// GoogleTest finds this by its name and the argument's type, and uses it to show a failing case as
// a readable range instead of raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.start << " to " << c.end << " by " << c.step; }

class V1CurveRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(V1CurveRangeTest, InitializeRunsUpwardFromTheLowerEnd) {
  const RangeCase& c = GetParam();
  TV1Curve curve;
  // Leftovers of an earlier curve, there to show that Initialize drops the counts and the valid
  // mark.
  curve.Counts = {1, 2};
  curve.Valid = true;
  curve.Initialize(84, c.start, c.end, c.step);
  EXPECT_EQ(curve.V1Start, c.v1Start);
  EXPECT_EQ(curve.NumPoints, c.points);
  EXPECT_EQ(curve.TestBE, 84);
  EXPECT_EQ(curve.TimePerStep, 20);
  EXPECT_EQ(curve.Resolution, 3);
  EXPECT_EQ(curve.Spot, 3);
  EXPECT_FALSE(curve.Valid);
  EXPECT_EQ(curve.PointCount(), 0);
}

// The number of points is the whole part of the span over the step, plus one: 175 / 25 + 1 is 8,
// and 180 / 25 is 7.2, which also gives 8, with 880 itself not reached. A reversed range is turned
// round, equal ends give one point, and 1e300 / 1e-300 overflows a double and gives none.
INSTANTIATE_TEST_SUITE_P(Ranges, V1CurveRangeTest,
                         ::testing::Values(RangeCase{700, 875, 25, 700, 8}, RangeCase{700, 880, 25, 700, 8},
                                           RangeCase{875, 700, 25, 700, 8}, RangeCase{250, 420, 10, 250, 18},
                                           RangeCase{800, 800, 25, 800, 1}, RangeCase{0, 1e300, 1e-300, 0, 0}));

TEST(V1CurveSetters, TakeOnlyValidChangesAndNothingDuringARun) {
  TV1Curve curve;
  curve.Initialize(84, 700, 875, 25);
  curve.Valid = true;
  // None of these five calls may change the curve: the first four values are out of range, and the
  // last is the resolution already set.
  curve.SetTimePerStep(0);
  curve.SetResolution(4);
  curve.SetResolution(-1);
  curve.SetSpot(0);
  curve.SetResolution(3);
  EXPECT_TRUE(curve.Valid) << "nothing changed";
  EXPECT_EQ(curve.TimePerStep, 20);
  EXPECT_EQ(curve.Resolution, 3);
  curve.SetSpot(5);
  EXPECT_EQ(curve.Spot, 5);
  // A setting that really changes makes the old counts meaningless, so the curve stops being
  // valid.
  EXPECT_FALSE(curve.Valid);
  curve.Valid = true;
  // While Busy is set even acceptable values are ignored, so a run keeps the settings it began
  // with.
  curve.Busy = true;
  curve.SetVr(1239.5);
  curve.SetTimePerStep(5);
  curve.SetResolution(0);
  curve.SetSpot(1);
  EXPECT_TRUE(curve.Valid);
  EXPECT_EQ(curve.Vr, 0);
  EXPECT_EQ(curve.TimePerStep, 20);
  EXPECT_EQ(curve.Resolution, 3);
  EXPECT_EQ(curve.Spot, 5);
}

TEST(V1CurveMaximum, IsTheFirstLargestCountOfAValidCurve) {
  EXPECT_EQ(setup::FirstMaximum({}), -1);
  EXPECT_EQ(setup::FirstMaximum({7, 7, 7}), 0);
  // On a tie the lower index wins, and an empty list gives -1.
  EXPECT_EQ(setup::FirstMaximum({1, 9, 3, 9}), 1);
  // This count is larger than 32 bits can hold.
  EXPECT_EQ(setup::FirstMaximum({0, 0, 5000000000LL}), 2);
  TV1Curve curve;
  curve.Initialize(84, 700, 800, 25);
  curve.Counts = {3, 8, 8, 1, 0};
  EXPECT_EQ(curve.V1Max(), TV1Curve::kNoMaximum) << "not valid";
  curve.Valid = true;
  // The first 8 is at index 1, so the answer is 700 + 1 × 25 = 725.
  EXPECT_EQ(curve.V1Max(), 725);
  curve.Counts.clear();
  EXPECT_EQ(curve.V1Max(), TV1Curve::kNoMaximum) << "no points";
}

TEST(V1CurvePoints, CountAtPastTheEndRaises) {
  TV1Curve curve;
  curve.Counts = {4};
  EXPECT_EQ(curve.CountAt(0), 4);
  EXPECT_EQ(errorOf([&] { curve.CountAt(1); }), "Invalid index in V1 curve");
  EXPECT_EQ(errorOf([&] { curve.CountAt(-1); }), "Invalid index in V1 curve");
}

// A completion buffer of 128 channels holding `each`.
struct ReadBuffer {
  // The variant only borrows the array, which the SafeArray member keeps; it must not be cleared
  // by itself or used after this object is gone.
  explicit ReadBuffer(LONG each) : array(com::SafeArray::of(VT_I4, std::vector<LONG>(128, each))) {
    variant.vt = VT_ARRAY | VT_I4;
    variant.parray = array.get();
  }
  com::SafeArray array;
  VARIANT variant{};
};

// Runs curves against a real controller. Each test sets up a TV1Curve and its callbacks and then
// calls run(), which keeps the clock moving because a run waits for detector reads to complete.
class V1CurveRunTest : public SetupTest {
 protected:
  void SetUp() override {
    startDriver();
    controller_ = makeController().query<ISpectrometerController>();
  }
  // Lets go of the controller while the rest of the fixture still stands, not in the destructor.
  void TearDown() override { controller_ = nullptr; }
  com::ComPtr<IAnalyzer> analyzer() {
    com::ComPtr<IAnalyzer> analyzer;
    EXPECT_EQ(controller_->GetAnalyzer(analyzer.out()), S_OK);
    return analyzer;
  }
  com::ComPtr<IDetector> detector() {
    com::ComPtr<IDetector> detector;
    EXPECT_EQ(controller_->GetDetector(detector.out()), S_OK);
    return detector;
  }
  void run(TV1Curve& curve) {
    withClockRunning([&] { curve.Run(controller_.get()); });
  }
  EnumAcquisitionMode mode() {
    EnumAcquisitionMode mode = AcqModeNone;
    EXPECT_EQ(controller_->get_AcquisitionMode(&mode), S_OK);
    return mode;
  }

  com::ComPtr<ISpectrometerController> controller_;
};

TEST_F(V1CurveRunTest, ARunSumsTheReadsOfEachStepAndFindsTheLensOptimum) {
  TV1Curve curve;
  // The range is given downward, yet the curve runs from 800 up to 900, so index 2 is 850 and
  // index 4 is 900.
  curve.Initialize(84, 900, 800, 25);
  curve.SetTimePerStep(1);
  curve.SetSpot(2);
  std::vector<std::pair<int, std::int64_t>> points;
  int reads = 0, completions = 0;
  std::int64_t stepSum = 0;
  curve.OnCountRate = [&](TV1Curve&, std::int64_t counts, bool&) {
    ++reads;
    stepSum += counts;
  };
  curve.OnPoint = [&](TV1Curve&, int index, std::int64_t counts, bool&) {
    points.emplace_back(index, counts);
    // The count of a point must equal the sum of the reads reported since the previous point; the
    // sum then starts again for the next step.
    EXPECT_EQ(counts, stepSum);
    stepSum = 0;
  };
  curve.OnComplete = [&](TV1Curve&) { ++completions; };
  run(curve);
  EXPECT_TRUE(curve.Valid);
  EXPECT_FALSE(curve.Busy);
  ASSERT_EQ(curve.PointCount(), 5);
  EXPECT_EQ(points.size(), 5u);
  EXPECT_EQ(reads, 5 * 5) << "1 s at the 200 ms dwell";
  EXPECT_EQ(completions, 1);
  // RES 4's line of a fresh configuration: 0.511811 × Vr + 217.363701, Vr = 1486.6 - 84 - 163.1.
  EXPECT_NEAR(curve.Vr, 1239.5, 1e-9);
  // The line above gives 0.511811 × 1239.5 + 217.363701, about 851.75, and the nearest step of the
  // curve is 850.
  EXPECT_EQ(curve.V1Max(), 850);
  EXPECT_GT(curve.CountAt(2), 2 * curve.CountAt(0));
  EXPECT_GT(curve.CountAt(2), 2 * curve.CountAt(4));
  // The analyzer stays where the run left it.
  LONG resolution = 0;
  EXPECT_EQ(analyzer()->get_resolution(&resolution), S_OK);
  EXPECT_EQ(resolution, 3);
  double v1 = 0, v0 = 0;
  EXPECT_EQ(analyzer()->get_V1(&v1), S_OK);
  // 900 is the last step, not the optimum: the run does not move V1 to the maximum it found.
  EXPECT_NEAR(v1, 900, 0.05);
  EXPECT_EQ(analyzer()->get_V0(&v0), S_OK);
  EXPECT_NEAR(v0, curve.Vr, 0.05);
  EnumSpotSize spot = XRayOff;
  EXPECT_EQ(controller_->get_SpotSetting(&spot), S_OK);
  EXPECT_EQ(spot, XRay200);
  EXPECT_EQ(mode(), AcqModeNone);
}

TEST_F(V1CurveRunTest, StepsShorterThanTheDwellMakeNoReadsAndAFinishedCurveOfZeros) {
  // A dwell of 2 s does not fit into a step of 1 s even once.
  ASSERT_EQ(detector()->put_DwellTime(2000), S_OK);
  TV1Curve curve;
  curve.Initialize(84, 800, 900, 25);
  curve.SetTimePerStep(1);
  int reads = 0;
  curve.OnCountRate = [&](TV1Curve&, std::int64_t, bool&) { ++reads; };
  run(curve);
  EXPECT_TRUE(curve.Valid);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(curve.Counts, (std::vector<std::int64_t>(5, 0)));
  // With every count at 0 all points tie, and the first one is the maximum.
  EXPECT_EQ(curve.V1Max(), 800);
}

TEST_F(V1CurveRunTest, AnAbortKeepsThePointsMadeAndLeavesNoMaximum) {
  TV1Curve curve;
  curve.Initialize(84, 800, 900, 25);
  curve.SetTimePerStep(1);
  // The abort is asked for as point 1 is reported. That point is still kept, which leaves two, but
  // the completion callback is not called.
  curve.OnPoint = [&](TV1Curve&, int index, std::int64_t, bool& abort) { abort = index == 1; };
  bool completed = false;
  curve.OnComplete = [&](TV1Curve&) { completed = true; };
  run(curve);
  EXPECT_FALSE(curve.Valid);
  EXPECT_FALSE(curve.Busy);
  EXPECT_FALSE(completed);
  EXPECT_EQ(curve.PointCount(), 2);
  EXPECT_EQ(curve.V1Max(), TV1Curve::kNoMaximum);

  int queries = 0;
  curve.OnPoint = nullptr;
  curve.OnQueryAbort = [&](TV1Curve&, bool& abort) { abort = ++queries == 3; };
  run(curve);
  EXPECT_EQ(queries, 3) << "the wait asks on every pass";
  EXPECT_FALSE(curve.Valid);
  // The two points are those of the run before; a run stopped during its first step adds none.
  EXPECT_EQ(curve.PointCount(), 2) << "no step completed";
}

TEST_F(V1CurveRunTest, ARefusedControllerCallRaisesItsTextAndTheControllerEndsIdle) {
  ASSERT_EQ(controller_->BeginScannedAccumulation(0, 1, 128, 275, 20, 2), S_OK);
  ASSERT_EQ(mode(), AcqModeScanned);
  TV1Curve curve;
  curve.Initialize(84, 800, 900, 25);
  EnumSpotSize spot = XRayOff;
  ASSERT_EQ(controller_->get_SpotSetting(&spot), S_OK);
  // Takes the spot the controller already has, so that the run asks for no change of spot.
  curve.SetSpot(spot);
  std::string error;
  withClockRunning([&] { error = errorOf([&] { curve.Run(controller_.get()); }); });
  EXPECT_EQ(error, "Detector Locked/Busy");
  EXPECT_FALSE(curve.Valid);
  EXPECT_FALSE(curve.Busy);
  EXPECT_EQ(curve.V1Max(), TV1Curve::kNoMaximum);
  // The accumulation begun above was still running, so the failed run has ended that one as well.
  EXPECT_EQ(mode(), AcqModeNone);
}

TEST_F(V1CurveRunTest, WithoutAControllerNothingRuns) {
  TV1Curve curve;
  curve.Initialize(84, 800, 900, 25);
  EXPECT_EQ(errorOf([&] { curve.Run(nullptr); }), "V1Curve: spectrometer controller not available");
  EXPECT_FALSE(curve.Busy);
  EXPECT_EQ(curve.PointCount(), 0);
}

TEST_F(V1CurveRunTest, OnlyTheAwaitedReadCountsAndLongStepsSumBeyond32Bits) {
  TV1Curve curve;
  curve.Initialize(84, 800, 825, 25);
  curve.SetTimePerStep(1);
  const ReadBuffer foreign(1000000);
  bool injected = false;
  curve.OnQueryAbort = [&](TV1Curve& c, bool&) {
    if (injected) return;
    injected = true;
    // Another client's read completes while this one is awaited.
    c.HandleReadComplete(0, foreign.variant, -5);
  };
  run(curve);
  ASSERT_TRUE(injected);
  ASSERT_TRUE(curve.Valid);
  EXPECT_LT(curve.CountAt(0), 128 * 1000000) << "the foreign read was not counted";

  // A completion once no read is awaited changes nothing either.
  const std::int64_t before = curve.StepCounts;
  curve.HandleReadComplete(0, foreign.variant, 0);
  EXPECT_EQ(curve.StepCounts, before);

  // Steps of reads near the 32-bit limit keep their sums.
  const ReadBuffer large(INT_MAX);
  TV1Curve sums;
  sums.Initialize(84, 800, 825, 25);
  sums.SetTimePerStep(1);
  // Every pass of the wait delivers a full buffer under the awaited id, so these reads are counted
  // in place of the detector's own.
  sums.OnQueryAbort = [&](TV1Curve& c, bool&) { c.HandleReadComplete(0, large.variant, c.AwaitedReadId()); };
  run(sums);
  ASSERT_TRUE(sums.Valid);
  // Five reads of 128 channels at INT_MAX make 1374389534080 for each step. The leading int64
  // keeps the whole product in 64 bits.
  EXPECT_EQ(sums.Counts, (std::vector<std::int64_t>(2, std::int64_t{5} * 128 * INT_MAX)));
  EXPECT_EQ(sums.ReadCounts, std::int64_t{128} * INT_MAX);
}

}  // namespace
}  // namespace setup_test
