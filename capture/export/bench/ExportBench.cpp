// The VAMAS and the .xlsx export of 200 spectra of 2,000 points, each with two fitted groups of
// two peaks. Goals: VAMAS at most 1 s, .xlsx at most 5 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "com/Module.h"
#include "testing/TempMachineRoot.h"
#include "ui/DialogService.h"
#include "vornexport/ExportCode.h"
#include "vornexport/VamasMRSExporter.h"
#include "vornexporttesting/SampleDocuments.h"
#include "workbook/BookBuilder.h"

namespace {

using namespace vornexport::testing;

constexpr int kSpectra = 200;
constexpr int kPoints = 2000;
constexpr LONG kGroupPoints = 200;

com::ComPtr<IEDoc> largeDocument() {
  auto doc = makeDocument();
  for (int s = 0; s < kSpectra; ++s) {
    DatasetSpec spec;
    spec.counts.resize(kPoints);
    // Counts run from 1000 to 1499 and shift with the spectrum's number, so neighbouring spectra
    // differ. Point 14 of spectrum 0 is 1000 + 518 % 500 = 1018.
    for (int i = 0; i < kPoints; ++i) spec.counts[static_cast<std::size_t>(i)] = 1000 + (i * 37 + s) % 500;
    spec.region = s % 2 ? "O1s" : "C1s";
    auto dataset = addDataset(doc.get(), spec);
    // The last index is inclusive, so the groups cover points 100 to 299 and 900 to 1099, apart
    // from each other and inside the 2,000 points.
    for (LONG start : {100L, 900L}) {
      const std::vector<LONG> shape(static_cast<std::size_t>(kGroupPoints), 50);
      addFittedGroup(dataset.get(), start, start + kGroupPoints - 1, std::vector<LONG>(kGroupPoints, 1100),
                     {{"A", "", shape}, {"B", "", shape}});
    }
  }
  return doc;
}

// Members are initialised in this order, and it matters: the library is registered before the
// document is built from its classes, and the document is released before the temporary root goes.
struct Fixture {
  testing::TempMachineRoot root;
  HRESULT registered = com::registerServerLibrary(SPECTREL_LIBRARY);
  com::ComPtr<IEDoc> doc = largeDocument();
};

// Built on first use and shared by both benchmarks, which fetch it before their timed loops.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void VamasExport(benchmark::State& state) {
  IEDoc* doc = fixture().doc.get();
  for (auto _ : state) {
    std::ostringstream out;
    vornexport::VamasMRSExporter().Export(doc, out, true);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetLabel("goal: at most 1 s for 200 spectra of 2,000 points");
}
BENCHMARK(VamasExport)->Unit(benchmark::kMillisecond);

void XlsxExport(benchmark::State& state) {
  IEDoc* doc = fixture().doc.get();
  const std::string path = (fixture().root.path() / "Results.xlsx").string();
  for (auto _ : state) {
    // Creating and destroying the book is part of the measured time.
    workbook::BookBuilder book(path);
    if (!vornexport::ExportCode::ExportDocToExcel(doc, true, book)) state.SkipWithError("the export failed");
  }
  state.SetLabel("goal: at most 5 s for 200 spectra of 2,000 points, two fitted groups each");
}
// Fixed at one iteration, so the figure is a single timing and not an average.
BENCHMARK(XlsxExport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
