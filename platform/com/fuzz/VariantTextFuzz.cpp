// Text changed to numbers, dates and booleans by the automation rules. The first input byte
// picks the type, the rest is the text (any bytes, zeros included).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "testing/Promise.h"
#include "com/Date.h"
#include "com/Variant.h"

namespace {

constexpr VARTYPE kTypes[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BOOL, VT_UI1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const VARTYPE type = kTypes[data[0] % std::size(kTypes)];
  const com::Variant text(com::Bstr::fromBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)));
  com::Variant out("unchanged");
  const HRESULT hr = VariantChangeType(&out, &text, 0, type);
  if (FAILED(hr)) {
    check(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW, "text is refused as a mismatch or an overflow");
    check(out == com::Variant("unchanged"), "a refusal leaves the destination alone");
    return 0;
  }
  check(out.vt == type, "the value has the type asked for");
  if (type == VT_DATE) check(com::isDateInRange(out.date), "a date falls in the years 100 to 9999");
  com::Variant shown;
  check(SUCCEEDED(VariantChangeType(&shown, &out, 0, VT_BSTR)), "the value can be shown as text");
  return 0;
}
