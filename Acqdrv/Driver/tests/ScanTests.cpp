/*
 * Checks the counts that reads return from the simulated spectrometer: a line must peak at its
 * binding energy and fall on the right detector channel. vrFor() turns a binding energy into the
 * retard word, and readAt() sends a read and advances the clock by its dwell, so it returns
 * finished data. Each test starts the driver and opens the handle itself, before the first read,
 * because one of them passes its own sample model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "AcqdrvFixture.h"

namespace acqdrv_test {
namespace {

// A fresh configuration: Q41 supply, 40 converter steps per volt, photon energy
// 1486.6 eV, resolution 2 with 111 eV pass energy and 15.3 eV over 128 channels.
constexpr double photonEnergy = 1486.6;
constexpr double passEnergy = 111.0;
constexpr double voltsToWord = 40.0;
// About 0.12 eV per channel.
constexpr double channelWidth = 15.3 / 128;

// Takes pass energy and binding energy off the photon energy and scales the rest: 284.8 eV gives
// 1090.8 V, a word of about 43632. The binding energy has to stay below 1375.6 eV, since a
// negative double has no defined conversion to ULONG.
ULONG vrFor(double bindingEnergy) {
  return static_cast<ULONG>((photonEnergy - bindingEnergy - passEnergy) * voltsToWord);
}

class ScanTest : public AcqdrvTest {
 protected:
  DataPoint readAt(double bindingEnergy, ULONG dwellMs = 500) {
    auto request =
        send(AcqdrvIoctlCollectData, readRecord(vrFor(bindingEnergy), v1OnLine(vrFor(bindingEnergy)), 0, dwellMs),
             sizeof(DataPoint));
    // Enough to finish the read, because it is sent with a settle time of 0.
    clock_.advance(dwellMs);
    EXPECT_TRUE(request->done());
    EXPECT_EQ(request->status(), STATUS_SUCCESS);
    return request->point();
  }
};

TEST_F(ScanTest, ScanAcrossCarbonOneSShowsItsPeakAtItsBindingEnergy) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  double peakEnergy = 0;
  unsigned peak = 0;
  double farSum = 0;
  int farReads = 0;
  for (double energy = 270; energy <= 300; energy += 0.25) {
    const unsigned centre = readAt(energy).data[64];
    if (centre > peak) {
      peak = centre;
      peakEnergy = energy;
    }
    // The 20 reads from 270 to 274.75 lie almost 10 eV off the line and serve as background.
    if (energy < 275) {
      farSum += centre;
      ++farReads;
    }
  }
  // The tolerance is two scan steps of 0.25 eV.
  EXPECT_NEAR(peakEnergy, 284.8, 0.5);
  EXPECT_GT(peak, 3 * farSum / farReads);
}

TEST_F(ScanTest, ChannelsAboveTheCentreSeeHigherBindingEnergies) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  const DataPoint point = readAt(282.8, 2000);
  const auto top = std::max_element(std::begin(point.data), std::end(point.data)) - std::begin(point.data);
  // The analyzer is set 2 eV below the line, which is 16.7 channels, so the peak is expected near
  // channel 80.7.
  const double expected = 64 + (284.8 - 282.8) / channelWidth;
  EXPECT_NEAR(static_cast<double>(top), expected, 3.0);
}

// Whatever the analyzer's setting, the detector counts: the electrons the lens passes, else its dark counts.
TEST_F(ScanTest, EveryAnalyzerSettingCounts) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  struct Setting {
    const char* what;
    ULONG vr, v1;
  };
  const Setting settings[] = {
      {"the start-up words", 0, 0},
      {"V1 far off its line", vrFor(600), 0},
      {"between the lines", vrFor(700), v1OnLine(vrFor(700))},
      // Just above the pass energy: the retard word is never negative.
      {"low kinetic energy", vrFor(1370), v1OnLine(vrFor(1370))},
  };
  for (const auto& [what, vr, v1] : settings) {
    auto request = send(AcqdrvIoctlDetectorRead, readRecord(vr, v1, 0, 200), sizeof(DataPoint));
    clock_.advance(200);
    ASSERT_TRUE(request->done()) << what;
    const DataPoint point = request->point();
    EXPECT_GT(std::accumulate(std::begin(point.data), std::end(point.data), 0u), 10u) << what;
  }
}

TEST_F(ScanTest, TheSampleIsWhatTheModelTableSays) {
  sim::SpectrumModel model;
  model.backgroundIntensity = 10;
  model.lines = {{"X 1s", 500.0, 20000, 1.0, 0, 0, 0}};
  ASSERT_EQ(startDriver(model), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  // This model has no line at 284.8, only background. The floor of 1 keeps the comparison
  // meaningful when no count at all falls there: the line must then exceed 10.
  EXPECT_GT(readAt(500.0).data[64], 10 * std::max<unsigned>(1, readAt(284.8).data[64]));
}

}  // namespace
}  // namespace acqdrv_test
