/*
 * Runs SearchForPeaks on synthetic spectra and checks which ranges it accepts and which peak
 * descriptors it returns. Each test first builds its dataset with useCounts, then calls search
 * with index limits. Indices run against energy: index 0 is the highest energy, 300.0 eV, and
 * index 200 the lowest, 280.0 eV, so the low limit of a range is the larger index.
 */
#include <gtest/gtest.h>

#include <vector>

#include "spectreltesting/TestSpectra.h"

namespace {

constexpr int kNpts = 201;
constexpr double kLowBe = 280.0;
constexpr double kDBe = 0.1;

class DatasetPeakSearchTest : public testing::Test {
 protected:
  void useCounts(const std::vector<LONG>& counts) { dataset = testspectra::newDataset(counts, kLowBe, kDBe); }
  // The argument low is the index of the low-energy end and therefore the larger number. A full
  // search is written as 193 down to 7.
  HRESULT search(LONG low, LONG high, bool multiplets, com::ComPtr<IPeakDescriptorCollection>& results) {
    return dataset->SearchForPeaks(low, high, multiplets ? VARIANT_TRUE : VARIANT_FALSE, results.out());
  }
  static LONG countOf(IPeakDescriptorCollection* results) {
    LONG count = -1;
    EXPECT_EQ(results->get_Count(&count), S_OK);
    return count;
  }

  com::ComPtr<ISpectrumDataset2> dataset;
};

TEST_F(DatasetPeakSearchTest, RangesWithoutRoomForTheFilterAreRefused) {
  useCounts(std::vector<LONG>(kNpts, 100));
  struct Range {
    LONG low;
    LONG high;
  };
  // The first two ranges break the margin at one end each: index 6 is too near the start and 194
  // too near the last point, 200. The range 13 to 10 keeps both margins but spans just four
  // points.
  for (const Range& r : {Range{100, 6}, Range{kNpts - 7, 20}, Range{13, 10}}) {
    com::ComPtr<IPeakDescriptorCollection> results;
    EXPECT_EQ(search(r.low, r.high, false, results), E_INVALIDARG) << r.low << " " << r.high;
    EXPECT_FALSE(results);
  }
  com::ComPtr<IPeakDescriptorCollection> results;
  // The widest range accepted: seven points stay free at each end, indices 0 to 6 and 194 to 200.
  EXPECT_EQ(search(kNpts - 8, 7, false, results), S_OK);
  EXPECT_EQ(dataset->SearchForPeaks(100, 20, VARIANT_FALSE, nullptr), E_POINTER);
}

TEST_F(DatasetPeakSearchTest, FlatOrSlopedSpectrumYieldsAnEmptyCollection) {
  std::vector<LONG> sloped;
  // A constant slope of 3 counts per point, from 100 to 700, must not be taken for a peak.
  for (int i = 0; i < kNpts; ++i) sloped.push_back(100 + 3 * i);
  for (const auto& counts : {std::vector<LONG>(kNpts, 100), sloped}) {
    useCounts(counts);
    com::ComPtr<IPeakDescriptorCollection> results;
    ASSERT_EQ(search(kNpts - 8, 7, true, results), S_OK);
    EXPECT_EQ(countOf(results.get()), 0);
  }
}

TEST_F(DatasetPeakSearchTest, SinglePeakGivesOneDescriptorAtItsPosition) {
  // At 0.1 eV per point, 290.0 eV lies at index (300.0 - 290.0) / 0.1 = 100, the maximum expected
  // below.
  useCounts(testspectra::peaksOnLevel({{290.0, 5000.0, 1.2, 100.0}}, kNpts, kLowBe, kDBe, 100.0));
  com::ComPtr<IPeakDescriptorCollection> results;
  ASSERT_EQ(search(kNpts - 8, 7, false, results), S_OK);
  ASSERT_EQ(countOf(results.get()), 1);
  com::ComPtr<IPeakDescriptor> found;
  ASSERT_EQ(results->get_Item(com::Variant(1), found.out()), S_OK);
  double mean = 0;
  LONG maximum = 0, high = 0, low = 0, mid = 0;
  VARIANT_BOOL multiplet = VARIANT_TRUE;
  ASSERT_EQ(found->get_Mean(&mean), S_OK);
  ASSERT_EQ(found->get_IndexofMaximum(&maximum), S_OK);
  ASSERT_EQ(found->get_HighIndex(&high), S_OK);
  ASSERT_EQ(found->get_LowIndex(&low), S_OK);
  ASSERT_EQ(found->get_MidIndex(&mid), S_OK);
  ASSERT_EQ(found->get_IsMultiplet(&multiplet), S_OK);
  EXPECT_EQ(maximum, 100);
  EXPECT_NEAR(mean, 290.0, 0.02);
  EXPECT_LT(high, maximum);
  EXPECT_LT(maximum, low);
  // The search sets the middle index to the high-energy limit, not to a point between the limits.
  EXPECT_EQ(mid, high);
  EXPECT_EQ(multiplet, VARIANT_FALSE);
}

TEST_F(DatasetPeakSearchTest, CloseSecondPeakIsFlaggedOnlyWhenMultipletsAreSearched) {
  // The peaks stand 1.3 eV apart, or 13 points. With multiplets searched they must come back as
  // one flagged descriptor; without, the number of descriptors is left open and just the absence
  // of flags is checked.
  useCounts(testspectra::peaksOnLevel({{289.0, 5000.0, 0.7, 100.0}, {290.3, 3000.0, 0.7, 100.0}}, kNpts, kLowBe, kDBe,
                                      100.0));
  com::ComPtr<IPeakDescriptorCollection> plain, multiplets;
  ASSERT_EQ(search(kNpts - 8, 7, false, plain), S_OK);
  ASSERT_EQ(search(kNpts - 8, 7, true, multiplets), S_OK);
  for (LONG i = 1; i <= countOf(plain.get()); ++i) {
    com::ComPtr<IPeakDescriptor> d;
    VARIANT_BOOL flag = VARIANT_TRUE;
    ASSERT_EQ(plain->get_Item(com::Variant(i), d.out()), S_OK);
    ASSERT_EQ(d->get_IsMultiplet(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
  }
  ASSERT_EQ(countOf(multiplets.get()), 1);
  com::ComPtr<IPeakDescriptor> d;
  VARIANT_BOOL flag = VARIANT_FALSE;
  ASSERT_EQ(multiplets->get_Item(com::Variant(1), d.out()), S_OK);
  ASSERT_EQ(d->get_IsMultiplet(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
}

}  // namespace
