#pragma once
// A formula as written (blanks kept) and as a tree. Precedence as spreadsheets have it, from
// the loosest: comparisons, &, + -, * /, ^, unary minus; operators of one level are
// left-associative. Functions: SUM and IF.
#include <cstdint>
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
  // The total of the numbers in the area, or the first error value in it, row by row.
  virtual Value areaSum(const Area& area) const = 0;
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

  // A piece of text_: the blanks before it, then the token as written (a moved reference is
  // written anew).
  struct Token {
    enum class Kind : std::uint8_t { Number, Text, Error, Reference, Name, Function, Operator, Open, Close, Comma };
    Kind kind = Kind::Operator;
    int begin = 0;       // of the blanks in text_
    int spaceCount = 0;  // blanks before the token
    int length = 0;
    int reference = -1;  // in references_
  };
  struct Node {
    enum class Kind : std::uint8_t { Number, Text, Error, Reference, Name, Unary, Binary, Call, Group };
    enum class Op : std::uint8_t {
      None,
      Add,
      Subtract,
      Multiply,
      Divide,
      Power,
      Concatenate,
      Equal,
      NotEqual,
      Less,
      Greater,
      LessOrEqual,
      GreaterOrEqual,
      Sum,
      If
    };
    Kind kind = Kind::Number;
    Op op = Op::None;      // of an operator, or a function this formula knows
    bool ownSheet = true;  // a reference without a sheet name
    int token = -1;
    int firstChild = 0, childCount = 0;  // in children_
    int text = -1;                       // in texts_: a text constant or error, a name in upper case
    double number = 0;
    // A reference's cells, kept beside its token so that evaluation reads the nodes only.
    Area area;
  };

 private:
  void placeReferences();
  std::string_view textOf(const Token& token) const;
  const Reference& referenceOf(const Token& token) const;

  std::string text_;  // the whole formula, blanks kept
  std::vector<Token> tokens_;
  std::vector<Reference> references_;
  std::vector<Node> nodes_;
  std::vector<int> children_;
  std::vector<std::string> texts_;
  int root_ = -1;
  friend class FormulaParser;
  friend class FormulaEvaluator;
};

}  // namespace sheet
