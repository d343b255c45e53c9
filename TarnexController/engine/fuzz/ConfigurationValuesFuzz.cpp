// Detector values from the registry, as the configuration reader takes them, and the merge
// table a scan then sets up over them. The input is three lines: the detector width, the
// coefficient text and the scan's step. What the reader keeps is a detector the instrument can
// have, and a table that is built fits a spectrum; a consistency check's box is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "controllercore/ConfigEntries.h"
#include "controllercore/ConfigurationReader.h"
#include "controllercore/DetectorCoefficients.h"
#include "engine/Merge.h"
#include "controllercore/NumberText.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"
#include "trace/Trace.h"

namespace {

using namespace controller;

struct Session {
  Session() {
    trace::setCheckHook([](std::string_view) { std::abort(); });
  }
  testing::TempMachineRoot root;
};

// The next line of the input, without its line feed.
std::string_view nextLine(std::string_view& text) {
  const auto end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

void checkTable(const CoefficientSet& coefficients, bool linearised, double stepsize) {
  const ChannelPositions positions(coefficients, linearised);
  try {
    const MergeTable table = ComputeMergeC(positions, stepsize);
    if (table.cells.size() > MostSpectrumPoints + 2 * kDetectorChannels) std::abort();
    if (table.highestOffset - table.lowestOffset > MostSpectrumPoints + 2) std::abort();
  } catch (const std::exception&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Session session;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string width(nextLine(text));
  const std::string coefficients(nextLine(text));
  const auto stepsize = readDouble(nextLine(text));
  try {
    registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Configuration)).writeString("DetWidthRes1", width);
    registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Detector))
        .writeString("DetConstantsRes1", coefficients);
  } catch (const std::exception&) {
    return 0;  // text the registry cannot hold (a zero byte)
  }
  InitializeFromRegistry(true);
  const CoefficientSet kept = detectorCoefficients()[0];
  if (!PossibleDetectorWidth(GetDetWidth(0)) || !PossibleCoefficients(kept)) std::abort();
  if (stepsize && *stepsize > 0) {
    checkTable(kept, false, *stepsize);
    checkTable(kept, true, *stepsize);
  }
  return 0;
}
