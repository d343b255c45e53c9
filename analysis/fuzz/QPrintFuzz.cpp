// Hostile "QPrint.ini" texts through the settings reader: whatever it reads, writing the settings
// and reading them back gives the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "QPrintSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const analysis::QPrintSettings read =
      analysis::ReadQPrintText(std::string_view(reinterpret_cast<const char*>(data), size));
  const analysis::QPrintSettings again = analysis::ReadQPrintText(analysis::QPrintText(read));
  if (!(again == read)) std::abort();
  return 0;
}
