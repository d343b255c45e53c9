// Text read by the run-time: any bytes as a number, a date, a pattern or a list; only its
// own errors come out, the readers agree with each other, and a whole number rounds to itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testing/Promise.h"
#include "com/ComError.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vb/Errors.h"
#include "vb/Format.h"
#include "vb/Strings.h"

namespace {

// The number read, or the error it raised.
template <class Read>
long errorOf(Read&& read, double& value) {
  try {
    value = read();
    return 0;
  } catch (const com::ComError& error) { return error.vbNumber(); }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  double val = 0, number = 0, date = 0;
  const long valError = errorOf([&] { return vb::Val(text); }, val);
  check(valError == 0 || valError == vb::kOverflow, "Val raises nothing but overflow");
  const long numberError = errorOf([&] { return vb::CDbl(text); }, number);
  check(vb::IsNumeric(text) == (numberError != vb::kTypeMismatch), "IsNumeric says what CDbl reads");
  if (numberError == 0) {
    check(valError == 0 && val == number, "numeric text has the same Val");
    double rounded = 0, ignored = 0;
    check(errorOf([&] { return vb::Round(number); }, rounded) == 0, "a number read rounds");
    if (std::trunc(number) == number) check(rounded == number, "a whole number rounds to itself");
    const long shownError = errorOf([&] { return static_cast<double>(vb::DateText(number).size()); }, ignored);
    check(shownError == 0 || shownError == vb::kOverflow, "a number shown as a date is one or an overflow");
  }
  const long dateError = errorOf([&] { return vb::CDate(text); }, date);
  check(dateError == 0 || dateError == vb::kTypeMismatch, "CDate raises nothing but type mismatch");
  check(vb::Format(-1234.5678, text).size() <= 64 + 2 * size, "a pattern's text stays its size");
  check(vb::FormatDate(0.75, text).size() <= 4 * size, "a time pattern's text stays its size");
  const auto parts = vb::Split(text, ",");
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "," : "") + parts[i];
  check(joined == text, "Split's parts join back to the text");
  return 0;
}
