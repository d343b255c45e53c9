#pragma once
// Numbers as text in the C locale: "." is the decimal point whatever the
// process's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spectrel {

// Blanks and control characters removed from both ends.
std::string_view TrimBlanks(std::string_view text);

// A finite decimal number, optionally signed and surrounded by blanks.
std::optional<double> ReadDecimal(std::string_view text);
// A decimal number as ReadDecimal reads it; other text fails with "'abc' is not a valid floating point value".
double DecimalValue(std::string_view text);
// A 32-bit decimal integer, optionally signed and surrounded by blanks.
std::optional<std::int32_t> ReadInteger(std::string_view text);

// The number with six significant digits in the shorter of fixed and
// exponential notation, without trailing zeros (printf's %g).
std::string FormatG(double value);

}  // namespace spectrel
