// Time texts as operators type them into script rows. A text either converts without a message
// or fails with 0 and one of the two messages; a text of at most three one- or two-digit fields
// never gives more than 99 hours.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vornrun/TimeConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool error = false;
  std::string message = "stale";
  const double seconds = vornrun::Time_Sec_Convert(text, error, message);
  if (error != !message.empty()) std::abort();
  if (error && seconds != 0) std::abort();
  if (!error && text.find(':') != std::string::npos && (seconds < 0 || seconds > 99 * 3600 + 99 * 60 + 99))
    std::abort();
  if (!error && std::isnan(seconds) && text.find(':') != std::string::npos) std::abort();
  return 0;
}
