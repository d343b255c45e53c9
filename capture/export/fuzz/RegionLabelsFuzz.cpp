// Region names as documents carry them, any bytes: the labels are those of a parsed name
// ("symbol transition", a transition of one to three characters) or the name itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vornexport/RegionLabels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view region(reinterpret_cast<const char*>(data), size);
  const vornexport::RegionLabels labels = vornexport::parseRegion(region);
  if (labels.transition.empty()) {
    if (labels.blockIdentifier != region) std::abort();
    if (labels.species != region && labels.species != "None") std::abort();
  } else {
    if (labels.transition.size() > 3 || labels.species.empty() || labels.species.size() > 2) std::abort();
    if (labels.blockIdentifier != labels.species + " " + labels.transition) std::abort();
  }
  return 0;
}
