#pragma once
// Numbers as configuration text, always in the C locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace controller {

// Six decimals, as printf's "%lf".
std::string sixDecimals(double value);
// The shortest text of up to 15 significant digits.
std::string shortestText(double value);
// A decimal number with blanks around it.
std::optional<double> readDouble(std::string_view text);
// A signed 32-bit decimal integer with blanks around it.
std::optional<std::int32_t> readInteger(std::string_view text);

}  // namespace controller
