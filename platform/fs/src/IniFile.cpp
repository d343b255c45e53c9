#include "fs/IniFile.h"

#include <algorithm>
#include <charconv>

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

}  // namespace

IniFile::IniFile(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::string_view line = trimmed(raw);
    const auto equals = line.find('=');
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections_.push_back({std::string(trimmed(line.substr(1, line.size() - 2))), {}});
    } else if (equals != std::string_view::npos && equals > 0 && line.front() != ';') {
      sections_.back().lines.push_back(
          {std::string(trimmed(line.substr(0, equals))), std::string(trimmed(line.substr(equals + 1))), {}});
    } else {
      sections_.back().lines.push_back({{}, {}, std::string(raw)});
    }
  }
}

std::string IniFile::text() const {
  std::string out;
  for (const Section& section : sections_) {
    if (&section != &sections_.front()) out += "[" + section.name + "]\n";
    for (const Line& line : section.lines) out += (line.key.empty() ? line.raw : line.key + "=" + line.value) + "\n";
  }
  return out;
}

const IniFile::Section* IniFile::find(std::string_view section) const {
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
  const auto text = value(section, key);
  if (!text || text->empty()) return std::nullopt;
  double result = 0;
  const char* last = text->data() + text->size();
  const auto [end, error] = std::from_chars(text->data() + (text->front() == '+'), last, result);
  if (error != std::errc() || end != last) return std::nullopt;
  return result;
}

void IniFile::set(std::string_view section, std::string_view key, std::string value) {
  auto* s = const_cast<Section*>(find(section));
  if (!s) s = &sections_.emplace_back(Section{std::string(section), {}});
  if (auto* line = const_cast<Line*>(find(*s, key))) {
    line->value = std::move(value);
    return;
  }
  s->lines.push_back({std::string(key), std::move(value), {}});
}

void IniFile::setNumber(std::string_view section, std::string_view key, double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  set(section, key, std::string(buffer, end));
}

}  // namespace fs
