/*
 * Splits the text into sections of lines, where a line is either a key with its value or raw text
 * kept as it was. Lookups go through the two find() overloads, and set() changes the value in
 * place or appends, so the order of lines survives. The first section has no header and is always
 * present; it holds what comes before the first one.
 */
#include "fs/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "fs/ReplaceFile.h"

namespace fs {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The whole text as a number, an optional '+' before it.
template <class T>
std::optional<T> parsed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  // std::from_chars takes a minus but no plus, so the plus is removed here; the next check then
  // refuses "+-5", which would otherwise read as -5.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || (digits.front() == '-' && text->front() == '+')) return std::nullopt;
  T result{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  // The number must fill the whole text and fit the type: "12abc" gives nothing, and neither does
  // "0.5" or 3000000000 read as a 32-bit integer.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return result;
}

}  // namespace

IniFile::IniFile(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // The last line may lack its newline; the rest is then set empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::string_view line = trimmed(raw);
    const auto equals = line.find('=');
    // Headers are tested before the equals sign, so "[a=b]" is a section. A key needs something
    // before the sign: as the line is trimmed, its key cannot come out empty, which would mark it
    // as raw. " XMin = 5 " is kept as XMin and 5, without the spaces.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections_.push_back({std::string(trimmed(line.substr(1, line.size() - 2))), {}});
    } else if (equals != std::string_view::npos && equals > 0 && line.front() != ';') {
      sections_.back().lines.push_back(
          {std::string(trimmed(line.substr(0, equals))), std::string(trimmed(line.substr(equals + 1))), {}});
    } else {
      // The untrimmed text is kept, with its indentation and any carriage return, so it is written
      // back unchanged.
      sections_.back().lines.push_back({{}, {}, std::string(raw)});
    }
  }
}

IniFile IniFile::load(const std::filesystem::path& path) {
  std::error_code error;
  // Only a certain "not there" counts as missing. When the check itself fails, the code goes on to
  // open the file, so that the failure is thrown.
  if (!std::filesystem::exists(path, error) && !error) return IniFile();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // The state of `in` is tested and not that of `text`, because copying an empty file sets the
  // fail bit on the output stream. Folders are refused by name since some platforms let them be
  // opened as a file.
  if (!in || in.bad() || std::filesystem::is_directory(path, error))
    throw std::system_error(errno ? errno : EIO, std::generic_category(), path.string());
  return IniFile(text.str());
}

void IniFile::flush(const std::filesystem::path& path) const { replaceFile(path, text()); }

std::string IniFile::text() const {
  std::string out;
  for (const Section& section : sections_) {
    // The first section is told by its address and not by an empty name, because a "[]" line makes
    // a later section whose name is empty too.
    if (&section != &sections_.front()) out += "[" + section.name + "]\n";
    for (const Line& line : section.lines) out += (line.key.empty() ? line.raw : line.key + "=" + line.value) + "\n";
  }
  return out;
}

const IniFile::Section* IniFile::find(std::string_view section) const {
  // Starts after the headerless first section, so keys above the first header cannot be looked up.
  // When a name occurs twice the first section is used, and the same holds for keys.
  const auto found =
      std::find_if(sections_.begin() + 1, sections_.end(), [&](const Section& s) { return sameName(s.name, section); });
  return found == sections_.end() ? nullptr : &*found;
}

const IniFile::Line* IniFile::find(const Section& section, std::string_view key) const {
  const auto found = std::ranges::find_if(
      section.lines, [&](const Line& line) { return !line.key.empty() && sameName(line.key, key); });
  return found == section.lines.end() ? nullptr : &*found;
}

bool IniFile::hasSection(std::string_view section) const { return find(section) != nullptr; }

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  const Section* s = find(section);
  const Line* line = s ? find(*s, key) : nullptr;
  if (!line) return std::nullopt;
  return line->value;
}

std::optional<double> IniFile::number(std::string_view section, std::string_view key) const {
  return parsed<double>(value(section, key));
}

std::optional<std::int32_t> IniFile::integer(std::string_view section, std::string_view key) const {
  return parsed<std::int32_t>(value(section, key));
}

bool IniFile::flag(std::string_view section, std::string_view key) const {
  return integer(section, key).value_or(0) != 0;
}

void IniFile::set(std::string_view section, std::string_view key, std::string value) {
  // The const_cast is sound because set() is not const, so the sections it reaches are not const
  // either.
  auto* s = const_cast<Section*>(find(section));
  // Appending may move the sections in memory, so the pointer is taken from what emplace_back
  // returns.
  if (!s) s = &sections_.emplace_back(Section{std::string(section), {}});
  if (auto* line = const_cast<Line*>(find(*s, key))) {
    line->value = std::move(value);
    return;
  }
  s->lines.push_back({std::string(key), std::move(value), {}});
}

void IniFile::setNumber(std::string_view section, std::string_view key, double value) {
  char buffer[32];
  // Without a precision, std::to_chars writes the shortest text that reads back as the same
  // double, 0.1 as "0.1". That takes at most 24 characters, so the buffer is large enough.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  set(section, key, std::string(buffer, end));
}

}  // namespace fs
