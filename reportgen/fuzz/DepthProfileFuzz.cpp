// The report of a depth profile whose cycles, peak names, line rows and values come from the
// input, built in a book that then computes its formulas: it is built or fails with an error.
#include <cstdint>

#include "CompTable.h"
#include "Generator.h"
#include "LineNames.h"
#include "com/Module.h"
#include "tabulontesting/FakeDepthProfile.h"
#include "testing/FuzzInput.h"
#include "testing/TempMachineRoot.h"
#include "workbook/BookBuilder.h"

namespace {

std::string text(testing::FuzzInput& input) { return input.bytes(input.byte() % 12); }

tabulon::testing::PeakValues peak(testing::FuzzInput& input) {
  return {.displayName = text(input),
          .chemicalId = text(input),
          .be = input.value<double>(),
          .area = input.value<double>(),
          .sensitivityFactor = input.value<double>(),
          .srcEnergy = input.value<double>(),
          .sensFactorExp = input.value<double>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static ILookup& lookup = []() -> ILookup& {
    for (const char* library : {SPECTREL_LIBRARY, XSECTA_LIBRARY}) COM_CHECK(com::registerServerLibrary(library));
    COM_CHECK(tabulon::processLookup().LoadDefaults());
    return tabulon::processLookup();
  }();
  testing::FuzzInput input(data, size);
  std::vector<std::vector<tabulon::testing::DatasetValues>> cycles(input.byte() % 4);
  for (auto& cycle : cycles) {
    tabulon::testing::DatasetValues dataset{.cycle = input.value<std::int32_t>(), .scans = input.byte()};
    for (int p = input.byte() % 6; p > 0; --p) dataset.peaks.push_back(peak(input));
    cycle.push_back(dataset);
  }
  auto profile = tabulon::testing::makeProfile(cycles);
  auto book = std::make_shared<workbook::BookBuilder>((machineRoot.path() / "unused.xlsx").string());
  try {
    tabulon::writeReport(book, lookup, static_cast<IDepthProfile*>(profile.get()));
  } catch (const std::exception&) {
    return 0;  // Execute answers it as its error (a value that is no number, a refused name)
  }
  book->book().recalculate();
  return 0;
}
