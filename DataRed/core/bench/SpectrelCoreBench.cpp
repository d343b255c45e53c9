// Spectrum arithmetic, smoothing, backgrounds, satellites and array packing on
// spectra of realistic and large size.
#include "spectrelcore/Background.h"
#include "spectrelcore/Calculus.h"
#include "spectrelcore/PackedArray.h"
#include "spectrelcore/Satellites.h"
#include "spectrelcore/Smoothing.h"
#include "spectrelcore/SpectrumMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace spectrel;

constexpr std::size_t spectrumPoints = 10000;

// A peak on a step over a sloping background, index 0 at the highest energy.
std::vector<std::int32_t> PeakCounts(std::size_t n) {
  // The shape depends on i / n alone, so it scales with the spectrum: the peak sits at index n / 2
  // and falls to 1/e of its height 0.02 n points away, 200 points for n = 10000.
  std::vector<std::int32_t> counts(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(n);
    const double step = x < 0.5 ? 4000.0 : 1000.0;
    // The last term adds a repeatable 0 to 22 counts in place of random noise, so every run works
    // on the same data. For n = 10000 and i = 5000 the sum is 1000 + 50000 + 11 = 51011.
    counts[i] = static_cast<std::int32_t>(step + 50000.0 * std::exp(-std::pow((x - 0.5) / 0.02, 2)) +
                                          static_cast<double>((i * 37) % 23));
  }
  return counts;
}

SpectrumData PeakSpectrum(double lowBe, double dBe) {
  SpectrumData spectrum;
  spectrum.Counts = PeakCounts(spectrumPoints);
  spectrum.LowBe = lowBe;
  spectrum.DBe = dBe;
  spectrum.History = "bench";
  return spectrum;
}

void AddWithResampling(benchmark::State& state) {
  const SpectrumData self = PeakSpectrum(100.0, 0.1);
  // Starts half a step above self, so the points of the two grids never coincide and the counts
  // cannot be added index by index.
  const SpectrumData other = PeakSpectrum(100.05, 0.1);
  for (auto _ : state) benchmark::DoNotOptimize(Add(self, other));
}
BENCHMARK(AddWithResampling);

// A spectrum of n points onto a grid shifted by a third of a step: linear in n, within 2x of numpy's interp.
void ResampleSpectrumPoints(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  SpectrumData spectrum;
  spectrum.Counts = PeakCounts(n);
  spectrum.LowBe = 100.0;
  spectrum.DBe = 0.05;
  for (auto _ : state) benchmark::DoNotOptimize(ResampleSpectrum(spectrum, 100.0 + 0.05 / 3.0, 0.05, false));
  // Gives the size to Complexity(), which fits the growth of the time over the three registered
  // sizes.
  state.SetComplexityN(state.range(0));
  // Any size other than 1000 and 10000 gets the goal for 100000, so a newly registered size needs
  // a branch of its own.
  const char* goal = n == 1000 ? "goal: <= 0.012 ms" : n == 10000 ? "goal: <= 0.16 ms" : "goal: <= 1.6 ms";
  state.SetLabel(goal);
}
BENCHMARK(ResampleSpectrumPoints)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void SavitzkyGolaySmooth(benchmark::State& state) {
  const SpectrumData spectrum = PeakSpectrum(100.0, 0.1);
  for (auto _ : state)
    benchmark::DoNotOptimize(Smooth(spectrum, SmthSavitskyGolay, static_cast<std::int32_t>(state.range(0))));
}
// The argument goes to Smooth as its third parameter, giving one light and one heavy case.
BENCHMARK(SavitzkyGolaySmooth)->Arg(4)->Arg(25);

void ShirleyBackground(benchmark::State& state) {
  const std::vector<std::int32_t> counts = PeakCounts(spectrumPoints);
  // The highest valid index, 9999 for 10000 points; the size itself would lie one past the end.
  const std::int32_t last = static_cast<std::int32_t>(spectrumPoints) - 1;
  for (auto _ : state) benchmark::DoNotOptimize(CalculateBackground(counts, last, last, 0, 5, BckShirley));
}
BENCHMARK(ShirleyBackground);

void DifferentiateSpectrum(benchmark::State& state) {
  const SpectrumData spectrum = PeakSpectrum(100.0, 0.1);
  for (auto _ : state) benchmark::DoNotOptimize(Differentiate(spectrum, {}, {}));
}
BENCHMARK(DifferentiateSpectrum);

void SubtractAluminiumSatellites(benchmark::State& state) {
  const std::vector<std::int32_t> counts = PeakCounts(spectrumPoints);
  // Created before the loop so that only the subtraction is timed.
  const TSatelliteGroup group = *TSatelliteGroup::CreateBuiltin(0);
  for (auto _ : state) benchmark::DoNotOptimize(SubtractSatellites(counts, 0.01, group));
}
BENCHMARK(SubtractAluminiumSatellites);

void PackMillionLongs(benchmark::State& state) {
  const std::vector<std::int32_t> counts = PeakCounts(1000000);
  // Each pass builds and frees the packed string, so its allocation is part of the time.
  for (auto _ : state) benchmark::DoNotOptimize(ArrayToDAO(PackedI4, counts.data(), counts.size()));
  // One pass counts as 4,000,000 bytes, the size of the raw values and not of the packed string.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * counts.size() * sizeof(std::int32_t)));
}
BENCHMARK(PackMillionLongs);

void UnpackMillionLongs(benchmark::State& state) {
  const std::vector<std::int32_t> counts = PeakCounts(1000000);
  const std::string packed = ArrayToDAO(PackedI4, counts.data(), counts.size());
  // Sized once, outside the timing. The memcpy below has no bounds check and relies on the
  // unpacked bytes being no more than the counts that were packed.
  std::vector<std::int32_t> unpacked(counts.size());
  for (auto _ : state) {
    // The result is a view and not a copy, so the memcpy is needed to put the values into a vector
    // of integers.
    const std::string_view bytes = DAOToArray(packed, PackedI4);
    std::memcpy(unpacked.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(unpacked.data());
  }
  // The rate is based on the packed string's size, unlike the packing benchmark, which uses the
  // raw values.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed.size()));
}
BENCHMARK(UnpackMillionLongs);

}  // namespace
