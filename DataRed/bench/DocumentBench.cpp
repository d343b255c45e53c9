// A document of 1,000 datasets of 2,000 points: building it, setting and reading every
// dataset's counts through the Data property.
#include <benchmark/benchmark.h>

#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "testing/TempMachineRoot.h"

namespace {

// Objects are created by ProgID: the library is registered in a machine root of the benchmark's own.
struct RegisteredLibrary {
  // As a member it is built before the constructor body runs, so the root is in place when the
  // library is registered.
  testing::TempMachineRoot machineRoot;
  RegisteredLibrary() { COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY)); }
} const registeredLibrary;

constexpr int kDatasets = 1000;
constexpr LONG kPoints = 2000;

// The counts are a ramp from the seed: seed 3 gives 3 to 2002, so no two datasets hold the same
// values.
com::Variant countsVariant(LONG seed) {
  std::vector<LONG> counts(kPoints);
  for (LONG i = 0; i < kPoints; ++i) counts[static_cast<std::size_t>(i)] = seed + i;
  return com::Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach());
}

com::ComPtr<IEDoc> buildDocument() {
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc->get_Datasets(datasets.out()));
  for (int i = 0; i < kDatasets; ++i) {
    auto dataset = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
    COM_CHECK(dataset->put_Data(countsVariant(i)));
    COM_CHECK(datasets->Add(dataset));
  }
  return doc;
}

void BuildDocument(benchmark::State& state) {
  // The temporary document is released at the end of this statement, so its release is timed with
  // the building.
  for (auto _ : state) benchmark::DoNotOptimize(buildDocument().get());
  state.SetItemsProcessed(state.iterations() * kDatasets);
}
BENCHMARK(BuildDocument)->Unit(benchmark::kMillisecond);

void ReadAllCounts(benchmark::State& state) {
  // Built before the loop so that only the reads are timed.
  auto doc = buildDocument();
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc->get_Datasets(datasets.out()));
  for (auto _ : state) {
    // Items are numbered from 1, so the loop runs from 1 to 1000 inclusive.
    for (LONG i = 1; i <= kDatasets; ++i) {
      com::ComPtr<ISpectrumDataset> dataset;
      COM_CHECK(datasets->get_Item(com::Variant(i), dataset.out()));
      // Declared inside the loop so that get_Data receives a fresh variant for each dataset, not
      // one still holding the previous array.
      com::Variant data;
      COM_CHECK(dataset->get_Data(&data));
      benchmark::DoNotOptimize(data.parray);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDatasets);
}
BENCHMARK(ReadAllCounts)->Unit(benchmark::kMillisecond);

}  // namespace
