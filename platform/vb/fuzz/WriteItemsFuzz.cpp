// Sequential-file text as the recovery file's reader meets it: any bytes give items or one
// of the reader's own errors, and items read are written and read back unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "com/ComError.h"
#include "vb/WriteItems.h"

namespace {

bool same(const vb::WriteItem& a, const vb::WriteItem& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    return *x == y || (std::isnan(*x) && std::isnan(y)) || std::fabs(*x - y) <= 1e-14 * std::fabs(*x);
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<vb::WriteItem> items;
  try {
    items = vb::readItems(text);
  } catch (const com::ComError& error) {
    if (error.vbNumber() != 13 && error.vbNumber() != 62) std::abort();
    return 0;
  }
  const auto again = vb::readItems(vb::writeItems(items));
  if (again.size() != items.size()) std::abort();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!same(items[i], again[i])) std::abort();
  return 0;
}
