#include "JetLexer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "JetText.h"
#include "dao/JetError.h"

namespace dao {

bool Token::isWord(std::string_view keyword) const { return kind == TokenKind::Word && jettext::equal(text, keyword); }

namespace {

long daysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool isLeap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validDate(long y, long m, long d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= days[m - 1] + (m == 2 && isLeap(y) ? 1 : 0);
}

std::vector<long> numbers(std::string_view text, std::string_view separators, bool& ok) {
  std::vector<long> out;
  std::size_t pos = 0;
  ok = true;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(pos, end - pos);
    long value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size()) ok = false;
    out.push_back(value);
    pos = end + 1;
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool parseTime(std::string_view text, double& fraction) {
  text = trim(text);
  int shift = -1;
  if (text.size() >= 2) {
    std::string_view tail = text.substr(text.size() - 2);
    if (jettext::equal(tail, "AM")) shift = 0;
    if (jettext::equal(tail, "PM")) shift = 12;
    if (shift >= 0) text = trim(text.substr(0, text.size() - 2));
  }
  bool ok = false;
  std::vector<long> parts = numbers(text, ":", ok);
  if (!ok || parts.size() < 2 || parts.size() > 3) return false;
  long h = parts[0], m = parts[1], s = parts.size() == 3 ? parts[2] : 0;
  if (shift >= 0) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + shift;
  }
  if (h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0) return false;
  fraction = (h * 3600 + m * 60 + s) / 86400.0;
  return true;
}

bool parseDay(std::string_view text, long& day) {
  bool ok = false;
  std::vector<long> parts = numbers(text, "/-", ok);
  if (!ok || parts.size() != 3) return false;
  long y, m, d;
  std::size_t firstLength = text.find_first_of("/-");
  if (firstLength == 4) {
    y = parts[0], m = parts[1], d = parts[2];
  } else {
    m = parts[0], d = parts[1], y = parts[2];
    std::size_t yearLength = text.size() - text.find_last_of("/-") - 1;
    if (yearLength <= 2) y += y < 30 ? 2000 : 1900;
  }
  if (!validDate(y, m, d)) return false;
  day = daysFromCivil(y, m, d) - daysFromCivil(1899, 12, 30);
  return true;
}

class Lexer {
 public:
  Lexer(std::string_view sql, long syntaxError) : s_(sql), syntaxError_(syntaxError) {}

  std::vector<Token> run() {
    // A zero character would end the statement early for SQLite.
    if (s_.find('\0') != std::string_view::npos) fail();
    std::vector<Token> out;
    while (true) {
      skipBlanks();
      Token t;
      t.pos = i_;
      if (i_ >= s_.size()) {
        out.push_back(t);
        return out;
      }
      char c = s_[i_];
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
        word(t);
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])) &&
                  !afterName(out))) {
        number(t);
      } else if (c == '[') {
        bracketed(t);
      } else if (c == '\'' || c == '"') {
        string(t, c);
      } else if (c == '#') {
        date(t);
      } else {
        punctuation(t, c);
      }
      out.push_back(std::move(t));
    }
  }

 private:
  [[noreturn]] void fail() { throwExpressionError(syntaxError_, jetMissingOperator, s_); }

  static bool afterName(const std::vector<Token>& out) {
    if (out.empty()) return false;
    TokenKind k = out.back().kind;
    return k == TokenKind::Word || k == TokenKind::Bracketed || k == TokenKind::RParen;
  }

  void skipBlanks() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }

  void word(Token& t) {
    std::size_t start = i_;
    while (i_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (!(std::isalnum(c) || c == '_' || c >= 0x80)) break;
      ++i_;
    }
    t.kind = TokenKind::Word;
    t.text = std::string(s_.substr(start, i_ - start));
  }

  void number(Token& t) {
    std::size_t start = i_;
    bool real = false;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    if (i_ < s_.size() && s_[i_] == '.') {
      real = true;
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      std::size_t save = i_++;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        real = true;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      } else {
        i_ = save;
      }
    }
    t.text = std::string(s_.substr(start, i_ - start));
    if (!real) {
      auto [ptr, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), t.integer);
      if (ec == std::errc() && ptr == t.text.data() + t.text.size()) {
        t.kind = TokenKind::Integer;
        return;
      }
    }
    t.kind = TokenKind::Real;
    t.real = std::strtod(t.text.c_str(), nullptr);
    if (!std::isfinite(t.real)) throwJetError(jetOverflow);
  }

  void bracketed(Token& t) {
    std::size_t end = s_.find(']', i_ + 1);
    if (end == std::string_view::npos) fail();
    t.kind = TokenKind::Bracketed;
    t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
    i_ = end + 1;
  }

  void string(Token& t, char quote) {
    t.kind = TokenKind::String;
    ++i_;
    while (true) {
      if (i_ >= s_.size()) fail();
      if (s_[i_] == quote) {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == quote) {
          t.text += quote;
          i_ += 2;
          continue;
        }
        ++i_;
        return;
      }
      t.text += s_[i_++];
    }
  }

  void date(Token& t) {
    std::size_t end = s_.find('#', i_ + 1);
    if (end == std::string_view::npos) fail();
    t.kind = TokenKind::Date;
    t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
    if (!parseJetDate(t.text, t.real)) fail();
    i_ = end + 1;
  }

  void punctuation(Token& t, char c) {
    ++i_;
    switch (c) {
      case '(': t.kind = TokenKind::LParen; return;
      case ')': t.kind = TokenKind::RParen; return;
      case ',': t.kind = TokenKind::Comma; return;
      case '.': t.kind = TokenKind::Dot; return;
      case ';': t.kind = TokenKind::Semicolon; return;
      case '?': t.kind = TokenKind::Question; return;
      case '+':
      case '-':
      case '*':
      case '/':
      case '\\':
      case '^':
      case '&':
      case '=':
        t.kind = TokenKind::Operator;
        t.text = std::string(1, c);
        return;
      case '<':
        t.kind = TokenKind::Operator;
        t.text = "<";
        if (i_ < s_.size() && (s_[i_] == '>' || s_[i_] == '=')) t.text += s_[i_++];
        return;
      case '>':
        t.kind = TokenKind::Operator;
        t.text = ">";
        if (i_ < s_.size() && s_[i_] == '=') t.text += s_[i_++];
        return;
      default: fail();
    }
  }

  std::string_view s_;
  long syntaxError_;
  std::size_t i_ = 0;
};

}  // namespace

bool parseJetDate(std::string_view text, double& day) {
  text = trim(text);
  std::size_t blank = text.find(' ');
  std::string_view first = blank == std::string_view::npos ? text : text.substr(0, blank);
  long days = 0;
  double fraction = 0;
  if (first.find(':') != std::string_view::npos) {
    if (!parseTime(text, fraction)) return false;
    day = fraction;
    return true;
  }
  if (!parseDay(first, days)) return false;
  if (blank != std::string_view::npos && !parseTime(text.substr(blank + 1), fraction)) return false;
  day = days >= 0 ? days + fraction : days - fraction;
  return true;
}

std::vector<Token> tokenize(std::string_view sql, long syntaxError) { return Lexer(sql, syntaxError).run(); }

void throwExpressionError(long number, std::string_view words, std::string_view expression) {
  if (number == jetSyntaxInCriteria) throwJetError(jetSyntaxInCriteria, {words});
  throwJetError(jetSyntaxInExpression, {words, expression});
}

}  // namespace dao
