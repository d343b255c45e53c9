#include "com/Date.h"

#include <cmath>
#include <cstdio>
#include <regex>

namespace com {
namespace {

// Days since 1970-01-01 of a civil date.
long daysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d) {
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

const long kEpochOffset = daysFromCivil(1899, 12, 30);

}  // namespace

DATE makeDate(const DateParts& p) {
  double days = static_cast<double>(daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kEpochOffset);
  double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  return days >= 0 ? days + time : days - time;
}

DateParts dateParts(DATE date) {
  double dayPart = std::trunc(date);
  double frac = std::fabs(date - dayPart);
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
  static const std::regex iso(R"(\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*)");
  static const std::regex us(
      R"(\s*(?:(\d{1,2})/(\d{1,2})/(\d{3,4}))?\s*(?:(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*)");
  std::cmatch m;
  std::string s(text);
  auto num = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  DateParts p;
  bool hasDate = false;
  if (std::regex_match(s.c_str(), m, iso)) {
    p = {num(1), num(2), num(3), num(4), num(5), num(6)};
    hasDate = true;
  } else if (std::regex_match(s.c_str(), m, us) && (m[1].matched || m[4].matched)) {
    hasDate = m[1].matched;
    if (hasDate) p = {num(3), num(1), num(2), 0, 0, 0};
    p.hour = num(4);
    p.minute = num(5);
    p.second = num(6);
    if (m[7].matched) {
      bool pm = m[7].str()[0] == 'P' || m[7].str()[0] == 'p';
      if (p.hour < 1 || p.hour > 12) return std::nullopt;
      p.hour = p.hour % 12 + (pm ? 12 : 0);
    }
  } else {
    return std::nullopt;
  }
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 59)
    return std::nullopt;
  if (hasDate) {
    DateParts check = dateParts(makeDate({p.year, p.month, p.day, 0, 0, 0}));
    if (check.day != p.day) return std::nullopt;
  }
  return makeDate(p);
}

}  // namespace com
