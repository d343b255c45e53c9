/*
 * Splits a region name into element symbol and transition. parsed first brings the name into a
 * form with a blank between the two and takes it apart there; transitionLabel checks and
 * normalises the second part. If either gives nothing, parseRegion falls back to the name itself.
 */
#include "vornexport/RegionLabels.h"

#include <cctype>
#include <optional>

namespace vornexport {
namespace {

enum class SymbolMark { None, Blank, Digit, Letter };

// "A" to "z" in character-code order, as the rules count letters.
bool isLetter(char c) { return c >= 'A' && c <= 'z'; }
bool isShellDigit(char c, char last = '6') { return c >= '1' && c <= last; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The transition label of the trimmed transition text: '1s', '2p3'.
std::optional<std::string> transitionLabel(std::string_view text) {
  switch (text.size()) {
    case 1: return std::string(text);
    case 2: return std::string{text[0], lower(text[1])};
    case 3:
      // The closing digit may be 7, as in '4f7', while a shell digit ends at 6.
      if (!isShellDigit(text[2], '7')) return std::nullopt;
      return std::string{text[0], lower(text[1]), text[2]};
    default: return std::nullopt;
  }
}

std::optional<RegionLabels> parsed(std::string_view region) {
  std::string s(trimmed(region));
  if (s.empty() || s.size() > 7 || !isLetter(s[0])) return std::nullopt;
  s[0] = upper(s[0]);
  SymbolMark mark = SymbolMark::None;
  if (s.size() > 1) {
    if (s[1] == ' ') {
      mark = SymbolMark::Blank;
    } else if (isShellDigit(s[1])) {
      mark = SymbolMark::Digit;
      // A one-letter symbol gets its blank here, so 'C1s' becomes 'C 1s' and the shell digit
      // stands at index 2, as it does in 'Si2p'.
      s.insert(1, 1, ' ');
    } else if (isLetter(s[1])) {
      mark = SymbolMark::Letter;
      s[1] = lower(s[1]);
    }
  }
  // The tests below read s[2]; the length is checked after the insertion, which may have added a
  // character.
  if (s.size() < 3) return std::nullopt;
  std::string symbol;
  std::string_view rest;
  if (s[2] == ' ') {
    symbol = s.substr(0, 2);
    rest = std::string_view(s).substr(3);
  } else if (isShellDigit(s[2]) && (mark == SymbolMark::Blank || mark == SymbolMark::Digit)) {
    symbol = s.substr(0, 1);
    rest = std::string_view(s).substr(2);
  } else if (isShellDigit(s[2]) && mark == SymbolMark::Letter) {
    // 'Si2p' becomes 'Si 2p'. The insertion has to come before rest is taken, as it can invalidate
    // a view into s.
    s.insert(2, 1, ' ');
    symbol = s.substr(0, 2);
    rest = std::string_view(s).substr(3);
  } else {
    return std::nullopt;
  }
  auto transition = transitionLabel(trimmed(rest));
  if (!transition) return std::nullopt;
  return RegionLabels{symbol + " " + *transition, symbol, *transition};
}

}  // namespace

RegionLabels parseRegion(std::string_view region) {
  if (auto labels = parsed(region)) return *labels;
  std::string name(region);
  // The name is kept untrimmed, and only the species of a blank one is replaced.
  return {name, trimmed(region).empty() ? "None" : name, {}};
}

}  // namespace vornexport
