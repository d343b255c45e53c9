/*
 * Times the two searches of the cross-section table, by binding energy and by line name, on a
 * table made before the timed loop; the goals stand in the labels only and are not enforced.
 */
#include <benchmark/benchmark.h>

#include "xsectacore/ScofLookup.h"

namespace {

void EntriesByBEOverTheTable(benchmark::State& state) {
  TScofLookup lookup;
  std::size_t found = 0;
  for (auto _ : state) {
    for (double e = 0; e < 1500; e += 10) found += lookup.EntriesByBE(e, false).size();
  }
  benchmark::DoNotOptimize(found);
  state.SetLabel("150 lookups over 832 rows; goal <= 2 ms per iteration");
}
BENCHMARK(EntriesByBEOverTheTable)->Unit(benchmark::kMicrosecond);

void TenThousandFindLine(benchmark::State& state) {
  TScofLookup lookup;
  const char* names[] = {"au 4f7", "C 1s", "cu a", "Si2p", "zz 9q"};
  std::size_t found = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      // FindLine overwrites its argument with the normal form, so each call needs a fresh copy.
      std::string name = names[i % 5];
      found += lookup.FindLine(name) != nullptr;
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetLabel("goal <= 5 ms per 10,000 calls");
}
BENCHMARK(TenThousandFindLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
