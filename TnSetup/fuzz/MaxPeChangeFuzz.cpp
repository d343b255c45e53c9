// Any registry text of the pass-energy limits: what is taken is five numbers of at least 0,
// and the text written for them reads back as the same numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MaxPeChange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto limits = setup::parseMaxPeChange(text);
  if (!limits) return 0;
  for (double limit : *limits)
    if (!(limit >= 0)) std::abort();
  const auto again = setup::parseMaxPeChange(setup::maxPeChangeText(*limits));
  if (!again) std::abort();
  for (std::size_t i = 0; i < limits->size(); ++i)
    if (std::abs((*again)[i] - (*limits)[i]) > 1e-5 * std::abs((*limits)[i]) &&
        !(std::isinf((*limits)[i]) && (*again)[i] == (*limits)[i]))
      std::abort();
  return 0;
}
