// Date text read by hand: any bytes, answered without backtracking; a date read is shown
// and read back as the same second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "testing/Promise.h"
#include "com/Date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto date = com::parseDate(text);
  if (!date) return 0;
  check(size <= com::kLongestDateText, "text longer than any date form is refused");
  if (!com::isDateInRange(*date)) return 0;
  const auto again = com::parseDate(com::formatDate(*date));
  check(again && std::fabs(*again - *date) < 1.0 / 86400, "a shown date reads back as the same second");
  return 0;
}
