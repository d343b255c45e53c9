/*
 * Checks the intensity a spectrum model gives at a binding energy and a pass energy, and the
 * sample models picked by name. The tests of the line shape and the secondary electrons build
 * small models with a single contribution of interest, so that the expected values can be worked
 * out by hand. The tests of the samples take the library's own models and scan windows of their
 * spectra for peaks with maxima(). Each test builds its own model, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sim/Sample.h"
#include "sim/SpectrumModel.h"

namespace {

// The background is 100 + 0.5 * energy, so 250 at 300 eV. Tests that want the bare line set both
// background terms to zero afterwards.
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
  // At its centre the line has its full height and the step is half way up: 250 + 1000 + 100 =
  // 1350.
  EXPECT_NEAR(model.intensityAt(300, 0), background + 1000 + 0.5 * 0.2 * 1000, 1e-9);
  // 20 eV below the line neither peak nor step is left, only the background of 240.
  EXPECT_NEAR(model.intensityAt(280, 0), 100 + 0.5 * 280, 1e-9);
  // 20 eV above it the peak is gone but the step stands at its full 200, on a background of 260.
  EXPECT_NEAR(model.intensityAt(320, 0), 100 + 0.5 * 320 + 0.2 * 1000, 1e-6);
}

TEST(SpectrumModelTest, SecondaryElectronsRiseTowardsLowKineticEnergyAndStopAtZero) {
  sim::SpectrumModel model;
  model.secondaryIntensity = 1000;
  model.secondaryWidth = 20;
  model.photonEnergy = 1486.6;
  // The expected values follow 1000 * exp(-kinetic / 20): about 367.9 at 20 eV and 49.8 at 60 eV.
  // At 0.001 eV the exact value is 999.95, within the tolerance of 0.1. Below zero kinetic energy
  // nothing is emitted.
  const struct {
    double kinetic, intensity;
  } cases[] = {{0.001, 1000}, {20, 1000 / std::numbers::e}, {60, 1000 * std::exp(-3.0)}, {-1, 0}, {-100, 0}};
  for (const auto& [kinetic, intensity] : cases)
    EXPECT_NEAR(model.intensityAt(1486.6 - kinetic, 0), intensity, 0.1) << kinetic;
}

TEST(SpectrumModelTest, TheStandardSampleCountsAcrossTheWholeRange) {
  const auto model = sim::SpectrumModel::standard();
  double previous = 0;
  for (double kinetic = 1; kinetic < 1486.6; kinetic += 1) {
    const double here = model.intensityAt(1486.6 - kinetic, 111);
    EXPECT_GT(here, 100) << kinetic;
    // The first step has no earlier value to compare with. From 100 eV up the fall is not checked,
    // since a line can make the intensity rise from one step to the next.
    if (kinetic < 100 && previous > 0) {
      EXPECT_LT(here, previous) << "the secondary electrons fall off at " << kinetic;
    }
    previous = here;
  }
}

TEST(SpectrumModelTest, PartnerLiesAboveTheMainLineWithItsShareOfIntensity) {
  const auto model = oneLine({"Cu 2p", 932.6, 2000, 1.0, 19.8, 0.5, 0});
  // The partner lies at 952.4 eV, where the background is 576.2, and its height is 2000 * 0.5 =
  // 1000.
  const double background = 100 + 0.5 * (932.6 + 19.8);
  EXPECT_NEAR(model.intensityAt(932.6 + 19.8, 0) - background, 1000, 1e-6);
}

TEST(SpectrumModelTest, AnalyzerBroadensTheLineWithItsPassEnergy) {
  auto model = oneLine({"O 1s", 531, 1000, 1.0, 0, 0, 0});
  model.backgroundIntensity = model.backgroundSlope = 0;
  model.relativeResolution = 0.01;
  // Natural width 1 eV and 1 eV from the analyzer at 100 eV pass energy.
  const double width = std::sqrt(2.0);
  // Independent widths add as squares, so the full width is about 1.414 eV and half the height is
  // reached 0.707 eV from the centre.
  EXPECT_NEAR(model.intensityAt(531 + width / 2, 100), 500, 1e-6);
  // A pass energy of 0 adds no broadening, which leaves half the height at half the natural width.
  EXPECT_NEAR(model.intensityAt(531 + 0.5, 0), 500, 1e-6);
}

TEST(SpectrumModelTest, LorentzianShareWidensTheWings) {
  auto model = oneLine({"N 1s", 400, 1000, 1.0, 0, 0, 0});
  model.backgroundIntensity = model.backgroundSlope = 0;
  // Three full widths out a Gaussian has fallen to 1000 * 2^-36, about 1.5e-8, so even a small
  // Lorentzian share dominates there.
  const double gaussianWing = model.intensityAt(403, 0);
  model.lorentzianFraction = 0.3;
  // Both shapes have the same full width, so mixing them leaves the half height where it was.
  EXPECT_NEAR(model.intensityAt(400.5, 0), 500, 1e-6);
  EXPECT_GT(model.intensityAt(403, 0), 100 * gaussianWing);
}

// The energies of a model's local maxima between two binding energies, at a pass energy.
std::vector<double> maxima(const sim::SpectrumModel& model, double low, double high, double passEnergy) {
  std::vector<double> found;
  constexpr double step = 0.01;
  // The scan starts and ends a step inside the window, so that both neighbours of each point lie
  // within it.
  for (double e = low + step; e < high - step; e += step) {
    const double here = model.intensityAt(e, passEnergy);
    // Strict on the left but not on the right, so a top shared by two equal points is counted
    // once, at the first.
    if (here > model.intensityAt(e - step, passEnergy) && here >= model.intensityAt(e + step, passEnergy))
      found.push_back(e);
  }
  return found;
}

TEST(SampleModelTest, NamesChooseTheLineTablesWithoutRegardToCase) {
  // The assertion ends the test before the next line would dereference an empty result.
  ASSERT_TRUE(sim::sampleModel("Standard"));
  EXPECT_EQ(sim::sampleModel("standard")->lines.size(), sim::SpectrumModel::standard().lines.size());
  ASSERT_TRUE(sim::sampleModel("AU"));
  EXPECT_EQ(sim::sampleModel("AU")->lines.front().name, "Au 4f");
  ASSERT_TRUE(sim::sampleModel("Cu"));
  EXPECT_EQ(sim::sampleModel("Cu")->lines.front().name, "Cu 2p");
  EXPECT_FALSE(sim::sampleModel("Ag"));
  EXPECT_FALSE(sim::sampleModel(""));
}

// The windows the calibrations and the demonstration's Al 2p region look at, and the lines a
// sample shows there: the standard sample has those of both reference samples.
struct LineWindow {
  const char* sample;
  double low, high, passEnergy;
  // In ascending energy, because maxima() scans upwards and the results are compared index by
  // index.
  std::vector<double> lines;
};

// The limits decide which lines count: the window from 67 to 81 eV ends below the line at 83.98,
// while the one starting at 75.82 leaves out the line at 74.4.
const LineWindow kLineWindows[] = {
    {"Cu", 112, 132, 111, {122.52}},
    {"Cu", 922, 942, 111, {932.60}},
    {"Au", 80, 92, 0, {83.98, 87.66}},
    {"Standard", 112, 132, 111, {122.52}},
    {"Standard", 922, 942, 111, {932.60}},
    {"Standard", 80, 92, 0, {83.98, 87.66}},
    {"Standard", 75.82, 95.82, 111, {83.98, 87.66}},
    {"Standard", 67, 81, 50, {74.4}},
};

TEST(SampleModelTest, EachWindowShowsOnlyTheLinesItLooksFor) {
  for (const LineWindow& window : kLineWindows) {
    const auto found = maxima(*sim::sampleModel(window.sample), window.low, window.high, window.passEnergy);
    // Stops here on a different count, as the loop below indexes both lists together.
    ASSERT_EQ(found.size(), window.lines.size()) << window.sample << " " << window.low;
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], window.lines[i], 0.05) << window.sample;
  }
}

}  // namespace
