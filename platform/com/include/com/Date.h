#pragma once
// DATE: days since 1899-12-30, the fraction the time of day (taken as positive for earlier days).
#include <optional>
#include <string>
#include <string_view>

#include "com/Unknown.h"

namespace com {

struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  friend bool operator==(const DateParts&, const DateParts&) = default;
};

DATE makeDate(const DateParts& parts);
// Outside the years 100 to 9999 (isDateInRange) both throw DISP_E_OVERFLOW.
DateParts dateParts(DATE date);
// "m/d/yyyy h:mm:ss AM" as CStr gives it: the date alone at midnight, the time alone on day 0.
std::string formatDate(DATE date);
// The longest text that can be a date: longer text is refused unread.
constexpr std::size_t kLongestDateText = 40;
// Reads "yyyy-mm-dd[ hh:mm[:ss]]", "m/d/yyyy[ h:mm[:ss][ AM|PM]]" and a time alone.
std::optional<DATE> parseDate(std::string_view text);
// Days of a month (1 to 12) of the proleptic Gregorian calendar.
int daysInMonth(int year, int month);
// Whether a date falls in the years 100 to 9999.
bool isDateInRange(DATE date);

}  // namespace com
