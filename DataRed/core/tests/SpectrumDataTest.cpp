/*
 * Checks how a spectrum's point indices and energies convert into each other and how stored counts
 * become displayed ones. The tests start from one 41-point grid from 280 to 300 eV, where index 0
 * is the highest energy, and change the public fields directly.
 */
#include "spectrelcore/SpectrumData.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using spectrel::SpectrumData;

SpectrumData Grid41() {
  SpectrumData spectrum;
  spectrum.Counts.assign(41, 0);
  spectrum.LowBe = 280.0;
  spectrum.DBe = 0.5;
  return spectrum;
}

TEST(SpectrumData, IndexAndEnergyRunFromHighToLow) {
  const SpectrumData spectrum = Grid41();
  EXPECT_EQ(spectrum.BeOfIndex(0), 300.0);
  EXPECT_EQ(spectrum.BeOfIndex(40), 280.0);
  EXPECT_EQ(spectrum.IndexOfBe(290.2), 20);
  EXPECT_EQ(spectrum.IndexOfBe(290.26), 19);
  // 100 eV lies 400 steps below index 0, yet 399 is expected; indices past either end come back
  // unclamped.
  EXPECT_EQ(spectrum.TIndexofBE(100.0), 399) << "not clamped";
  EXPECT_EQ(spectrum.IndexOfBe(400.0), -200);
}

TEST(SpectrumData, ShiftsApplyToTheirConversions) {
  SpectrumData spectrum = Grid41();
  spectrum.BEShift = 1.0;
  spectrum.XShift = 2.0;
  EXPECT_EQ(spectrum.TBEofIndex(0), 303.0);
  EXPECT_EQ(spectrum.SBEofIndex(0), 301.0);
  EXPECT_EQ(spectrum.SIndexofBE(301.0), 0);
  EXPECT_EQ(spectrum.TIndexofBE(303.0), 0);
  // 301 eV is 2 eV below the fully shifted top of 303, which makes four steps of 0.5.
  EXPECT_EQ(spectrum.TIndexofBE(301.0), 4);
}

TEST(SpectrumData, NegativeStepCountsAsItsSize) {
  SpectrumData spectrum = Grid41();
  spectrum.DBe = -0.5;
  EXPECT_EQ(spectrum.BeOfIndex(0), 300.0);
  EXPECT_EQ(spectrum.IndexOfBe(290.2), 20);
}

TEST(SpectrumData, TDPointAppliesOffsetThenScaleAndTruncates) {
  SpectrumData spectrum = Grid41();
  spectrum.Counts[3] = 5;
  spectrum.Counts[4] = -5;
  spectrum.YOffset = 10.0;
  spectrum.YScale = 0.5;
  // (5 + 10) * 0.5 = 7.5 becomes 7, and -7.5 below becomes -7, so truncation goes toward zero.
  EXPECT_EQ(spectrum.TDPoint(3), 7);
  EXPECT_EQ(spectrum.TDPoint(4), 2);
  spectrum.YOffset = -20.0;
  EXPECT_EQ(spectrum.TDPoint(3), -7);
  spectrum.YScale = 1e12;
  EXPECT_EQ(spectrum.TDPoint(3), std::numeric_limits<std::int32_t>::min()) << "saturates";
}

}  // namespace
