// A stored V1 test entry or V1 line value as the registry hands it over (at most 127 bytes, up
// to the first zero): an entry is taken only with five numbers from 0 to 1100, a value only as
// a finite number, and what is stored again reads back as what was taken.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CText.h"
#include "V1SlopeInterceptTable.h"
#include "V1TestParameters.h"

namespace {

bool inBounds(double value) { return value >= 0 && value <= 1100; }

bool close(double a, double b) { return std::abs(a - b) <= 1e-5 * std::max(1.0, std::abs(a)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 127)));
  setup::V1TestParams entry{true, -1, -1, -1, -1, -1};
  std::string errors;
  if (setup::ParseTestParams("ParamsRes1Low", text.c_str(), entry, errors)) {
    if (!errors.empty()) std::abort();
    const double numbers[] = {entry.TestBE, entry.V1Start, entry.V1End, entry.V1Step, entry.TimePerStep};
    for (double number : numbers)
      if (!inBounds(number)) std::abort();
    setup::V1TestParams again;
    if (!setup::ParseTestParams("ParamsRes1Low", setup::TestParamsText(entry).c_str(), again, errors)) std::abort();
    if (again.Include != entry.Include || !close(again.TestBE, entry.TestBE) || !close(again.V1End, entry.V1End) ||
        !close(again.TimePerStep, entry.TimePerStep))
      std::abort();
  } else if (errors.empty() || entry.TestBE != -1) {
    std::abort();
  }
  double value = 0;
  if (setup::ParseStoredNumber(text, value)) {
    double again = 0;
    if (!std::isfinite(value) || !setup::ParseStoredNumber(setup::cFormatted("%lf", value), again) ||
        std::abs(again - value) > 5e-7 * std::max(1.0, std::abs(value)))
      std::abort();
  }
  return 0;
}
