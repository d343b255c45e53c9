/*
 * Does date arithmetic by taking a DATE apart into calendar parts or whole seconds and building a
 * new one from the result. Years and months go through addMonths; days, hours, minutes and seconds
 * go through secondsOf and fromSeconds. Inputs are range-checked before they are taken apart, and
 * sums are held to the years 100 to 9999. The current time and the offset from GMT come from the
 * system's local time zone.
 */
#include "vb/Dates.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "com/Date.h"
#include "vb/Errors.h"

namespace vb {
namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr int kFirstYear = 100, kLastYear = 9999;

// Division in C++ cuts towards zero; this steps down when the signs differ and a remainder is
// left, so -1 second falls on day -1 and not day 0.
long long floorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

long long secondsOf(DATE date) {
  com::DateParts p = com::dateParts(date);
  // The day number is built from the parts at midnight, not cut from date, because the time
  // fraction of a negative DATE still counts forward from midnight: -1.25 is 06:00 on day -1.
  auto day = static_cast<long long>(com::makeDate({p.year, p.month, p.day}));
  return day * kSecondsPerDay + p.hour * 3600 + p.minute * 60 + p.second;
}

DATE fromSeconds(long long seconds) {
  long long day = floorDiv(seconds, kSecondsPerDay);
  long long rest = seconds - day * kSecondsPerDay;
  com::DateParts p = com::dateParts(static_cast<DATE>(day));
  p.hour = static_cast<int>(rest / 3600);
  p.minute = static_cast<int>(rest / 60 % 60);
  p.second = static_cast<int>(rest % 60);
  return com::makeDate(p);
}

DATE addMonths(DATE date, long long months) {
  com::DateParts p = com::dateParts(date);
  // Months are counted from zero so that division splits them again: December 1999 plus one is
  // 24000, which is year 2000, month 1.
  long long total = p.year * 12LL + (p.month - 1) + months;
  if (total < kFirstYear * 12LL || total > kLastYear * 12LL + 11) raise(kInvalidCall);
  p.year = static_cast<int>(total / 12);
  p.month = static_cast<int>(total % 12) + 1;
  // Without this, 31 January plus one month would name a day February lacks.
  p.day = std::min(p.day, com::daysInMonth(p.year, p.month));
  return com::makeDate(p);
}

DATE addSeconds(DATE date, long long seconds) {
  static const long long first = secondsOf(com::makeDate({kFirstYear, 1, 1}));
  static const long long last = secondsOf(com::makeDate({kLastYear, 12, 31, 23, 59, 59}));
  long long total = secondsOf(date) + seconds;
  if (total < first || total > last) raise(kInvalidCall);
  return fromSeconds(total);
}

long long secondsPer(std::string_view interval) {
  if (interval == "d") return kSecondsPerDay;
  if (interval == "h") return 3600;
  if (interval == "n") return 60;
  if (interval == "s") return 1;
  raise(kInvalidCall);
}

DATE checkedRange(DATE date) {
  if (!com::isDateInRange(date)) raise(kInvalidCall);
  return date;
}

}  // namespace

DATE Now() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return com::makeDate(
      {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

long HoursAheadOfGmt(DATE local) {
  std::time_t moment = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  if (com::isDateInRange(local) && com::dateParts(local).year >= 1970) {
    const com::DateParts p = com::dateParts(local);
    std::tm given{};
    given.tm_year = p.year - 1900;
    given.tm_mon = p.month - 1;
    given.tm_mday = p.day;
    given.tm_hour = p.hour;
    given.tm_min = p.minute;
    given.tm_sec = p.second;
    // A negative value lets mktime work out whether summer time applies at that moment.
    given.tm_isdst = -1;
    // On failure the current moment stays in use, as it does for dates before 1970.
    if (const std::time_t made = std::mktime(&given); made != static_cast<std::time_t>(-1)) moment = made;
  }
  std::tm zoned{};
  localtime_r(&moment, &zoned);
  return std::lround(static_cast<double>(zoned.tm_gmtoff) / 3600.0);
}

std::string DateText(DATE date) {
  if (!com::isDateInRange(date)) raise(kOverflow);
  return com::formatDate(date);
}

DATE CDate(std::string_view text) {
  // The length is tested first, so overlong text is refused unparsed.
  auto date = text.size() <= com::kLongestDateText ? com::parseDate(text) : std::nullopt;
  if (!date) raise(kTypeMismatch);
  return *date;
}

DATE TimeValue(std::string_view text) {
  DATE date = CDate(text);
  // A time alone lies on day zero, from 0 up to but not including 1.
  if (date < 0 || date >= 1) raise(kTypeMismatch);
  return date;
}

DATE DateAdd(std::string_view interval, std::int32_t number, DATE date) {
  checkedRange(date);
  // The LL widens the product to 64 bits, so a large number cannot overflow before the range
  // check.
  if (interval == "yyyy") return addMonths(date, number * 12LL);
  if (interval == "m") return addMonths(date, number);
  return addSeconds(date, number * secondsPer(interval));
}

long DateDiff(std::string_view interval, DATE first, DATE second) {
  com::DateParts a = com::dateParts(checkedRange(first)), b = com::dateParts(checkedRange(second));
  if (interval == "yyyy") return b.year - a.year;
  // Counts month boundaries crossed, so 31 January to 1 February is 1.
  if (interval == "m") return (b.year - a.year) * 12 + (b.month - a.month);
  long long unit = secondsPer(interval);
  // Each side is floored before subtracting, which counts boundaries: 10:59 to 11:01 is one hour.
  return static_cast<long>(floorDiv(secondsOf(second), unit) - floorDiv(secondsOf(first), unit));
}

}  // namespace vb
