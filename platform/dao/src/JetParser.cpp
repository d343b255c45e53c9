#include "JetParser.h"

#include <algorithm>
#include <array>

#include "JetLexer.h"
#include "JetText.h"
#include "dao/JetError.h"

namespace dao {
namespace {

using ast::Expr;
using ast::ExprPtr;
using Kind = ast::Expr::Kind;

constexpr std::array reserved = {"SELECT", "FROM",  "WHERE", "GROUP", "HAVING", "ORDER",  "UNION",  "INNER",
                                 "LEFT",   "RIGHT", "JOIN",  "ON",    "AS",     "SET",    "INTO",   "VALUES",
                                 "AND",    "OR",    "NOT",   "OUTER", "BY",     "DELETE", "UPDATE", "INSERT"};

// Limits that keep the parse, the translation and SQLite's own parser within their stacks.
constexpr int maxNesting = 64;
constexpr int maxHeight = 256;

bool isReserved(const Token& t) {
  if (t.kind != TokenKind::Word) return false;
  for (const char* word : reserved)
    if (t.isWord(word)) return true;
  return false;
}

class Parser {
 public:
  Parser(std::string_view sql, long syntaxError)
      : sql_(sql), tokens_(tokenize(sql, syntaxError)), expressionError_(syntaxError), syntaxError_(syntaxError) {}

  ast::Statement statement() {
    ast::Statement st;
    if (peek().isWord("PARAMETERS")) {
      next();
      parameters(st.parameters);
    }
    if (peek().isWord("SELECT")) {
      st.kind = ast::Statement::Kind::Select;
      st.select = select();
    } else if (peek().isWord("INSERT")) {
      syntaxError_ = jetSyntaxInInsert;
      st.kind = ast::Statement::Kind::Insert;
      st.insert = insert();
    } else if (peek().isWord("UPDATE")) {
      syntaxError_ = jetSyntaxInUpdate;
      st.kind = ast::Statement::Kind::Update;
      st.update = update();
    } else if (peek().isWord("DELETE")) {
      st.kind = ast::Statement::Kind::Delete;
      st.del = remove();
    } else {
      throwJetError(jetInvalidStatement);
    }
    bool ended = false;
    while (accept(TokenKind::Semicolon)) ended = true;
    if (peek().kind != TokenKind::End) {
      if (ended) throwJetError(jetCharactersAfterEnd);
      fail();
    }
    return st;
  }

  ExprPtr expressionOnly() {
    ExprPtr e = expression();
    if (peek().kind != TokenKind::End) fail();
    return e;
  }

 private:
  [[noreturn]] void fail() {
    if (syntaxError_ == expressionError_) expressionError(jetMissingOperator);
    throwJetError(syntaxError_);
  }

  [[noreturn]] void expressionError(std::string_view words) { throwExpressionError(expressionError_, words, sql_); }

  // One level of parentheses, signs or subqueries; past the limit the expression is too complex.
  class Nesting {
   public:
    explicit Nesting(Parser& parser) : parser_(parser) {
      if (++parser_.nesting_ > maxNesting) parser_.expressionError(jetTooComplex);
    }
    ~Nesting() { --parser_.nesting_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  const Token& peek(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  const Token& next() {
    const Token& t = peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  bool accept(TokenKind k) {
    if (peek().kind != k) return false;
    next();
    return true;
  }
  bool acceptWord(std::string_view w) {
    if (!peek().isWord(w)) return false;
    next();
    return true;
  }
  bool acceptOperator(std::string_view op) {
    if (!peek().isOperator(op)) return false;
    next();
    return true;
  }
  void expect(TokenKind k) {
    if (!accept(k)) fail();
  }
  void expectWord(std::string_view w) {
    if (!acceptWord(w)) fail();
  }
  bool isName(const Token& t) const {
    return t.kind == TokenKind::Bracketed || (t.kind == TokenKind::Word && !isReserved(t));
  }
  std::string name() {
    if (!isName(peek())) fail();
    return next().text;
  }

  void parameters(std::vector<ast::ParamDecl>& out) {
    do {
      ast::ParamDecl decl;
      decl.name = name();
      const Token& type = next();
      if (type.kind != TokenKind::Word || !parameterType(type.text, decl.type)) fail();
      if (accept(TokenKind::LParen)) {
        if (peek().kind != TokenKind::Integer) fail();
        decl.size = static_cast<long>(next().integer);
        expect(TokenKind::RParen);
      }
      out.push_back(std::move(decl));
    } while (accept(TokenKind::Comma));
    expect(TokenKind::Semicolon);
  }

  std::unique_ptr<ast::Select> select() {
    auto s = std::make_unique<ast::Select>();
    s->cores.push_back(selectCore());
    while (acceptWord("UNION")) {
      s->unionAll.push_back(acceptWord("ALL"));
      s->cores.push_back(selectCore());
    }
    if (acceptWord("ORDER")) {
      expectWord("BY");
      do {
        ast::OrderItem item;
        item.expr = expression();
        if (acceptWord("DESC"))
          item.descending = true;
        else
          acceptWord("ASC");
        s->orderBy.push_back(std::move(item));
      } while (accept(TokenKind::Comma));
    }
    return s;
  }

  ast::SelectCore selectCore() {
    ast::SelectCore core;
    expectWord("SELECT");
    if (acceptWord("DISTINCT"))
      core.distinct = true;
    else if (!acceptWord("DISTINCTROW"))
      acceptWord("ALL");
    if (acceptWord("TOP")) {
      if (peek().kind != TokenKind::Integer) fail();
      core.top = next().integer;
      core.topPercent = acceptWord("PERCENT");
    }
    do { core.items.push_back(selectItem()); } while (accept(TokenKind::Comma));
    if (peek().isWord("INTO")) throwJetError(jetInvalidOperation);
    if (acceptWord("FROM")) {
      long saved = syntaxError_;
      syntaxError_ = jetSyntaxInFrom;
      do { core.from.push_back(joinExpression()); } while (accept(TokenKind::Comma));
      syntaxError_ = saved;
    }
    if (acceptWord("WHERE")) core.where = expression();
    if (acceptWord("GROUP")) {
      expectWord("BY");
      do { core.groupBy.push_back(expression()); } while (accept(TokenKind::Comma));
    }
    if (acceptWord("HAVING")) core.having = expression();
    return core;
  }

  ast::SelectItem selectItem() {
    ast::SelectItem item;
    if (peek().isOperator("*")) {
      item.expr = std::make_unique<Expr>(Kind::Star, next().pos);
      return item;
    }
    item.expr = expression();
    if (acceptWord("AS")) item.alias = name();
    return item;
  }

  ast::FromPtr joinExpression() {
    ast::FromPtr left = fromPrimary();
    while (true) {
      std::string kind;
      if (acceptWord("INNER"))
        kind = "INNER";
      else if (acceptWord("LEFT"))
        kind = "LEFT";
      else if (acceptWord("RIGHT"))
        kind = "RIGHT";
      else
        break;
      acceptWord("OUTER");
      expectWord("JOIN");
      auto join = std::make_unique<ast::FromItem>(ast::FromItem::Kind::Join);
      join->join = kind;
      join->left = std::move(left);
      join->right = fromPrimary();
      expectWord("ON");
      join->on = expression();
      left = std::move(join);
    }
    return left;
  }

  ast::FromPtr fromPrimary() {
    Nesting level(*this);
    if (accept(TokenKind::LParen)) {
      if (peek().isWord("SELECT")) {
        auto item = std::make_unique<ast::FromItem>(ast::FromItem::Kind::Subquery);
        item->select = select();
        expect(TokenKind::RParen);
        acceptWord("AS");
        item->alias = name();
        return item;
      }
      ast::FromPtr inner = joinExpression();
      expect(TokenKind::RParen);
      return inner;
    }
    auto item = std::make_unique<ast::FromItem>(ast::FromItem::Kind::Table);
    item->name = name();
    if (acceptWord("AS"))
      item->alias = name();
    else if (isName(peek()))
      item->alias = name();
    return item;
  }

  std::unique_ptr<ast::Insert> insert() {
    expectWord("INSERT");
    expectWord("INTO");
    auto ins = std::make_unique<ast::Insert>();
    ins->table = name();
    if (accept(TokenKind::LParen)) {
      do {
        std::string column = name();
        if (accept(TokenKind::Dot)) column = name();
        ins->columns.push_back(column);
      } while (accept(TokenKind::Comma));
      expect(TokenKind::RParen);
    }
    if (acceptWord("VALUES")) {
      expect(TokenKind::LParen);
      do { ins->values.push_back(expression()); } while (accept(TokenKind::Comma));
      expect(TokenKind::RParen);
    } else if (peek().isWord("SELECT")) {
      ins->select = select();
    } else {
      fail();
    }
    return ins;
  }

  std::unique_ptr<ast::Update> update() {
    expectWord("UPDATE");
    auto up = std::make_unique<ast::Update>();
    up->source = joinExpression();
    expectWord("SET");
    do {
      ast::Assignment a;
      a.target = primary();
      if (a.target->kind != Kind::Name || !acceptOperator("=")) fail();
      a.value = expression();
      up->sets.push_back(std::move(a));
    } while (accept(TokenKind::Comma));
    if (acceptWord("WHERE")) up->where = expression();
    return up;
  }

  std::unique_ptr<ast::Delete> remove() {
    expectWord("DELETE");
    auto del = std::make_unique<ast::Delete>();
    while (!peek().isWord("FROM")) {
      if (peek().isOperator("*")) {
        del->items.push_back(std::make_unique<Expr>(Kind::Star, next().pos));
      } else {
        ExprPtr item = primary();
        if (item->kind != Kind::Name && item->kind != Kind::Star) fail();
        del->items.push_back(std::move(item));
      }
      if (!accept(TokenKind::Comma)) break;
    }
    expectWord("FROM");
    do { del->from.push_back(joinExpression()); } while (accept(TokenKind::Comma));
    if (acceptWord("WHERE")) del->where = expression();
    return del;
  }

  // Expressions, from the loosest operator to the tightest.
  ExprPtr expression() {
    Nesting level(*this);
    return binaryLevel(0);
  }

  static constexpr std::array<const char*, 5> logical = {"IMP", "EQV", "XOR", "OR", "AND"};

  // The operator of a chain at this token, or "" when the token is none of them.
  static auto operators(std::string_view first, std::string_view second = {}) {
    return [first, second](const Token& t) -> std::string_view {
      for (std::string_view op : {first, second})
        if (!op.empty() && (t.isOperator(op) || t.isWord(op))) return op;
      return {};
    };
  }

  // Operands joined left to right by operators of one level, as one node.
  template <class OperatorAt, class Operand>
  ExprPtr chain(ExprPtr first, OperatorAt operatorAt, Operand operand) {
    if (operatorAt(peek()).empty()) return first;
    auto e = std::make_unique<Expr>(Kind::Binary, peek().pos);
    e->args.push_back(std::move(first));
    for (std::string_view op = operatorAt(peek()); !op.empty(); op = operatorAt(peek())) {
      next();
      e->ops.emplace_back(op);
      e->args.push_back(operand());
    }
    e->op = e->ops[0];
    return node(std::move(e));
  }

  ExprPtr binaryLevel(std::size_t level) {
    if (level == logical.size()) return notLevel();
    auto operand = [this, level] { return binaryLevel(level + 1); };
    return chain(operand(), operators(logical[level]), operand);
  }

  ExprPtr notLevel() {
    if (peek().isWord("NOT")) {
      Nesting level(*this);
      std::size_t p = next().pos;
      auto e = std::make_unique<Expr>(Kind::Unary, p);
      e->op = "NOT";
      e->args.push_back(notLevel());
      return node(std::move(e));
    }
    return comparison();
  }

  ExprPtr comparison() {
    ExprPtr left = concat();
    while (true) {
      const Token& t = peek();
      std::size_t p = t.pos;
      if (t.kind == TokenKind::Operator &&
          (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" || t.text == "<=" || t.text == ">=")) {
        std::string op = next().text;
        left = binary(op, std::move(left), concat(), p);
        continue;
      }
      if (t.isWord("IS")) {
        next();
        auto e = std::make_unique<Expr>(Kind::IsNull, p);
        e->negated = acceptWord("NOT");
        expectWord("NULL");
        e->args.push_back(std::move(left));
        left = node(std::move(e));
        continue;
      }
      bool negated = false;
      if (t.isWord("NOT") && (peek(1).isWord("LIKE") || peek(1).isWord("IN") || peek(1).isWord("BETWEEN"))) {
        next();
        negated = true;
      }
      if (acceptWord("LIKE")) {
        left = binary("LIKE", std::move(left), concat(), p);
        left->negated = negated;
      } else if (acceptWord("BETWEEN")) {
        auto e = std::make_unique<Expr>(Kind::Between, p);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(concat());
        expectWord("AND");
        e->args.push_back(concat());
        left = node(std::move(e));
      } else if (acceptWord("IN")) {
        expect(TokenKind::LParen);
        std::unique_ptr<Expr> e;
        if (peek().isWord("SELECT")) {
          e = std::make_unique<Expr>(Kind::InSelect, p);
          e->args.push_back(std::move(left));
          e->select = select();
        } else {
          e = std::make_unique<Expr>(Kind::InList, p);
          e->args.push_back(std::move(left));
          do { e->args.push_back(expression()); } while (accept(TokenKind::Comma));
        }
        expect(TokenKind::RParen);
        e->negated = negated;
        left = node(std::move(e));
      } else {
        if (negated) fail();
        return left;
      }
    }
  }

  ExprPtr concat() {
    auto operand = [this] { return additive(); };
    return chain(operand(), operators("&"), operand);
  }

  ExprPtr additive() {
    auto operand = [this] { return modulo(); };
    return chain(operand(), operators("+", "-"), operand);
  }

  ExprPtr modulo() {
    auto operand = [this] { return integerDivision(); };
    return chain(operand(), operators("MOD"), operand);
  }

  ExprPtr integerDivision() {
    auto operand = [this] { return multiplicative(); };
    return chain(operand(), operators("\\"), operand);
  }

  ExprPtr multiplicative() {
    auto operand = [this] { return unary(); };
    return chain(operand(), operators("*", "/"), operand);
  }

  ExprPtr unary() {
    if (peek().isOperator("-") || peek().isOperator("+")) {
      Nesting level(*this);
      const Token& t = next();
      auto e = std::make_unique<Expr>(Kind::Unary, t.pos);
      e->op = t.text;
      e->args.push_back(unary());
      return node(std::move(e));
    }
    return power();
  }

  ExprPtr power() {
    auto exponent = [this] { return peek().isOperator("-") || peek().isOperator("+") ? unary() : primary(); };
    return chain(primary(), operators("^"), exponent);
  }

  ExprPtr primary() {
    const Token& t = peek();
    std::size_t p = t.pos;
    switch (t.kind) {
      case TokenKind::Integer: {
        auto e = std::make_unique<Expr>(Kind::Integer, p);
        e->integer = next().integer;
        return e;
      }
      case TokenKind::Real: {
        auto e = std::make_unique<Expr>(Kind::Real, p);
        e->real = next().real;
        return e;
      }
      case TokenKind::Date: {
        auto e = std::make_unique<Expr>(Kind::Date, p);
        e->real = next().real;
        return e;
      }
      case TokenKind::String: {
        auto e = std::make_unique<Expr>(Kind::String, p);
        e->text = next().text;
        return e;
      }
      case TokenKind::Question: {
        next();
        auto e = std::make_unique<Expr>(Kind::Positional, p);
        e->index = positional_++;
        return e;
      }
      case TokenKind::LParen: {
        next();
        if (peek().isWord("SELECT")) {
          auto e = std::make_unique<Expr>(Kind::Subquery, p);
          e->select = select();
          expect(TokenKind::RParen);
          return e;
        }
        ExprPtr inner = expression();
        expect(TokenKind::RParen);
        return inner;
      }
      case TokenKind::Word:
      case TokenKind::Bracketed: return nameOrCall();
      default: fail();
    }
  }

  ExprPtr nameOrCall() {
    const Token& t = next();
    std::size_t p = t.pos;
    bool bare = t.kind == TokenKind::Word;
    std::string first = t.text;
    if (bare) {
      if (t.isWord("NULL")) return std::make_unique<Expr>(Kind::Null, p);
      for (const char* truth : {"TRUE", "YES", "ON"})
        if (t.isWord(truth)) return boolean(-1, p);
      for (const char* falsity : {"FALSE", "NO", "OFF"})
        if (t.isWord(falsity)) return boolean(0, p);
      if (t.isWord("EXISTS") && peek().kind == TokenKind::LParen) {
        next();
        auto e = std::make_unique<Expr>(Kind::Exists, p);
        if (!peek().isWord("SELECT")) fail();
        e->select = select();
        expect(TokenKind::RParen);
        return e;
      }
      if (isReserved(t) && peek().kind != TokenKind::LParen) fail();
    }
    if (peek().kind == TokenKind::LParen && bare) {
      next();
      auto e = std::make_unique<Expr>(Kind::Call, p);
      e->op = first;
      if (!accept(TokenKind::RParen)) {
        do {
          if (peek().isOperator("*"))
            e->args.push_back(std::make_unique<Expr>(Kind::Star, next().pos));
          else
            e->args.push_back(expression());
        } while (accept(TokenKind::Comma));
        expect(TokenKind::RParen);
      }
      return node(std::move(e));
    }
    if (accept(TokenKind::Dot)) {
      if (peek().isOperator("*")) {
        next();
        auto e = std::make_unique<Expr>(Kind::Star, p);
        e->qualifier = first;
        return e;
      }
      if (peek().kind != TokenKind::Word && peek().kind != TokenKind::Bracketed) fail();
      auto e = std::make_unique<Expr>(Kind::Name, p);
      e->qualifier = first;
      e->name = next().text;
      return e;
    }
    auto e = std::make_unique<Expr>(Kind::Name, p);
    e->name = first;
    return e;
  }

  static ExprPtr boolean(std::int64_t value, std::size_t p) {
    auto e = std::make_unique<Expr>(Kind::Boolean, p);
    e->integer = value;
    return e;
  }

  ExprPtr binary(std::string op, ExprPtr left, ExprPtr right, std::size_t p) {
    auto e = std::make_unique<Expr>(Kind::Binary, p);
    e->op = op;
    e->ops.push_back(std::move(op));
    e->args.push_back(std::move(left));
    e->args.push_back(std::move(right));
    return node(std::move(e));
  }

  // A node over its operands; a tree taller than the translation can take is too complex.
  ExprPtr node(ExprPtr e) {
    for (const ExprPtr& a : e->args) e->height = std::max(e->height, a->height + 1);
    if (e->height > maxHeight) expressionError(jetTooComplex);
    return e;
  }

  std::string_view sql_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int positional_ = 0;
  int nesting_ = 0;
  const long expressionError_;  // 3075 in a statement, 3077 in criteria
  long syntaxError_;
};

}  // namespace

bool parameterType(std::string_view word, DataTypeEnum& type) {
  struct Entry {
    const char* word;
    DataTypeEnum type;
  };
  static constexpr Entry entries[] = {
      {"Text", dbText},       {"Char", dbText},         {"VarChar", dbText},     {"String", dbText},
      {"Memo", dbMemo},       {"LongText", dbMemo},     {"Long", dbLong},        {"Integer", dbLong},
      {"Int", dbLong},        {"Short", dbInteger},     {"SmallInt", dbInteger}, {"Byte", dbByte},
      {"Double", dbDouble},   {"Float", dbDouble},      {"Number", dbDouble},    {"Single", dbSingle},
      {"Real", dbSingle},     {"Currency", dbCurrency}, {"Money", dbCurrency},   {"DateTime", dbDate},
      {"Date", dbDate},       {"Time", dbDate},         {"Bit", dbBoolean},      {"YesNo", dbBoolean},
      {"Boolean", dbBoolean}, {"Logical", dbBoolean},   {"Binary", dbBinary},    {"LongBinary", dbLongBinary},
      {"Value", dbText},      {"Guid", dbGUID},
  };
  for (const Entry& e : entries)
    if (jettext::equal(word, e.word)) {
      type = e.type;
      return true;
    }
  return false;
}

ast::Statement parseStatement(std::string_view sql) { return Parser(sql, jetSyntaxInExpression).statement(); }

ast::ExprPtr parseExpression(std::string_view text) { return Parser(text, jetSyntaxInCriteria).expressionOnly(); }

}  // namespace dao
