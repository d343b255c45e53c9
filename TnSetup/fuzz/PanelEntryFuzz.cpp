// Any text typed into a number cell of the control panel: what is taken is a finite number
// from 0 to the 32-bit limit, an integer is taken only where a real is, and the stored
// text reads back as the number taken.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PanelEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto real = setup::leadingReal(text);
  if (real && (!std::isfinite(*real) || *real < 0 || *real > 2147483647.0 ||
               std::strtod(setup::numberText(*real).c_str(), nullptr) != *real))
    std::abort();
  const auto integer = setup::leadingInteger(text);
  if (integer && (!real || *integer < 0 || setup::leadingInteger(setup::numberText(*integer)) != integer)) std::abort();
  return 0;
}
