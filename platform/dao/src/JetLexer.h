#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dao {

enum class TokenKind {
  End,
  Word,       // bare name or keyword
  Bracketed,  // [name with blanks]
  String,     // 'text' or "text"
  Integer,
  Real,
  Date,      // #1/2/2003#, already a day count
  Question,  // ? : a positional argument
  Operator,  // + - * / \ ^ & = <> < > <= >=
  LParen,
  RParen,
  Comma,
  Dot,
  Semicolon,
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // name, string contents or operator
  std::int64_t integer = 0;
  double real = 0;
  std::size_t pos = 0;

  bool isWord(std::string_view keyword) const;
  bool isOperator(std::string_view op) const { return kind == TokenKind::Operator && text == op; }
};

// Splits Jet SQL text into tokens; throws the syntax error of this number (3075 in a
// statement, 3077 in criteria) on a bad token.
std::vector<Token> tokenize(std::string_view sql, long syntaxError);

// Throws the expression error of this number (3075 or 3077), its text opening with these words.
[[noreturn]] void throwExpressionError(long number, std::string_view words, std::string_view expression);

// Day count (0 = 1899-12-30) of the text between the # signs of a Jet date literal.
bool parseJetDate(std::string_view text, double& day);

}  // namespace dao
