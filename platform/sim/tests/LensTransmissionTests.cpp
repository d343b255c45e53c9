#include <gtest/gtest.h>

#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "sim/LensTransmission.h"
#include "testing/MachineRootTest.h"

namespace {

sim::InstrumentSettings withLens() {
  sim::InstrumentSettings settings;
  settings.lensTransmission = true;
  return settings;
}

TEST(LensTransmission, IsOneOnTheLineAndHalfAtHalfTheWidthOff) {
  const auto settings = withLens();
  // RES 4 at Vr 1239.5: 0.511811 × 1239.5 + 217.363701.
  const double optimum = sim::optimumV1(settings, 3, 1239.5);
  EXPECT_NEAR(optimum, 851.7535, 1e-3);
  EXPECT_EQ(sim::lensTransmission(settings, 3, 1239.5, optimum), 1.0);
  EXPECT_EQ(sim::lensTransmission(settings, 3, 1239.5, optimum - 0.05), 1.0) << "the converters' rounding";
  EXPECT_NEAR(sim::lensTransmission(settings, 3, 1239.5, optimum + optimum / 20), 0.5, 1e-12);
  EXPECT_NEAR(sim::lensTransmission(settings, 3, 1239.5, optimum - optimum / 20), 0.5, 1e-12);
  EXPECT_LT(sim::lensTransmission(settings, 3, 1239.5, 0), 1e-12);
}

TEST(LensTransmission, ABareBoardSetPassesEverything) {
  EXPECT_EQ(sim::lensTransmission(sim::InstrumentSettings{}, 3, 1239.5, 0), 1.0);
}

class LensTruthTest : public ::testing::MachineRootTest {};

TEST_F(LensTruthTest, TheSimulationKeyOverridesTheConfiguration) {
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  configuration.writeString("V1SlopeRes2", "0.45");
  configuration.writeString("V1OffsetRes2", "80");
  configuration.writeString("V1SlopeRes4", "0.52");
  configuration.writeString("Cal_V1_Q41", "41.5");
  auto simulation = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Simulation");
  simulation.writeString("V1SlopeRes4", "0.55");
  simulation.writeString("V1OffsetRes4", "190");
  simulation.writeString("V1OffsetRes5", "not a number");
  const auto settings = sim::InstrumentSettings::fromRegistry();
  EXPECT_TRUE(settings.lensTransmission);
  EXPECT_EQ(settings.v1Slope[1], 0.45);
  EXPECT_EQ(settings.v1Offset[1], 80);
  EXPECT_EQ(settings.v1Slope[3], 0.55);
  EXPECT_EQ(settings.v1Offset[3], 190);
  EXPECT_EQ(settings.v1Offset[4], 100.0);
  EXPECT_EQ(settings.v1Slope[0], 0.423228);
  EXPECT_EQ(settings.calV1Q41, 41.5);
}

}  // namespace
