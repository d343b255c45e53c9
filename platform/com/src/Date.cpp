/*
 * Converts between DATE values, calendar fields and text. A DATE counts days from 1899-12-30 with
 * the time of day as its fraction, and both directions go through day numbers relative to
 * 1970-01-01. Parsing reads the text with DateReader into DateParts, checks the ranges and only
 * then calls makeDate; formatting goes back through dateParts, which refuses a value out of range.
 */
#include "com/Date.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "com/ComError.h"

namespace com {
namespace {

// Days since 1970-01-01 of a civil date.
long daysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end of a year. For 1970-01-01, y
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d) {
  // Undoes daysFromCivil. For z = 0, era is 4, doe 135080, yoe 369, doy 306 and mp 10, which gives
  // day 1, month 1 and, with the year carried on for January, 1970.
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// This is -25569. It has to stay above the next two constants, which use it while they are
// initialised in order of definition.
const long kEpochOffset = daysFromCivil(1899, 12, 30);
const double kFirstDate = static_cast<double>(daysFromCivil(100, 1, 1) - kEpochOffset);
const double kLastDate = static_cast<double>(daysFromCivil(9999, 12, 31) - kEpochOffset);

// Reads the date and time forms left to right, without backtracking.
class DateReader {
 public:
  explicit DateReader(std::string_view text) : s_(text) {}

  std::size_t mark() const { return i_; }
  void reset(std::size_t mark) { i_ = mark; }
  bool atEnd() const { return i_ == s_.size(); }
  void skipBlanks() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool take(char c) {
    if (i_ == s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }

  // "yyyy-m-d" after blanks.
  bool isoDate(DateParts& p) {
    std::size_t start = i_;
    skipBlanks();
    if (number(4, 4, p.year) && take('-') && number(1, 2, p.month) && take('-') && number(1, 2, p.day)) return true;
    i_ = start;
    // The year or month may already have been stored, so the fields are cleared for the next form
    // to be tried.
    p = DateParts{};
    return false;
  }
  // "m/d/yyyy" (a year of three or four digits).
  bool usDate(DateParts& p) {
    std::size_t start = i_;
    if (number(1, 2, p.month) && take('/') && number(1, 2, p.day) && take('/') && number(3, 4, p.year)) return true;
    i_ = start;
    p = DateParts{};
    return false;
  }
  // "h:mm[:ss]", with " AM" or " PM" where the form allows it.
  bool time(DateParts& p, bool withHalfDay) {
    std::size_t start = i_;
    // Works on a copy, so a failed attempt leaves the date already in p untouched.
    DateParts t = p;
    if (!(number(1, 2, t.hour) && take(':') && number(2, 2, t.minute))) {
      i_ = start;
      return false;
    }
    std::size_t beforeSeconds = i_;
    // Seconds are optional: after "10:30:" the reader goes back to the second colon, and the
    // caller then finds text left over.
    if (!(take(':') && number(2, 2, t.second))) i_ = beforeSeconds;
    if (withHalfDay) {
      std::size_t beforeHalf = i_;
      skipBlanks();
      if (!halfDay(t)) i_ = beforeHalf;
    }
    p = t;
    return true;
  }

 private:
  bool number(std::size_t minDigits, std::size_t maxDigits, int& out) {
    std::size_t start = i_;
    int value = 0;
    // Stops at maxDigits even if more digits follow, so "12345-1-1" reads 1234 and then fails on
    // the missing dash.
    while (i_ < s_.size() && i_ - start < maxDigits && std::isdigit(static_cast<unsigned char>(s_[i_])))
      value = value * 10 + (s_[i_++] - '0');
    if (i_ - start < minDigits) {
      i_ = start;
      return false;
    }
    out = value;
    return true;
  }
  // "AM" or "PM" in either case: moves a 12-hour clock hour onto the 24-hour clock.
  bool halfDay(DateParts& t) {
    if (s_.size() - i_ < 2) return false;
    char half = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_])));
    char m = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_ + 1])));
    if ((half != 'A' && half != 'P') || m != 'M') return false;
    i_ += 2;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    t.hour = t.hour < 1 || t.hour > 12 ? 24 : t.hour % 12 + (half == 'P' ? 12 : 0);  // 24 is refused later
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

DATE makeDate(const DateParts& p) {
  double days = static_cast<double>(
      daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kEpochOffset);
  double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  // Before the epoch the whole part is negative but the time still counts as a positive fraction:
  // 1899-12-29 06:00 is -1 - 0.25 = -1.25.
  return days >= 0 ? days + time : days - time;
}

DateParts dateParts(DATE date) {
  if (!isDateInRange(date)) fail(DISP_E_OVERFLOW);
  // Truncating toward zero splits -1.25 into day -1 and 0.25, that is 06:00 on 1899-12-29.
  double dayPart = std::trunc(date);
  double frac = std::fabs(date - dayPart);
  // Rounding to the nearest second absorbs the small error of a time stored as a binary fraction.
  long seconds = std::lround(frac * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    dayPart += date >= 0 ? 1 : -1;
  }
  DateParts p;
  civilFromDays(static_cast<long>(dayPart) + kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

std::string formatDate(DATE date) {
  DateParts p = dateParts(date);
  // The time fields are copied from p, so only the date decides. Day 0 prints as a time alone,
  // even at midnight, when it gives "12:00:00 AM"; another date at midnight prints without a time.
  bool hasDate = p != DateParts{1899, 12, 30, p.hour, p.minute, p.second};
  bool hasTime = p.hour || p.minute || p.second || !hasDate;
  std::string out;
  char buf[48];
  if (hasDate) {
    std::snprintf(buf, sizeof buf, "%d/%d/%d", p.month, p.day, p.year);
    out = buf;
  }
  if (hasTime) {
    int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    std::snprintf(buf, sizeof buf, "%s%d:%02d:%02d %s", out.empty() ? "" : " ", h12, p.minute, p.second,
                  p.hour < 12 ? "AM" : "PM");
    out += buf;
  }
  return out;
}

std::optional<DATE> parseDate(std::string_view text) {
  if (text.size() > kLongestDateText) return std::nullopt;
  DateReader r(text);
  DateParts p;
  bool hasDate = r.isoDate(p);
  bool hasTime = false;
  if (hasDate) {
    std::size_t mark = r.mark();
    // The time after an ISO date is optional and has no AM or PM. If it does not parse, the reader
    // returns to the end of the date and the check for leftover text decides.
    if (!((r.take(' ') || r.take('T')) && r.time(p, false))) r.reset(mark);
  } else {
    r.skipBlanks();
    hasDate = r.usDate(p);
    r.skipBlanks();
    hasTime = r.time(p, true);
    if (!hasDate && !hasTime) return std::nullopt;
  }
  r.skipBlanks();
  if (!r.atEnd()) return std::nullopt;
  // These ranges come first because daysInMonth indexes its table by month. An hour of 24, set for
  // a bad AM or PM time, is refused here too.
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 59)
    return std::nullopt;
  if (hasDate && p.day > daysInMonth(p.year, p.month)) return std::nullopt;
  return makeDate(p);
}

int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year and 1900 is not. The month must be 1 to 12.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// The upper bound lies one day past the last date and is excluded, so all of 9999-12-31 is in
// range. NaN fails both comparisons.
bool isDateInRange(DATE date) { return date >= kFirstDate && date < kLastDate + 1; }

}  // namespace com
