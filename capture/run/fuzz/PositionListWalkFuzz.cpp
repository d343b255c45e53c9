// Position lists as position-table rows carry them. The walk either ends or raises an error (an
// empty entry, a number beyond a long); it gives at most one entry more than the text has commas,
// and only its final entry is marked as the last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "vornrun/PositionListWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t commas = 0;
  for (char c : text) commas += c == ',';
  vornrun::PositionListWalk walk(text);
  std::size_t entries = 0;
  bool ended = false;
  try {
    while (const auto entry = walk.next()) {
      if (ended || ++entries > commas + 1) std::abort();
      ended = entry->lastEntry;
    }
    if (!text.empty() && !ended) std::abort();
  } catch (const std::exception&) {}
  return 0;
}
