#include <gtest/gtest.h>

#include "sim/AnalyzerSupply.h"

namespace {

sim::InstrumentSettings supply(ULONG type) {
  sim::InstrumentSettings settings;
  settings.supplyType = type;
  return settings;
}

void take(sim::AnalyzerSupply& board, std::initializer_list<WORD> words) {
  for (WORD word : words) board.take(word);
}

TEST(AnalyzerSupplyTest, Q41AssemblesSixteenBitWords) {
  const auto settings = supply(0);
  sim::AnalyzerSupply board(settings);
  take(board, {0x8445, 0x8523, 0x8834, 0x8912});
  EXPECT_EQ(board.vrWord(), 0x2345u);
  EXPECT_EQ(board.v1Word(), 0x1234u);
  EXPECT_DOUBLE_EQ(board.retardVoltage(), 0x2345 / 40.0);
}

TEST(AnalyzerSupplyTest, Q46AssemblesEighteenBitsAndTheRange) {
  const auto settings = supply(2);
  sim::AnalyzerSupply board(settings);
  take(board, {0x84FF, 0x85FF, 0x860F});
  EXPECT_EQ(board.vrWord(), 0x3FFFFu);
  EXPECT_EQ(board.rangeBits(), 3u);
  EXPECT_DOUBLE_EQ(board.retardVoltage(), 0x3FFFF / 640.0 - 100.0);
  take(board, {0x8400, 0x8500, 0x8604});
  EXPECT_EQ(board.vrWord(), 1u);
  EXPECT_EQ(board.rangeBits(), 0u);
  EXPECT_DOUBLE_EQ(board.retardVoltage(), 1 / 80.0);
  take(board, {0x8606});
  EXPECT_EQ(board.vrWord(), 1u) << "a third word on its own is no Vr word";
}

TEST(AnalyzerSupplyTest, ResolutionCommandsOfEachModel) {
  struct Case {
    ULONG type;
    WORD word;
    unsigned resolution;
  } cases[] = {
      {2, 0x8A08, 0}, {2, 0x8A04, 1}, {2, 0x8A02, 2}, {2, 0x8A01, 3}, {2, 0x8600, 4},
      {0, 0x8608, 0}, {0, 0x8604, 1}, {1, 0x8602, 2}, {0, 0x8601, 3}, {0, 0x8A08, 2},
  };
  for (const Case& c : cases) {
    const auto settings = supply(c.type);
    sim::AnalyzerSupply board(settings);
    board.take(c.word);
    EXPECT_EQ(board.resolution(), c.resolution) << std::hex << c.word;
  }
}

// Channel c spans the polynomial's boundaries c and c + 1 and is seen at their mid-point.
TEST(AnalyzerSupplyTest, ChannelsLieAroundTheCentreOnTheResolutionsPolynomial) {
  auto settings = supply(0);
  settings.channelCoefficients[1] = {1e-5, 2e-4, 0.05};
  sim::AnalyzerSupply board(settings);
  take(board, {0x8604, 0x8400 | 0x40, 0x8500 | 0x9C});  // resolution 1; Vr 0x9C40 = 40000 = 1000 V
  const double centre = 1486.6 - settings.passEnergy[1] - 1000.0;
  const auto channels = board.detectorChannels();
  auto energy = [&](double c) { return centre + 1e-5 * c * c * c + 2e-4 * c * c + 0.05 * c; };
  EXPECT_NEAR(channels[64].bindingEnergy, (centre + energy(1)) / 2, 1e-9);
  EXPECT_NEAR(channels[0].bindingEnergy, (energy(-64) + energy(-63)) / 2, 1e-9);
  EXPECT_NEAR(channels[127].bindingEnergy, (energy(63) + energy(64)) / 2, 1e-9);
  EXPECT_NEAR(channels[100].width, energy(37) - energy(36), 1e-9);
}

}  // namespace
