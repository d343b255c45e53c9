/*
 * Cuts, searches and changes the case of texts, with positions counted from 1 as in Basic.
 * Positions and lengths pass through checkedStart and checkedLength, which raise an error for bad
 * values and turn positions into offsets from 0. Results are new strings, and the input views are
 * left as they were.
 */
#include "vb/Strings.h"

#include "vb/Errors.h"

namespace vb {
namespace {

std::size_t checkedLength(long length) {
  if (length < 0) raise(kInvalidCall);
  return static_cast<std::size_t>(length);
}

std::size_t checkedStart(long start) {
  if (start < 1) raise(kInvalidCall);
  return static_cast<std::size_t>(start - 1);
}

}  // namespace

std::string LTrim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return std::string(first == std::string_view::npos ? "" : text.substr(first));
}

std::string RTrim(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

// Blanks here are spaces alone; tabs and line ends stay.
std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

std::string Left(std::string_view text, long length) { return std::string(text.substr(0, checkedLength(length))); }

std::string Right(std::string_view text, long length) {
  // The cap keeps the subtraction below from wrapping round when length exceeds the text.
  std::size_t count = std::min(checkedLength(length), text.size());
  return std::string(text.substr(text.size() - count));
}

std::string Mid(std::string_view text, long start, std::optional<long> length) {
  std::size_t from = checkedStart(start);
  // substr throws when its start lies past the end, so such a start gives an empty text here.
  if (from >= text.size()) return {};
  return std::string(text.substr(from, length ? checkedLength(*length) : std::string_view::npos));
}

long InStr(std::string_view text, std::string_view sought) { return InStr(1, text, sought); }

long InStr(long start, std::string_view text, std::string_view sought) {
  std::size_t from = checkedStart(start);
  // An empty text is found at start itself, up to one past the last character: in "abc", start 4
  // gives 4 and start 5 gives 0.
  if (sought.empty()) return from <= text.size() ? start : 0;
  std::size_t at = from < text.size() ? text.find(sought, from) : std::string_view::npos;
  return at == std::string_view::npos ? 0 : static_cast<long>(at + 1);
}

std::string UCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
  // Empty text has no parts, not one empty part.
  if (text.empty()) return {};
  if (delimiter.empty()) return {std::string(text)};
  std::vector<std::string> parts;
  for (std::size_t at; (at = text.find(delimiter)) != std::string_view::npos;) {
    parts.emplace_back(text.substr(0, at));
    text.remove_prefix(at + delimiter.size());
  }
  // The rest after the last delimiter is a part even when empty: "a,,b," gives "a", "", "b" and
  // "".
  parts.emplace_back(text);
  return parts;
}

}  // namespace vb
