#pragma once
// Cell texts: numbers in a number format, values as a formula joins them.
#include <string>
#include <string_view>

#include "sheet/Value.h"

namespace sheet {

inline constexpr const char* kGeneral = "General";

// "General" (or empty) shows up to 15 significant digits; other formats are digit patterns
// ("0.00", "##########.000", "#": blank for zero), halves rounded away from zero.
std::string formattedText(const Value& value, std::string_view numberFormat);
// As General shows it: TRUE and FALSE for truth values, errors by their text.
std::string displayText(const Value& value);
// The whole text, blanks around it aside, as a decimal number.
bool numericText(std::string_view text, double& number);

}  // namespace sheet
