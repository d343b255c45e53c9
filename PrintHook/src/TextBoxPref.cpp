/*
 * Loads and stores the settings of a text box: placement, background, font and column order. Each
 * object uses one ini section, plus a second one with "Font" added to its name. ReadFromIni gives
 * missing keys a default and passes the column list through splitCommaText and WholeNumber,
 * falling back to the caller's order if the list can't be used. WriteToIni writes the same keys
 * back.
 */
#include "layoutor/TextBoxPref.h"

#include <charconv>

#include "trace/Trace.h"

namespace layoutor {
namespace {

// Counts the space and the control characters below it as blank, but not NUL, which ends the text
// in splitCommaText.
bool blank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

const char* yesNo(bool value) { return value ? "true" : "false"; }

}  // namespace

// The whole text must be one number that fits an int: "12" passes, while "12a", " 12", "+12" and
// an empty text give no value.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Blanks separate items just as commas do, and quotes keep both inside an item. The text 3, "a
// ""b""" 5 gives three items: 3, then a "b", then 5. Two commas in a row give an empty item
// between them, but a comma at the end adds none.
std::vector<std::string> splitCommaText(const std::string& text) {
  std::vector<std::string> items;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < text.size() && blank(text[at])) ++at;
  };
  skipBlanks();
  while (at < text.size() && text[at] != '\0') {
    std::string item;
    if (text[at] == '"') {
      for (++at; at < text.size(); ++at) {
        if (text[at] != '"') {
          // A doubled quote stands for one quote character; a single one closes the item. Without
          // a closing quote the item runs to the end of the text.
          item += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
          item += '"';
          ++at;
        } else {
          ++at;
          break;
        }
      }
    } else {
      const std::size_t start = at;
      while (at < text.size() && text[at] != ',' && !blank(text[at]) && text[at] != '\0') ++at;
      item = text.substr(start, at - start);
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (at < text.size() && text[at] == ',') {
      ++at;
      skipBlanks();
    }
  }
  return items;
}

// Returns false if an item isn't a number or if no listed column is in range; an empty text is
// accepted and leaves no columns. On false the list may be partly filled.
bool TextBoxPref::ReadColumnOrder(const std::string& text) {
  columns.Clear();
  const auto items = splitCommaText(text);
  for (std::size_t k = 0; k < items.size(); ++k) {
    const auto column = WholeNumber(items[k]);
    if (!column) return false;
    if (*column < CColList::kFirstColumn || *column > CColList::kLastColumn) {
      trace::printf("TextBoxPref::ReadFromIni: %s column %d skipped", section_.c_str(), *column);
      continue;
    }
    // The position comes from the place in the text, and skipped items count: if the second of
    // three is out of range, the third is still set at position 3.
    columns.SetPosition(*column, static_cast<int>(k) + 1);
  }
  return items.empty() || columns.Count() > 0;
}

void TextBoxPref::ReadFromIni(const fs::IniFile& ini, const std::string& defaultOrder) {
  const std::string& s = section_;
  backgroundColour = ini.integer(s, "BackgroundColor").value_or(0);
  backgroundMode = static_cast<std::uint8_t>(ini.integer(s, "BackgroundMode").value_or(bmMatchChart));
  autoGenerate = ini.flag(s, "AutoGenerate");
  // Negative placements are raised to 0, whether or not the key was present.
  centre = std::max(0, ini.integer(s, "Center").value_or(5040));
  top = std::max(0, ini.integer(s, "Top").value_or(2160));
  trace::printf("TextBoxPref::ReadFromIni: %s autogen = %s\n", s.c_str(), yesNo(autoGenerate));

  const std::string f = s + "Font";
  font.charset = static_cast<std::uint8_t>(ini.integer(f, "Charset").value_or(1));
  font.colour = ini.integer(f, "Color").value_or(0);
  font.size = ini.integer(f, "Size").value_or(8);
  // Unlike the other font keys, a missing name keeps the one the object already has.
  font.name = ini.value(f, "Name").value_or(font.name);
  font.pitch = ini.integer(f, "Pitch").value_or(0);
  const std::string style = ini.value(f, "Style").value_or("0");
  // Each style is one character by position, so "1010" means bold and underline. A short text
  // leaves the remaining styles off.
  const auto styled = [&style](std::size_t i) { return i < style.size() && style[i] == '1'; };
  font.bold = styled(0);
  font.italic = styled(1);
  font.underline = styled(2);
  font.strikeout = styled(3);

  const std::string order = ini.value(s, "ColumnOrder").value_or(defaultOrder);
  if (!ReadColumnOrder(order)) {
    trace::printf("TextBoxPref::ReadFromIni: %s ColumnOrder \"%s\" unusable, the built-in order is taken", s.c_str(),
                  order.c_str());
    // Reading again clears whatever the failed attempt had put into the list.
    ReadColumnOrder(defaultOrder);
  }
}

void TextBoxPref::WriteToIni(fs::IniFile& ini) const {
  const std::string& s = section_;
  ini.set(s, "BackgroundColor", std::to_string(backgroundColour));
  ini.set(s, "BackgroundMode", std::to_string(backgroundMode));
  ini.set(s, "AutoGenerate", autoGenerate ? "1" : "0");
  ini.set(s, "Center", std::to_string(centre));
  ini.set(s, "Top", std::to_string(top));
  trace::printf("TextBoxPref::WriteToIni: %s autogen = %s\n", s.c_str(), yesNo(autoGenerate));

  const std::string f = s + "Font";
  ini.set(f, "Charset", std::to_string(font.charset));
  ini.set(f, "Color", std::to_string(font.colour));
  ini.set(f, "Size", std::to_string(font.size));
  ini.set(f, "Name", font.name);
  ini.set(f, "Pitch", std::to_string(font.pitch));
  std::string style;
  // The order of the flags must match the indexes that ReadFromIni passes to styled.
  for (bool on : {font.bold, font.italic, font.underline, font.strikeout}) style += on ? '1' : '0';
  ini.set(f, "Style", style);

  std::string order;
  // Only the column numbers are written; their order in the text becomes their positions when read
  // back.
  for (const auto& entry : columns.Entries()) order += (order.empty() ? "" : ",") + std::to_string(entry.column);
  ini.set(s, "ColumnOrder", order);
}

// Copies the settings but not section_, so this object goes on reading and writing under its own
// ini section.
void TextBoxPref::Assign(const TextBoxPref& other) {
  font = other.font;
  backgroundColour = other.backgroundColour;
  centre = other.centre;
  top = other.top;
  backgroundMode = other.backgroundMode;
  autoGenerate = other.autoGenerate;
  columns = other.columns;
}

}  // namespace layoutor
