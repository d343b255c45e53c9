#pragma once
// The settings of one table text box, kept in two sections of the designer's settings file:
// font, background, whether the table makes itself when the designer opens, its place on the
// print sheet and the composition columns it shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/IniFile.h"
#include "layoutor/Collist.h"

namespace layoutor {

inline constexpr const char* kPeakFitSection = "TextBoxPeakFit";
inline constexpr const char* kCompTableSection = "TextBoxCompTable";
inline constexpr const char* kPeakFitColumns = "23,7,10,8";
inline constexpr const char* kCompTableColumns = "23,7,10,8,26,20,9,15";

enum BackgroundMode : std::uint8_t { bmTransparent = 0, bmMatchChart = 1, bmSpecificColour = 2 };

struct TextFont {
  std::string name = "MS Sans Serif";
  int size = 8;  // points
  std::uint8_t charset = 1;
  std::int32_t colour = 0;  // 0x00BBGGRR
  int pitch = 0;            // 0 default, 1 variable, 2 fixed
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool operator==(const TextFont&) const = default;
};

// The whole number a text is, all of it; empty for anything else.
std::optional<int> WholeNumber(const std::string& text);

// Comma text: items separated by commas or blanks, double quotes grouping ("" a quote).
std::vector<std::string> splitCommaText(const std::string& text);

class TextBoxPref {
 public:
  explicit TextBoxPref(std::string section) : section_(std::move(section)) {}

  // Missing or unreadable keys take their defaults. A column order with an item that is no
  // whole number, or with no column between 1 and 127, gives `defaultOrder`; a column outside
  // 1 to 127 is skipped. Either is traced.
  void ReadFromIni(const fs::IniFile& ini, const std::string& defaultOrder);
  void WriteToIni(fs::IniFile& ini) const;
  // Takes every setting of the other box; the section stays.
  void Assign(const TextBoxPref& other);
  const std::string& Section() const { return section_; }

  TextFont font;
  std::int32_t backgroundColour = 0xFFFFFF;  // 0x00BBGGRR, used in mode 2
  int centre = 5040;                         // twips
  int top = 2160;                            // twips
  std::uint8_t backgroundMode = bmMatchChart;
  bool autoGenerate = false;
  CColList columns;

 private:
  // False when an item is no whole number or no column is listed.
  bool ReadColumnOrder(const std::string& text);

  std::string section_;
};

}  // namespace layoutor
