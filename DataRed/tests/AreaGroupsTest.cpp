/*
 * Checks how a spectrum dataset turns an interval of its counts into an area peak with a
 * composition group of its own. The tests load counts, call AddAreaPeak through the fixture and
 * follow the peak's parent to the group, where background, area and maximum are read. Small count
 * lists keep the expected numbers computable by hand. The later tests remove peaks again and
 * compare reference and live object counts, since a peak, its group and its dataset keep each
 * other alive through shared ownership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spectreltesting/ObjectProbes.h"
#include "spectreltesting/TestSpectra.h"
#include "testing/MachineRootTest.h"

namespace {

using testspectra::groupCount;
using testspectra::Interval;
using testspectra::valuesOf;

// The area peak reads the reference energy from the machine's configuration.
class AreaGroupsTest : public testing::MachineRootTest {
 protected:
  // Count i lies at lowBe + i * dBe, so with the defaults index 3 is at 101.5 eV. The previous
  // dataset reference is replaced.
  void useCounts(const std::vector<LONG>& counts, double lowBe = 100.0, double dBe = 0.5) {
    dataset = testspectra::newDataset(counts, lowBe, dBe);
  }
  // Indices run with energy, so a valid interval has high <= mid <= low: low and high name the
  // ends by binding energy index as the interface does, with low the largest index.
  HRESULT addAreaPeak(const Interval& i, com::ComPtr<IPeak>& peak) {
    return dataset->AddAreaPeak(i.low, i.mid, i.high, i.ends, static_cast<EnumBackgroundType>(i.type), VARIANT_FALSE,
                                peak.out());
  }
  HRESULT removePeak(IPeak* peak) { return dataset->RemovePeak(peak); }

  // The pointer is null when the peak has no parent, which still counts as success; callers that
  // need a group must check it.
  static com::ComPtr<ICompositionGroup> groupOf(IPeak* peak) {
    com::ComPtr<ICompositionGroup> group;
    EXPECT_EQ(peak->get_Parent(group.out()), S_OK);
    return group;
  }
  static std::vector<LONG> backgroundOf(ICompositionGroup* group) {
    com::Variant values;
    EXPECT_EQ(group->get_BackgroundYValues(&values), S_OK);
    return valuesOf<LONG>(values);
  }
  static double areaOf(ICompositionGroup* group) {
    // The -1 start value cannot be mistaken for an area if the getter writes nothing.
    double area = -1;
    EXPECT_EQ(group->get_Area(&area), S_OK);
    return area;
  }

  com::ComPtr<ISpectrumDataset2> dataset;
};

TEST_F(AreaGroupsTest, IntervalsOutsideTheDataAreRefusedAndAddNothing) {
  useCounts(std::vector<LONG>(10, 5));
  // With ten counts the last index is 9. The cases break one rule each: high above mid, mid above
  // low, low past the end, negative high, negative ends, and a background type of 3, which is not
  // accepted.
  const Interval refused[] = {
      {6, 4, 5, 0, BckNone},  {4, 6, 2, 0, BckNone},  {10, 5, 2, 0, BckNone},
      {6, 4, -1, 0, BckNone}, {6, 4, 2, -1, BckNone}, {6, 4, 2, 0, 3},
  };
  for (const Interval& i : refused) {
    com::ComPtr<IPeak> peak;
    EXPECT_EQ(addAreaPeak(i, peak), E_INVALIDARG) << i.low << " " << i.mid << " " << i.high;
    EXPECT_FALSE(peak);
  }
  EXPECT_EQ(groupCount(dataset.get()), 0);
  EXPECT_EQ(dataset->AddAreaPeak(6, 4, 2, 0, BckNone, VARIANT_FALSE, nullptr), E_POINTER);
}

TEST_F(AreaGroupsTest, AreaWithoutBackgroundIsTheSumOfTheCounts) {
  useCounts({1, 10, 20, 30, 1});
  com::ComPtr<IPeak> peak;
  // Indices 1 to 3 hold 10, 20 and 30, so the area is 60; the counts of 1 on either side stay out
  // of it.
  ASSERT_EQ(addAreaPeak({3, 1, 1, 0, BckNone}, peak), S_OK);
  auto group = groupOf(peak.get());
  ASSERT_TRUE(group);
  EXPECT_EQ(areaOf(group.get()), 60.0);
  EXPECT_EQ(backgroundOf(group.get()), (std::vector<LONG>{0, 0, 0}));
  EXPECT_EQ(groupCount(dataset.get()), 1);

  double peakArea = 0, height = 0;
  VARIANT_BOOL fitted = VARIANT_TRUE;
  LONG maximum = 0, offset = 0, high = 0;
  ASSERT_EQ(peak->get_Area(&peakArea), S_OK);
  ASSERT_EQ(peak->get_Height(&height), S_OK);
  ASSERT_EQ(peak->get_IsFitted(&fitted), S_OK);
  ASSERT_EQ(group->get_Maximum(&maximum), S_OK);
  ASSERT_EQ(group->get_MaxOffset(&offset), S_OK);
  ASSERT_EQ(group->get_HighBEIndex(&high), S_OK);
  EXPECT_EQ(peakArea, 60.0);
  EXPECT_EQ(height, maximum);
  EXPECT_EQ(fitted, VARIANT_FALSE);
  // Too few points to search: the height is the count nearest the centroid, at index 2.
  EXPECT_EQ(maximum, 20);
  // MaxOffset counts from the high energy index of the interval, not from the start of the data:
  // here 1 + 1 = 2.
  EXPECT_EQ(high + offset, 2);
}

TEST_F(AreaGroupsTest, LinearBackgroundLeavesTheFirstPointOutOfTheArea) {
  useCounts({10, 50, 30});
  com::ComPtr<IPeak> peak;
  ASSERT_EQ(addAreaPeak({2, 0, 0, 0, BckLinear}, peak), S_OK);
  auto group = groupOf(peak.get());
  // The straight line between the end counts 10 and 30 passes through 20 in the middle, so the net
  // counts are 0, 30 and 0 and the area is 30.
  EXPECT_EQ(backgroundOf(group.get()), (std::vector<LONG>{10, 20, 30}));
  EXPECT_EQ(areaOf(group.get()), 30.0);
}

TEST_F(AreaGroupsTest, ShirleyOverARisingStepIsTheLinearBackground) {
  // The line from 10 to 30 is 10, 15, 20, 25, 30 and leaves net counts 0, 35, 50, 15, 0. Both
  // background types must arrive at these same values.
  useCounts({10, 50, 70, 40, 30});
  com::ComPtr<IPeak> linear, shirley;
  ASSERT_EQ(addAreaPeak({4, 0, 0, 0, BckLinear}, linear), S_OK);
  ASSERT_EQ(addAreaPeak({4, 0, 0, 0, BckShirley}, shirley), S_OK);
  auto linearGroup = groupOf(linear.get());
  auto shirleyGroup = groupOf(shirley.get());
  EXPECT_EQ(backgroundOf(shirleyGroup.get()), backgroundOf(linearGroup.get()));
  EXPECT_EQ(areaOf(shirleyGroup.get()), areaOf(linearGroup.get()));
  EXPECT_EQ(groupCount(dataset.get()), 2);
}

TEST_F(AreaGroupsTest, SearchedPeakGivesThePeaksPosition) {
  const std::vector<LONG> counts = testspectra::peaksOnLevel({{290.0, 4000.0, 1.2, 100.0}}, 201, 280.0, 0.1, 100.0);
  dataset = testspectra::newDataset(counts, 280.0, 0.1);
  com::ComPtr<IPeak> peak;
  // The interval runs from index 40 to 160, which is 284 to 296 eV, and gives the search enough
  // points around the peak at 290 eV.
  ASSERT_EQ(addAreaPeak({160, 100, 40, 2, BckShirley}, peak), S_OK);
  double be = 0, fwhm = 0;
  ASSERT_EQ(peak->get_Be(&be), S_OK);
  ASSERT_EQ(peak->get_Fwhm(&fwhm), S_OK);
  EXPECT_NEAR(be, 290.0, 0.05);
  EXPECT_NEAR(fwhm, 1.2, 0.2);
  LONG offset = 0;
  ASSERT_EQ(groupOf(peak.get())->get_MaxOffset(&offset), S_OK);
  EXPECT_EQ(40 + offset, 100);  // index 100 lies at 290 eV
}

TEST_F(AreaGroupsTest, WithoutASearchedPeakTheCentroidOfTheNetCountsIsTaken) {
  useCounts({0, 0, 10, 30, 10, 0, 0});
  com::ComPtr<IPeak> peak;
  ASSERT_EQ(addAreaPeak({6, 0, 0, 0, BckNone}, peak), S_OK);
  double be = 0, fwhm = 0;
  ASSERT_EQ(peak->get_Be(&be), S_OK);
  ASSERT_EQ(peak->get_Fwhm(&fwhm), S_OK);
  // The centroid is (2*10 + 3*30 + 4*10) / 50 = 3, which lies at 101.5 eV.
  EXPECT_DOUBLE_EQ(be, 100.0 + 3 * 0.5);  // index 3
  // The variance is (10*1 + 10*1) / 50 = 0.4 squared steps. Its root times the 0.5 eV step is the
  // standard deviation, and 2.354820045 converts that to the full width at half maximum of a
  // Gaussian, about 0.745 eV.
  EXPECT_NEAR(fwhm, 2.354820045 * 0.5 * std::sqrt(20.0 / 50.0), 1e-12);
}

TEST_F(AreaGroupsTest, NoPositiveNetCountPlacesThePeakMidInterval) {
  useCounts(std::vector<LONG>(8, 0));
  com::ComPtr<IPeak> peak;
  ASSERT_EQ(addAreaPeak({5, 1, 1, 0, BckNone}, peak), S_OK);
  double be = 0, fwhm = 0;
  ASSERT_EQ(peak->get_Be(&be), S_OK);
  ASSERT_EQ(peak->get_Fwhm(&fwhm), S_OK);
  // All counts are zero, so a centroid would divide by zero. The position comes from the interval
  // alone: 103 eV, one step past index 5, less half of five steps, or 1.25, gives 101.75 eV.
  EXPECT_DOUBLE_EQ(be, (100.0 + 6 * 0.5) - 5 * 0.5 / 2.0);
  // The fallback width is a fixed value of about 23546, independent of the interval and the step.
  EXPECT_DOUBLE_EQ(fwhm, 9999.0 * 2.354820045);
}

TEST_F(AreaGroupsTest, RemovingTheOnlyPeakRemovesItsGroup) {
  useCounts({1, 10, 20, 30, 1});
  com::ComPtr<IPeak> peak;
  ASSERT_EQ(addAreaPeak({3, 1, 1, 0, BckNone}, peak), S_OK);
  ASSERT_EQ(removePeak(peak.get()), S_OK);
  EXPECT_EQ(groupCount(dataset.get()), 0);
  // The test still holds the peak, which outlives its group and then reports no parent instead of
  // a stale one.
  com::ComPtr<ICompositionGroup> parent;
  ASSERT_EQ(peak->get_Parent(parent.out()), S_OK);
  EXPECT_FALSE(parent);
}

TEST_F(AreaGroupsTest, RemovingOneOfTwoPeaksKeepsTheGroup) {
  useCounts({1, 10, 20, 30, 1});
  com::ComPtr<IPeak> first;
  ASSERT_EQ(addAreaPeak({3, 1, 1, 0, BckNone}, first), S_OK);
  auto group = groupOf(first.get());
  com::ComPtr<IPeakList> peaks;
  ASSERT_EQ(group->get_Peaks(peaks.out()), S_OK);
  // The second peak is created on its own and joins the group through its peak list, so the group
  // still has a member when the first one is removed.
  auto second = com::createObject<IPeak>("Spectrel.Peak");
  ASSERT_EQ(peaks->Add(second.get()), S_OK);

  ASSERT_EQ(removePeak(first.get()), S_OK);
  EXPECT_EQ(groupCount(dataset.get()), 1);
  LONG count = 0;
  ASSERT_EQ(peaks->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(AreaGroupsTest, PeaksOfOtherDatasetsOrNoneAreRefused) {
  useCounts({1, 10, 20, 30, 1});
  auto other = testspectra::newDataset({1, 10, 20, 30, 1}, 100.0, 0.5);
  com::ComPtr<IPeak> foreign;
  ASSERT_EQ(other->AddAreaPeak(3, 1, 1, 0, BckNone, VARIANT_FALSE, foreign.out()), S_OK);
  // A peak that was never added anywhere is refused with the same text as one that belongs to
  // another dataset.
  auto loose = com::createObject<IPeak>("Spectrel.Peak");

  for (IPeak* peak : {foreign.get(), loose.get()}) {
    EXPECT_EQ(removePeak(peak), DISP_E_EXCEPTION);
    EXPECT_EQ(takeErrorText(), "ISpectrumdataset RemovePeak: peak does not belong to this dataset");
  }
  // The refused removal must not have touched the dataset that really owns the peak.
  EXPECT_EQ(groupCount(other.get()), 1);
  EXPECT_TRUE(groupOf(foreign.get()));
  EXPECT_EQ(removePeak(nullptr), E_INVALIDARG);
}

TEST_F(AreaGroupsTest, ReferencesBalanceAfterAddingAndRemovingAPeak) {
  const long before = com::Module::lockCount();
  {
    useCounts({1, 10, 20, 30, 1});
    // AddRef returns the new count, so this figure includes one temporary reference. The check
    // after the removal takes its figure the same way, which makes the two comparable.
    ULONG datasetRefs = dataset->AddRef();
    dataset->Release();
    com::ComPtr<IPeak> peak;
    ASSERT_EQ(addAreaPeak({3, 1, 1, 0, BckNone}, peak), S_OK);
    ASSERT_EQ(removePeak(peak.get()), S_OK);
    EXPECT_EQ(dataset->AddRef(), datasetRefs);
    dataset->Release();
    // One reference is the test's own and the other is this AddRef; a higher count would mean that
    // the dataset or group kept one after the removal.
    EXPECT_EQ(peak->AddRef(), 2u);
    peak->Release();
    // The fixture member would otherwise live until after the test body and spoil the live object
    // count below.
    dataset.reset();
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST_F(AreaGroupsTest, DatasetHeldThroughItsAreaPeakStaysAlive) {
  const long before = com::Module::lockCount();
  useCounts({1, 10, 20, 30, 1});
  com::ComPtr<IPeak> peak;
  ASSERT_EQ(addAreaPeak({3, 1, 1, 0, BckNone}, peak), S_OK);
  // From here on the peak is the only reference the test holds, and the dataset has to survive
  // through it.
  dataset.reset();
  auto group = groupOf(peak.get());
  com::ComPtr<ISpectrumDataset> parent;
  ASSERT_EQ(group->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(parent);
  // The pointers into the tree are dropped one by one; the peak goes last, and its release must
  // free the dataset and the group with it.
  parent.reset();
  group.reset();
  peak.reset();
  EXPECT_EQ(com::Module::lockCount(), before);
}

}  // namespace
