// Configuration texts from outside: a detector signature file and a coefficient text. A
// signature that loads holds finite numbers, and a coefficient set written and read back is
// written the same (a set near the largest double may not read back at all).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "controllercore/DetectorCoefficients.h"
#include "controllercore/SignatureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::istringstream in{std::string(text)};
  if (const auto signature = controller::readSignature(in)) {
    for (double factor : *signature) {
      if (!std::isfinite(factor)) std::abort();
    }
  }
  if (const auto set = controller::readCoefficientText(text)) {
    const std::string written = controller::coefficientText(*set);
    const auto again = controller::readCoefficientText(written);
    if (again && controller::coefficientText(*again) != written) std::abort();
  }
  return 0;
}
