// The report of 100 cycles of 20 peaks each, written to its file. Goal: at most 2 s.
#include <benchmark/benchmark.h>

#include "Generator.h"
#include "LineNames.h"
#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "tabulontesting/FakeDepthProfile.h"
#include "testing/TempMachineRoot.h"
#include "workbook/BookBuilder.h"

namespace {

// Measures loading the lookup, building the report and finishing the book, together. The machine
// root comes first so that it outlives everything set up after it, and registration, settings and
// the profile stay outside the timed loop.
void HundredCyclesOfTwentyPeaks(benchmark::State& state) {
  testing::TempMachineRoot root;
  for (const char* library : {SPECTREL_LIBRARY, XSECTA_LIBRARY}) COM_CHECK(com::registerServerLibrary(library));
  auto key = registry::Key::create(HKEY_CURRENT_USER, "Software\\Corvane\\Xsecta");
  key.writeString("Mdb path", PROGRAM_DATABASE);
  key.writeDword("Hide prompt", 1);
  std::vector<std::vector<tabulon::testing::DatasetValues>> cycles;
  for (long c = 1; c <= 100; ++c) {
    tabulon::testing::DatasetValues dataset{.cycle = c};
    // Ids run "0", "7" up to "133" and energies from 100 to 670. The area depends on cycle and
    // peak, from 1000 to 2900 in cycle 100, so cycles differ in their values.
    for (int p = 0; p < 20; ++p)
      dataset.peaks.push_back({.chemicalId = std::to_string(p * 7), .be = 100.0 + p * 30, .area = 1000.0 + c * p});
    cycles.push_back({dataset});
  }
  auto profile = tabulon::testing::makeProfile(cycles);
  ILookup& lookup = tabulon::processLookup();
  for (auto _ : state) {
    VARIANT_BOOL loaded = VARIANT_FALSE;
    COM_CHECK(lookup.UISearchAndLoad(&loaded));
    auto book = std::make_shared<workbook::BookBuilder>(tabulon::freeReportPath(fs::dataFolder()).string());
    tabulon::writeReport(book, lookup, static_cast<IDepthProfile*>(profile.get()));
    book->finish();
  }
  state.SetLabel("goal: at most 2 s");
}
// Runs the whole function five times, setup included, and reports only the statistics over those
// runs.
BENCHMARK(HundredCyclesOfTwentyPeaks)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
