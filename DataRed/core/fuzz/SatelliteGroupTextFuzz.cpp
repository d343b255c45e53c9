// A satellite group read from any text, then written and subtracted from a small spectrum.
#include "spectrelcore/Satellites.h"
#include "spectrelcore/SpectrelError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const spectrel::TSatelliteGroup group(text);
    group.Serialize();
    const std::vector<std::int32_t> counts = {0, 1000, 0, 150, 50, 0, 7, 2000000000};
    for (double step : {1.0, 0.1, 1e-300}) spectrel::SubtractSatellites(counts, step, group);
  } catch (const SpectrelError&) {}
  return 0;
}
