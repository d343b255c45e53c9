#include <gtest/gtest.h>

#include <cmath>

#include "sim/SpectrumModel.h"

namespace {

sim::SpectrumModel oneLine(sim::SpectralLine line) {
  sim::SpectrumModel model;
  model.backgroundIntensity = 100;
  model.backgroundSlope = 0.5;
  model.lines = {std::move(line)};
  return model;
}

TEST(SpectrumModelTest, LineSitsOnTheBackgroundWithItsStepOnTheHighBindingEnergySide) {
  const auto model = oneLine({"C 1s", 300, 1000, 1.0, 0, 0, 0.2});
  const double background = 100 + 0.5 * 300;
  EXPECT_NEAR(model.intensityAt(300, 0), background + 1000 + 0.5 * 0.2 * 1000, 1e-9);
  EXPECT_NEAR(model.intensityAt(280, 0), 100 + 0.5 * 280, 1e-9);
  EXPECT_NEAR(model.intensityAt(320, 0), 100 + 0.5 * 320 + 0.2 * 1000, 1e-6);
}

TEST(SpectrumModelTest, PartnerLiesAboveTheMainLineWithItsShareOfIntensity) {
  const auto model = oneLine({"Cu 2p", 932.6, 2000, 1.0, 19.8, 0.5, 0});
  const double background = 100 + 0.5 * (932.6 + 19.8);
  EXPECT_NEAR(model.intensityAt(932.6 + 19.8, 0) - background, 1000, 1e-6);
}

TEST(SpectrumModelTest, AnalyzerBroadensTheLineWithItsPassEnergy) {
  auto model = oneLine({"O 1s", 531, 1000, 1.0, 0, 0, 0});
  model.backgroundIntensity = model.backgroundSlope = 0;
  model.relativeResolution = 0.01;
  // Natural width 1 eV and 1 eV from the analyzer at 100 eV pass energy.
  const double width = std::sqrt(2.0);
  EXPECT_NEAR(model.intensityAt(531 + width / 2, 100), 500, 1e-6);
  EXPECT_NEAR(model.intensityAt(531 + 0.5, 0), 500, 1e-6);
}

TEST(SpectrumModelTest, LorentzianShareWidensTheWings) {
  auto model = oneLine({"N 1s", 400, 1000, 1.0, 0, 0, 0});
  model.backgroundIntensity = model.backgroundSlope = 0;
  const double gaussianWing = model.intensityAt(403, 0);
  model.lorentzianFraction = 0.3;
  EXPECT_NEAR(model.intensityAt(400.5, 0), 500, 1e-6);
  EXPECT_GT(model.intensityAt(403, 0), 100 * gaussianWing);
}

}  // namespace
