/*
 * Rewrites numbered SQL placeholders as plain ones in a single pass, recording which parameter
 * each stands for. Quoted text, comments and names are skipped as whole pieces and copied
 * unchanged, so a question mark inside them is not counted.
 */
#include "Placeholders.h"

#include <algorithm>
#include <cctype>

namespace dao {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// The end of the quoted text that starts at `at` (closing quote doubled inside it), or the end of the SQL.
std::size_t quotedEnd(std::string_view sql, std::size_t at, char close) {
  for (std::size_t i = at + 1; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    // A doubled quote stays inside the text, so 'it''s' is one piece; a bracketed name ends at its
    // first ] instead.
    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

// The end of the comment at `at`, or `at` when none starts there.
std::size_t commentEnd(std::string_view sql, std::size_t at) {
  if (sql.substr(at, 2) == "--") {
    auto end = sql.find('\n', at);
    return end == std::string_view::npos ? sql.size() : end + 1;
  }
  if (sql.substr(at, 2) == "/*") {
    auto end = sql.find("*/", at + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  return at;
}

}  // namespace

std::optional<PlainPlaceholders> plainPlaceholders(std::string_view sql, int limit) {
  PlainPlaceholders out;
  out.sql.reserve(sql.size());
  int highest = 0;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    std::size_t end = i + 1;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      end = quotedEnd(sql, i, c == '[' ? ']' : c);
    } else if (std::size_t comment = commentEnd(sql, i); comment != i) {
      end = comment;
    } else if ((c == ':' || c == '@' || c == '$') && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
      return std::nullopt;
    } else if (c == '?') {
      while (end < sql.size() && isDigit(sql[end])) ++end;
      long number = highest + 1;
      // More than nine digits become 0, which the range check below rejects, so stol never sees a
      // number too large for an int. In "?5 ?" the first gives 5 and the second 6.
      if (end > i + 1) number = end - i > 10 ? 0 : std::stol(std::string(sql.substr(i + 1, end - i - 1)));
      if (number < 1 || number > limit || out.numbers.size() >= static_cast<std::size_t>(limit)) return std::nullopt;
      highest = std::max(highest, static_cast<int>(number));
      out.numbers.push_back(static_cast<int>(number));
      out.sql += '?';
      i = end;
      continue;
    } else if (isNameChar(c)) {
      while (end < sql.size() && (isNameChar(sql[end]) || sql[end] == '$')) ++end;
    }
    // A name is taken whole, so the $b in a$b is not mistaken for a named parameter.
    out.sql.append(sql.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace dao
