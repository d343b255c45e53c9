/*
 * Writes texts, numbers and flags as items and reads them back. Writing picks a form by the type
 * held in the variant, and ItemReader walks the text once with pos_ marking the next unread
 * character. On reading, the first character and the whole token decide the type again, so a
 * quoted "12" stays a text and a bare 12 becomes a number.
 */
#include "vb/WriteItems.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "vb/Errors.h"

namespace vb {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string number(double value) {
  // Whole numbers below 1e15 are written as plain integers without an exponent. The limit also
  // keeps the cast within long long.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr;
    return std::string(buffer, end);
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

bool separator(char c) { return c == ',' || c == '\r' || c == '\n'; }
bool blank(char c) { return c == ' ' || c == '\t'; }

class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {}

  std::vector<WriteItem> all() {
    std::vector<WriteItem> items;
    skipLineEnds();
    while (pos_ < text_.size()) {
      items.push_back(item());
      skipBlanks();
      // At most one comma is taken per item, so in "1,,2" the second comma meets an empty token
      // and raises "Type mismatch".
      if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
      // Taking line ends and blanks here means that blank lines or a trailing line end make no
      // extra item.
      skipLineEnds();
    }
    return items;
  }

 private:
  WriteItem item() {
    skipBlanks();
    // Quoted text goes its own way because it may hold commas and line ends.
    if (pos_ < text_.size() && text_[pos_] == '"') return quotedText();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !separator(text_[pos_])) ++pos_;
    std::string_view token = text_.substr(start, pos_ - start);
    while (!token.empty() && blank(token.back())) token.remove_suffix(1);
    if (token == "#TRUE#") return true;
    if (token == "#FALSE#") return false;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The number must fill the token: "12abc" stops early at the 'a' and is refused.
    if (token.empty() || error != std::errc() || end != token.data() + token.size()) raise(kTypeMismatch);
    return value;
  }

  std::string quotedText() {
    std::string text;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) raise(kInputPastEnd);
      const char c = text_[pos_++];
      if (c != '"') {
        text += c;
      } else if (pos_ < text_.size() && text_[pos_] == '"') {
        text += '"';
        ++pos_;
      } else {
        return text;
      }
    }
  }

  void skipBlanks() {
    while (pos_ < text_.size() && blank(text_[pos_])) ++pos_;
  }
  void skipLineEnds() {
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n' || blank(text_[pos_]))) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

namespace {

std::string itemText(const WriteItem& item) {
  if (const auto* text = std::get_if<std::string>(&item)) return quoted(*text);
  if (const auto* flag = std::get_if<bool>(&item)) return *flag ? "#TRUE#" : "#FALSE#";
  return number(std::get<double>(item));
}

}  // namespace

std::string writeItems(const std::vector<WriteItem>& items) {
  std::string out;
  for (const WriteItem& item : items) {
    out += itemText(item);
    out += "\r\n";
  }
  return out;
}

std::string writeItemLine(const std::vector<WriteItem>& items) {
  std::string out;
  // No item text is empty, since even an empty string is written as two quotes, so an empty out
  // marks the first item.
  for (const WriteItem& item : items) out += (out.empty() ? "" : ",") + itemText(item);
  return out + "\r\n";
}

std::vector<WriteItem> readItems(std::string_view text) { return ItemReader(text).all(); }

}  // namespace vb
