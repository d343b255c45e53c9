#pragma once
// An ini file held in memory. Sections and keys are found without regard to case; lines
// it does not read (comments, blanks, other sections) are kept and written back as read.
// Numbers are read and written in the C locale, whatever the process's locale.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::string_view text);
  // The file's contents; a missing file reads empty. Throws std::system_error when the
  // file is there but cannot be read.
  static IniFile load(const std::filesystem::path& path);

  std::string text() const;
  // Writes the text to a temporary file beside `path` and renames it over `path`; throws
  // std::system_error, leaving the old file as it was.
  void flush(const std::filesystem::path& path) const;

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Empty when the key is missing or its value is not a whole number text.
  std::optional<double> number(std::string_view section, std::string_view key) const;
  // Empty when the key is missing or its value is not a decimal 32-bit integer.
  std::optional<std::int32_t> integer(std::string_view section, std::string_view key) const;
  // True only for a non-zero integer: a missing key, a word or a fraction reads false.
  bool flag(std::string_view section, std::string_view key) const;
  // Adds the section and key when missing; a key found keeps its spelling.
  void set(std::string_view section, std::string_view key, std::string value);
  void setNumber(std::string_view section, std::string_view key, double value);
  bool hasSection(std::string_view section) const;

 private:
  struct Line {
    std::string key;  // empty: `raw` is kept as read
    std::string value;
    std::string raw;
  };
  struct Section {
    std::string name;  // empty: the lines before the first section
    std::vector<Line> lines;
  };

  const Section* find(std::string_view section) const;
  const Line* find(const Section& section, std::string_view key) const;

  std::vector<Section> sections_{1};
};

}  // namespace fs
