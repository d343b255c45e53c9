#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/Constants.h"

namespace dao::ast {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum class Kind {
    Null,
    Integer,
    Real,
    String,
    Date,
    Boolean,     // True/False/Yes/No/On/Off: -1 or 0
    Name,        // [qualifier.]name: a field or a parameter
    Star,        // * or qualifier.*
    Positional,  // ? : the n-th argument
    Unary,       // op: "-", "+", "NOT"
    Binary,      // args[0] ops[0] args[1] ops[1] ...; ops: OR AND XOR EQV IMP = <> < > <= >= LIKE & + - * / \ MOD ^
    IsNull,      // args[0] IS [NOT] NULL
    Between,     // args[0] [NOT] BETWEEN args[1] AND args[2]
    InList,      // args[0] [NOT] IN (args[1..])
    InSelect,    // args[0] [NOT] IN (select)
    Exists,      // EXISTS (select)
    Call,        // op(args)
    Subquery,    // (select) as a value
  };

  Kind kind;
  std::size_t pos = 0;
  std::string op;                // Binary: ops[0]
  std::vector<std::string> ops;  // Binary: one operator between each two operands
  std::string qualifier;
  std::string name;
  std::string text;
  std::int64_t integer = 0;
  double real = 0;
  bool negated = false;
  int index = 0;
  std::vector<ExprPtr> args;
  std::unique_ptr<Select> select;
  int height = 1;  // levels of the tree below and including this node

  explicit Expr(Kind k, std::size_t p = 0) : kind(k), pos(p) {}
};

struct SelectItem {
  ExprPtr expr;
  std::string alias;
};

struct FromItem;
using FromPtr = std::unique_ptr<FromItem>;

struct FromItem {
  enum class Kind { Table, Subquery, Join } kind;
  std::string name;   // table or stored query
  std::string alias;  // as written, empty when none
  std::unique_ptr<Select> select;
  std::string join;  // INNER, LEFT, RIGHT
  FromPtr left, right;
  ExprPtr on;
  explicit FromItem(Kind k) : kind(k) {}
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

struct SelectCore {
  bool distinct = false;
  std::int64_t top = -1;
  bool topPercent = false;
  std::vector<SelectItem> items;
  std::vector<FromPtr> from;
  ExprPtr where;
  std::vector<ExprPtr> groupBy;
  ExprPtr having;
};

struct Select {
  std::vector<SelectCore> cores;
  std::vector<bool> unionAll;  // between cores[i] and cores[i + 1]
  std::vector<OrderItem> orderBy;
};

struct ParamDecl {
  std::string name;
  DataTypeEnum type = dbText;
  long size = 0;
};

struct Insert {
  std::string table;
  std::vector<std::string> columns;
  std::vector<ExprPtr> values;
  std::unique_ptr<Select> select;
};

struct Assignment {
  ExprPtr target;  // a Name
  ExprPtr value;
};

struct Update {
  FromPtr source;
  std::vector<Assignment> sets;
  ExprPtr where;
};

struct Delete {
  std::vector<ExprPtr> items;  // Star or Name before FROM
  std::vector<FromPtr> from;
  ExprPtr where;
};

struct Statement {
  enum class Kind { Select, Insert, Update, Delete } kind = Kind::Select;
  std::vector<ParamDecl> parameters;
  std::unique_ptr<Select> select;
  std::unique_ptr<Insert> insert;
  std::unique_ptr<Update> update;
  std::unique_ptr<Delete> del;
};

}  // namespace dao::ast
