/*
 * Converts between numbers and text without regard to the locale's number format in the parsing
 * and six-decimal paths. Reading is strict: blanks around the text and a leading plus are dropped,
 * and what remains must be one complete number.
 */
#include "controllercore/NumberText.h"

#include <charconv>
#include <cmath>

#include "vb/Conversions.h"

namespace controller {

namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The whole text, blanks around it aside, as one number.
template <class Number>
std::optional<Number> readWhole(std::string_view text) {
  text = trimmed(text);
  // std::from_chars does not accept a leading plus itself.
  if (text.starts_with('+')) text.remove_prefix(1);
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters: "1253,6" stops at the comma and gives nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string sixDecimals(double value) {
  // The largest double has 309 digits before the point, so sign, point and six decimals still fit.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::string shortestText(double value) { return vb::CStr(value); }

std::optional<double> readDouble(std::string_view text) {
  const auto value = readWhole<double>(text);
  // std::from_chars also reads "inf" and "nan", which are refused here.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<std::int32_t> readInteger(std::string_view text) { return readWhole<std::int32_t>(text); }

}  // namespace controller
