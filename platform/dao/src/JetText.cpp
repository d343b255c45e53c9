/*
 * Handles UTF-8 text without regard to case: case mapping, comparison, LIKE matching, and length
 * and substring counted in code points. Everything rests on one decoder that walks the bytes and
 * accepts malformed input, and on simple one-to-one case tables that need no locale. A LIKE
 * pattern is folded and split into items once, when it is constructed; the text is then folded
 * character by character during the match, so neither side needs a folded copy of the text.
 */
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
  // ASCII, a lone continuation byte and a sequence cut off by the end of the text all leave here.
  // At least one byte is consumed, which is what lets the callers' loops end.
  if (extra == 0 || pos + extra >= s.size()) {
    ++pos;
    return b0;
  }
  // The mask keeps the lead byte's payload: 5 bits for two bytes, 4 for three, 3 for four. C3 A9
  // gives 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t cp = b0 & (0x3F >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    unsigned char b = byte(pos + i);
    // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh next
    // time.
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
  // Capitals are even here and the small letter follows: 0x100 becomes 0x101. In the next two
  // ranges capitals are odd instead, so 0x139 becomes 0x13A and even values stay.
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
  // 0x3C2, the final sigma, is left out because no capital stands 0x20 below it.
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

// The list after '[' at p[i]: its ranges and the index after its ']', or npos when unclosed.
std::size_t readList(const std::vector<char32_t>& p, std::size_t i, bool& negated,
                     std::vector<std::pair<char32_t, char32_t>>& ranges) {
  negated = i < p.size() && p[i] == '!';
  if (negated) ++i;
  for (bool first = true; i < p.size(); ++i, first = false) {
    // A ']' straight after '[' or '[!' is a member, not the end: "[]a]" holds ']' and 'a'.
    if (p[i] == ']' && !first) return i + 1;
    // A '-' makes a range only with a member on both sides; in "[a-]" it is a member itself.
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      ranges.emplace_back(p[i], p[i + 2]);
      i += 2;
    } else {
      ranges.emplace_back(p[i], p[i]);
    }
  }
  return std::string_view::npos;
}

// The folded character at pos, advancing pos; plain ASCII without decoding.
char32_t foldedAt(std::string_view text, std::size_t& pos) {
  auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    ++pos;
    return b >= 'A' && b <= 'Z' ? b + 32 : b;
  }
  return toLower(next(text, pos));
}

}  // namespace

std::string fold(std::string_view text) { return mapped(text, toLower); }
std::string upper(std::string_view text) { return mapped(text, toUpper); }
std::string lower(std::string_view text) { return mapped(text, toLower); }

int compare(std::string_view a, std::string_view b) {
  // A start of the same plain ASCII bytes is the same without folding.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i] && static_cast<unsigned char>(a[i]) < 0x80) ++i;
  // Only ASCII bytes were skipped, so both indexes stand at the start of a character. They part
  // from here on, since equal characters can differ in byte length.
  std::size_t j = i;
  while (i < a.size() && j < b.size()) {
    char32_t ca = foldedAt(a, i);
    char32_t cb = foldedAt(b, j);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool LikePattern::Item::matches(char32_t ch) const {
  switch (kind) {
    case Kind::Char: return ch == c;
    case Kind::Digit: return ch >= '0' && ch <= '9';
    case Kind::List: {
      bool hit = false;
      for (const auto& [low, high] : ranges) hit = hit || (ch >= low && ch <= high);
      return hit != negated;
    }
    default: return true;
  }
}

LikePattern::LikePattern(std::string_view pattern) {
  // Folding comes before the split, so the bounds of a list are folded too: "[A-F]" is stored as a
  // to f.
  std::vector<char32_t> p = foldedPoints(pattern);
  for (std::size_t i = 0; i < p.size();) {
    Item item;
    item.c = p[i];
    std::size_t after = i + 1;
    if (p[i] == '*') {
      item.kind = Item::Kind::Star;
      // A run of stars matches the same as one, so only the first is kept.
      if (!items_.empty() && items_.back().kind == Item::Kind::Star) {
        i = after;
        continue;
      }
    } else if (p[i] == '?') {
      item.kind = Item::Kind::Any;
    } else if (p[i] == '#') {
      item.kind = Item::Kind::Digit;
    } else if (p[i] == '[') {
      std::size_t end = readList(p, i + 1, item.negated, item.ranges);
      // Without a closing ']' the item keeps its default kind with '[' as its character, and
      // reading goes on right after the bracket.
      if (end != std::string_view::npos) {
        item.kind = Item::Kind::List;
        after = end;
      }
    }
    items_.push_back(std::move(item));
    i = after;
  }
}

// Where a star may stop first at or after pos: before an ASCII letter or sign the text is searched
// for it byte by byte (no other character folds to it, and it never sits inside a longer one).
std::size_t LikePattern::nextStart(std::string_view text, std::size_t pos, std::size_t item) const {
  // A closing star, a wildcard, a list or a non-ASCII letter gives no single byte to search for,
  // so the star stops at pos.
  if (item == items_.size() || items_[item].kind != Item::Kind::Char || items_[item].c >= 0x80) return pos;
  char lower = static_cast<char>(items_[item].c);
  char upper = static_cast<char>(toUpper(items_[item].c));
  while (pos < text.size() && text[pos] != lower && text[pos] != upper) ++pos;
  return pos;
}

// Greedy: each star first takes as little as it can and takes one character more whenever what
// follows fails; time is linear in the text for a given pattern.
bool LikePattern::matches(std::string_view text) const {
  std::size_t ti = 0, pi = 0;
  std::size_t starItem = std::string_view::npos, starText = 0;
  while (true) {
    if (pi < items_.size() && items_[pi].kind == Item::Kind::Star) {
      // Remembers the item after the star and where its text begins, the only state needed to
      // retry. A later star overwrites it, as an earlier one need never be widened again.
      starItem = ++pi;
      ti = starText = nextStart(text, ti, pi);
      continue;
    }
    if (ti == text.size()) break;
    std::size_t after = ti;
    char32_t c = foldedAt(text, after);
    if (pi < items_.size() && items_[pi].matches(c)) {
      ++pi;
      ti = after;
      continue;
    }
    if (starItem == std::string_view::npos) return false;
    // Called only to move starText past one whole character, so that a retry never starts inside a
    // multi-byte one. With "a*bc" on "abxbc", 'c' fails at 'x'; starText goes from 1 to 2, the
    // search finds 'b' at 3, and the rest matches.
    foldedAt(text, starText);
    ti = starText = nextStart(text, starText, starItem);
    pi = starItem;
  }
  while (pi < items_.size() && items_[pi].kind == Item::Kind::Star) ++pi;
  // The text is used up, so the match holds only if no item but stars was left over; "ab" fails
  // against "ab?".
  return pi == items_.size();
}

bool like(std::string_view text, std::string_view pattern) { return LikePattern(pattern).matches(text); }

std::size_t length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) next(text, pos);
  return n;
}

// Both start, counted from zero, and count are in code points, while the cut is made in bytes:
// "héllo" with 1 and 2 takes bytes 1 to 3, "él". A start past the end gives an empty string, and
// too large a count stops at the end.
std::string substring(std::string_view text, std::size_t start, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < start && pos < text.size(); ++k) next(text, pos);
  std::size_t begin = pos;
  for (std::size_t k = 0; k < count && pos < text.size(); ++k) next(text, pos);
  return std::string(text.substr(begin, pos - begin));
}

}  // namespace dao::jettext
