#pragma once
// Number conversions as Visual Basic does them, independent of the process locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// Whole numbers with ties to even; error 6 outside 16 or 32 bits.
std::int16_t CInt(double value);
std::int32_t CLng(double value);
// Rounds to the given number of decimals with ties to even; error 5 for negative decimals.
double Round(double value, int decimals = 0);
// Int rounds down, Fix towards zero.
double Int(double value);
double Fix(double value);

// The number at the start of the text, blanks anywhere ignored; 0 when there is none.
double Val(std::string_view text);
// Whether the text, blanks around it aside, is a number: sign, digits, a point, an exponent.
bool IsNumeric(std::string_view text);
// The text as a number; error 13 when it is none.
double CDbl(std::string_view text);
// "True" or "False" in any case, or a number (non-zero is True); error 13 otherwise.
bool CBool(std::string_view text);

// 15 significant digits, exponent form ("1E+15", "1E-05") beyond them.
std::string CStr(double value);
std::string CStr(bool value);

}  // namespace vb
