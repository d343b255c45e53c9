#pragma once
// Format with the digit and time patterns the system uses, independent of the process locale.
#include <string>
#include <string_view>

#include "com/Unknown.h"

namespace vb {

// Digit patterns: '0' a digit always shown, '#' a digit shown when there is one, '.' the
// point (kept even with no decimals), ',' in the whole part groups thousands; text before
// and after is copied. Halves round away from zero. "" and "General Number" give CStr.
std::string Format(double value, std::string_view pattern);
// Time patterns: yyyy, yy, m, mm (minutes after an hour or before seconds), d, dd, h, hh,
// n, nn, s, ss; other characters are copied. Error 5 outside the years 100 to 9999.
std::string FormatDate(DATE date, std::string_view pattern);

}  // namespace vb
