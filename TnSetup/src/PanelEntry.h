#pragma once
// The numbers typed into the control panel's cells: unsigned, finite and within 32 bits.
#include <optional>
#include <string>

namespace setup {

// The real number the text begins with: digits or a point first, no sign or blank before
// it; none when there is none or it is not finite or beyond 32 bits.
std::optional<double> leadingReal(const std::string& text);
// The decimal integer the text begins with, when its leading real number passes too.
std::optional<int> leadingInteger(const std::string& text);
// The shortest text that reads back as `value`.
std::string numberText(double value);

}  // namespace setup
