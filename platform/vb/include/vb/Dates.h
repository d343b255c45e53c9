#pragma once
// Dates as days since 1899-12-30 (day 0), the time of day the fraction.
#include <cstdint>
#include <string>
#include <string_view>

#include "com/Unknown.h"

namespace vb {

// The local date and time, to the second.
DATE Now();
// How many hours the machine's local time at that local date and time is ahead of GMT, to the
// nearest hour; a date before 1970, which the zone tables do not hold reliably, takes today's.
long HoursAheadOfGmt(DATE local);
// The one short date text the system writes and reads back: "m/d/yyyy h:mm:ss AM".
std::string DateText(DATE date);
// Text of the forms DateText writes, "yyyy-mm-dd[ hh:mm[:ss]]" or a time alone; error 13 otherwise.
DATE CDate(std::string_view text);
// A time alone, "h:mm[:ss][ AM|PM]", as a fraction of day 0; error 13 otherwise.
DATE TimeValue(std::string_view text);
// Intervals "yyyy", "m", "d", "h", "n", "s"; error 5 for others and outside the years 100 to 9999.
DATE DateAdd(std::string_view interval, std::int32_t number, DATE date);
// The interval's boundaries crossed from first to second.
long DateDiff(std::string_view interval, DATE first, DATE second);

}  // namespace vb
