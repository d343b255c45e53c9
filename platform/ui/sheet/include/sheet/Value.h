#pragma once
// What a cell holds or a formula yields.
#include <string>

namespace sheet {

struct Value {
  enum class Kind { Empty, Number, Text, Bool, Error };

  Kind kind = Kind::Empty;
  double number = 0;
  std::string text;  // the text, or the error's text ("#DIV/0!")

  static Value of(double number) { return {Kind::Number, number, {}}; }
  static Value of(std::string text) { return {Kind::Text, 0, std::move(text)}; }
  static Value boolean(bool value) { return {Kind::Bool, value ? 1.0 : 0.0, {}}; }
  static Value error(std::string text) { return {Kind::Error, 0, std::move(text)}; }

  bool isEmpty() const { return kind == Kind::Empty; }
  bool isError() const { return kind == Kind::Error; }
  bool operator==(const Value&) const = default;
};

namespace errors {
inline constexpr const char* divideByZero = "#DIV/0!";
inline constexpr const char* value = "#VALUE!";
inline constexpr const char* reference = "#REF!";
inline constexpr const char* name = "#NAME?";
inline constexpr const char* number = "#NUM!";
}  // namespace errors

}  // namespace sheet
