/*
 * Turns typed times into seconds, and seconds into a DATE. Time_Sec_Convert takes plain numbers as
 * they are; text with colons is filled up by normalised, split by fieldsOf and added up field by
 * field, each passing isField first.
 */
#include "vornrun/TimeConversion.h"

#include <stdexcept>
#include <vector>

#include "vb/Conversions.h"

namespace vornrun {
namespace {

constexpr const char* kUnreadable = "Time format can not be converted to seconds.  Please correct input and try again.";
constexpr const char* kExtraCharacters = " The time input has extra characters.  Please correct and try again.";

bool isField(const std::string& field) {
  return !field.empty() && field.size() <= 2 && field.find_first_not_of("0123456789") == std::string::npos;
}

// Leading, trailing and doubled colons stand for zero fields.
std::string normalised(std::string text, bool& extra) {
  // The text must hold a colon, which the caller has checked. ":30" becomes "0:30", "5:" becomes
  // "5:0" and "1::30" becomes "1:0:30".
  if (text.front() == ':') text.insert(0, "0");
  const size_t first = text.find(':');
  const std::string behind = text.substr(first + 1);
  if (behind.empty()) return text + "0";
  if (behind.front() == ':') {
    const std::string rest = behind.substr(1);
    if (rest.empty()) return text.substr(0, first) + ":0:0";
    if (vb::IsNumeric(rest)) return text.substr(0, first) + ":0:" + rest;
    extra = true;
    return text;
  }
  if (text.back() == ':') text += "0";
  return text;
}

std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> fields;
  for (size_t from = 0;;) {
    const size_t colon = text.find(':', from);
    fields.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) return fields;
    from = colon + 1;
  }
}

}  // namespace

// A failure returns 0 with error set, and 0 is also a valid time, so callers must look at error.
double Time_Sec_Convert(const std::string& time, bool& error, std::string& message) {
  error = false;
  message.clear();
  auto fail = [&](const char* text) {
    error = true;
    message = text;
    return 0.0;
  };
  if (time.empty()) return fail(kUnreadable);
  if (vb::IsNumeric(time)) {
    // A number beyond a double, such as 1E312, is no time either.
    try {
      return vb::CDbl(time);
    } catch (const std::exception&) { return fail(kUnreadable); }
  }
  if (time.find(':') == std::string::npos) return fail(kUnreadable);
  bool extra = false;
  const std::string text = normalised(time, extra);
  if (extra) return fail(kExtraCharacters);
  const auto fields = fieldsOf(text);
  if (fields.size() > 3) return fail(kUnreadable);
  double seconds = 0;
  for (const auto& field : fields) {
    if (!isField(field)) return fail(kUnreadable);
    // Each further field moves the sum up by 60: "1:02:03" goes 1, 62, 3723, and "2:30" is 150.
    // Fields may exceed 59, so "90:00" is 5400.
    seconds = seconds * 60 + std::stod(field);
  }
  return seconds;
}

DATE SecondsToTime(double seconds) {
  const double x = seconds / 3600;
  const double hours = vb::Int(x);
  const double minutes = vb::Int((x - hours) * 60);
  // Seconds are rounded to whole ones, and a 60 carries by itself in the sum below: 59.6 gives 0
  // minutes and 60 seconds, or 60/86400 of a day, one full minute.
  const double secs = vb::Round(((x - hours) * 60 - minutes) * 60);
  return hours / 24 + minutes / 1440 + secs / 86400;
}

}  // namespace vornrun
