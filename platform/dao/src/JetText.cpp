#include "JetText.h"

#include <cstdint>
#include <vector>

namespace dao::jettext {
namespace {

// Decodes one code point at pos and advances; a stray byte stands for itself.
char32_t next(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  std::size_t extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
  if (extra == 0 || pos + extra >= s.size()) {
    ++pos;
    return b0;
  }
  char32_t cp = b0 & (0x3F >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return b0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t toLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

char32_t toUpper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t(1);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

template <class Map>
std::string mapped(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) append(out, map(next(text, pos)));
  return out;
}

std::vector<char32_t> foldedPoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(toLower(next(text, pos)));
  return out;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Matches one [...] class starting after '['; returns the index after ']' or npos when unclosed.
std::size_t matchClass(const std::vector<char32_t>& p, std::size_t i, char32_t c, bool& matched) {
  bool negate = i < p.size() && p[i] == '!';
  if (negate) ++i;
  bool hit = false;
  bool first = true;
  for (; i < p.size(); ++i) {
    if (p[i] == ']' && !first) {
      matched = hit != negate;
      return i + 1;
    }
    first = false;
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      if (c >= p[i] && c <= p[i + 2]) hit = true;
      i += 2;
    } else if (p[i] == c) {
      hit = true;
    }
  }
  return std::string_view::npos;
}

bool matchFrom(const std::vector<char32_t>& t, std::size_t ti, const std::vector<char32_t>& p, std::size_t pi) {
  while (pi < p.size()) {
    char32_t pc = p[pi];
    if (pc == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      if (pi == p.size()) return true;
      for (std::size_t k = ti; k <= t.size(); ++k)
        if (matchFrom(t, k, p, pi)) return true;
      return false;
    }
    if (ti == t.size()) return false;
    if (pc == '?') {
      ++pi;
    } else if (pc == '#') {
      if (!isDigit(t[ti])) return false;
      ++pi;
    } else if (pc == '[') {
      bool matched = false;
      std::size_t after = matchClass(p, pi + 1, t[ti], matched);
      if (after == std::string_view::npos) {
        if (t[ti] != '[') return false;
        ++pi;
      } else {
        if (!matched) return false;
        pi = after;
      }
    } else {
      if (pc != t[ti]) return false;
      ++pi;
    }
    ++ti;
  }
  return ti == t.size();
}

}  // namespace

std::string fold(std::string_view text) { return mapped(text, toLower); }
std::string upper(std::string_view text) { return mapped(text, toUpper); }
std::string lower(std::string_view text) { return mapped(text, toLower); }

int compare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = toLower(next(a, i));
    char32_t cb = toLower(next(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool like(std::string_view text, std::string_view pattern) {
  return matchFrom(foldedPoints(text), 0, foldedPoints(pattern), 0);
}

std::size_t length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) next(text, pos);
  return n;
}

std::string substring(std::string_view text, std::size_t start, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < start && pos < text.size(); ++k) next(text, pos);
  std::size_t begin = pos;
  for (std::size_t k = 0; k < count && pos < text.size(); ++k) next(text, pos);
  return std::string(text.substr(begin, pos - begin));
}

}  // namespace dao::jettext
