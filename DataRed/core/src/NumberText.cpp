/*
 * Turns text into numbers and back without regard to locale. The readers trim blanks, drop one
 * plus sign and hand the rest to from_chars, which must consume it whole. Text that fails gives an
 * empty optional, except in DecimalValue, which throws with the trimmed text in its message.
 */
#include "spectrelcore/NumberText.h"

#include <charconv>
#include <cmath>

#include "spectrelcore/SpectrelError.h"

namespace spectrel {
namespace {

// The text without blanks and one leading plus sign, which from_chars refuses.
std::optional<std::string_view> Unsigned(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes a minus sign itself, so without this test "+-5" would read as -5.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  return text;
}

template <typename Number, typename... Format>
std::optional<Number> ReadWhole(std::string_view text, Format... format) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, format...);
  // Leftover characters refuse the text: "12a" stops at the a, and "1.5" read as an integer stops
  // at the point.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  // The cast keeps bytes above 127 from counting as blanks where char is signed.
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<double> ReadDecimal(std::string_view text) {
  const std::optional<std::string_view> digits = Unsigned(text);
  if (!digits) return std::nullopt;
  const std::optional<double> value = ReadWhole<double>(*digits, std::chars_format::general);
  // from_chars also reads "inf" and "nan"; they are refused here.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ReadInteger(std::string_view text) {
  const std::optional<std::string_view> digits = Unsigned(text);
  if (!digits) return std::nullopt;
  return ReadWhole<std::int32_t>(*digits, 10);
}

// Six significant digits: 1234567 gives 1.23457e+06.
std::string FormatG(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, error == std::errc() ? end : buffer);
}

double DecimalValue(std::string_view text) {
  if (const std::optional<double> value = ReadDecimal(text)) return *value;
  throw SpectrelError("'" + std::string(TrimBlanks(text)) + "' is not a valid floating point value");
}

}  // namespace spectrel
