// "Scans/time" values as operators type them into script rows: a value gives a time in whole
// seconds (a text with a colon), a count of scans, a skipped row whose message was shown, or a
// run-time error the run reports; never both a time and a count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "com/ComError.h"
#include "vornrun/AcquisitionRow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const auto scans = vornrun::AcquisitionRow::scansTimeOf(text, "1", "Fuzz");
    const bool timed = text.find(':') != std::string::npos;
    if (scans.skip && (!timed || scans.seconds != 0 || scans.nscans != 0)) std::abort();
    if (timed ? scans.nscans != 0 || scans.seconds < 0 : scans.seconds != 0) std::abort();
  } catch (const com::ComError&) {}
  return 0;
}
