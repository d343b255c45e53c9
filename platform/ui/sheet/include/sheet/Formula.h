#pragma once
// A formula as written (blanks kept) and as a tree. Precedence as spreadsheets have it, from
// the loosest: comparisons, &, + -, * /, ^, unary minus; operators of one level are
// left-associative. Functions: SUM and IF.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/Reference.h"
#include "sheet/Value.h"

namespace sheet {

class FormulaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A block of cells on one sheet (0-based sheet index).
struct Area {
  int sheet = 0;
  int firstRow = 1, firstCol = 1, lastRow = 1, lastCol = 1;
};

// The cells a reference covers, its corners in any order.
Area areaOf(const Reference& reference, int sheet);

// What a formula reads while it is evaluated.
class FormulaContext {
 public:
  virtual ~FormulaContext() = default;
  virtual Value cellValue(int sheet, int row, int col) const = 0;
  // Calls visit for every non-empty cell of the area.
  virtual void forEachValue(const Area& area, const std::function<void(const Value&)>& visit) const = 0;
  // The 0-based index of a sheet by name, -1 when there is none.
  virtual int sheetIndex(std::string_view name) const = 0;
  // The area a defined name refers to, or an error value.
  virtual bool resolveName(std::string_view name, Area& area, Value& error) const = 0;
};

class Formula {
 public:
  // Throws FormulaError on text that is no formula; the text has no leading "=".
  static Formula parse(std::string_view text);

  std::string text() const;
  // The formula copied rows and cols away: relative references move, absolute ones stay.
  Formula moved(int rows, int cols) const;
  Value evaluate(const FormulaContext& context, int sheet) const;

  struct Token {
    enum class Kind { Number, Text, Error, Reference, Name, Function, Operator, Open, Close, Comma };
    Kind kind = Kind::Operator;
    std::string space;  // blanks before it
    std::string text;   // as written; a moved reference is written anew
    Reference reference;
  };
  struct Node {
    enum class Kind { Number, Text, Error, Reference, Name, Unary, Binary, Call, Group };
    Kind kind = Kind::Number;
    int token = -1;
    double number = 0;
    std::string text;  // a text constant, an operator, or a function or name in upper case
    std::vector<int> children;
  };

 private:
  std::vector<Token> tokens_;
  std::vector<Node> nodes_;
  int root_ = -1;
  std::string trailing_;  // blanks after the last token
  friend class FormulaParser;
  friend class FormulaEvaluator;
};

}  // namespace sheet
