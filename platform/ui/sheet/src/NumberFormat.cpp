/*
 * Turns cell values into display text and reads text back as a number; a number format affects
 * numbers alone, other kinds go straight to displayText.
 */
#include "sheet/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <strings.h>

#include "vb/Conversions.h"
#include "vb/Format.h"

namespace sheet {

std::string formattedText(const Value& value, std::string_view numberFormat) {
  if (value.kind != Value::Kind::Number) return displayText(value);
  // The length is tested first because a string_view need not end in a null byte.
  if (numberFormat.empty() || (numberFormat.size() == 7 && strncasecmp(numberFormat.data(), kGeneral, 7) == 0))
    return vb::CStr(value.number);
  std::string text = vb::Format(value.number, numberFormat);
  // A value that rounds to nothing shows no sign.
  if (text.size() > 1 && text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
  // A lone minus is too short for the check above and shows as nothing.
  return text == "-" ? "" : text;
}

std::string displayText(const Value& value) {
  switch (value.kind) {
    case Value::Kind::Empty: return {};
    case Value::Kind::Number: return vb::CStr(value.number);
    case Value::Kind::Bool: return value.number != 0 ? "TRUE" : "FALSE";
    default: return value.text;
  }
}

// Use `number` only after true: "12a" stores 12 yet fails.
bool numericText(std::string_view text, double& number) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars also accepts "inf" and "nan"; isfinite turns them away.
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(number);
}

}  // namespace sheet
