#include "sheet/Formula.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "sheet/NumberFormat.h"

namespace sheet {
namespace {

using Token = Formula::Token;
using Node = Formula::Node;

constexpr std::size_t kLongestFormula = 8192;
constexpr int kDeepestNesting = 100;

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$'; }
bool isAddressChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '$'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool isIdentifier(std::string_view word) {
  if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '.') return false;
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::vector<Token> tokens(std::string& trailing) {
    std::vector<Token> out;
    for (;;) {
      std::string space;
      while (at_ < text_.size() && isBlank(text_[at_])) space += text_[at_++];
      if (at_ >= text_.size()) {
        trailing = space;
        return out;
      }
      Token token = next();
      token.space = std::move(space);
      out.push_back(std::move(token));
    }
  }

 private:
  Token next() {
    char c = text_[at_];
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && at_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_ + 1]))))
      return number();
    if (c == '"') return quoted();
    if (c == '#') return errorConstant();
    if (c == '\'' || isWordChar(c)) return word();
    return punctuation();
  }

  Token make(Token::Kind kind, std::size_t begin) {
    Token token;
    token.kind = kind;
    token.text = std::string(text_.substr(begin, at_ - begin));
    return token;
  }

  Token number() {
    std::size_t begin = at_;
    auto digits = [&] {
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    };
    digits();
    if (at_ < text_.size() && text_[at_] == '.') ++at_, digits();
    if (at_ < text_.size() && (text_[at_] == 'E' || text_[at_] == 'e')) {
      std::size_t mark = at_++;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
        digits();
      else
        at_ = mark;
    }
    return make(Token::Kind::Number, begin);
  }

  Token quoted() {
    std::size_t begin = at_++;
    for (; at_ < text_.size(); ++at_) {
      if (text_[at_] != '"') continue;
      if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
        ++at_;
        continue;
      }
      ++at_;
      return make(Token::Kind::Text, begin);
    }
    throw FormulaError("text without its closing quote");
  }

  Token errorConstant() {
    static const char* known[] = {errors::divideByZero, errors::value, errors::reference, errors::name, errors::number};
    for (const char* error : known) {
      std::string_view e(error);
      if (upper(text_.substr(at_, e.size())) == e) {
        std::size_t begin = at_;
        at_ += e.size();
        Token token = make(Token::Kind::Error, begin);
        token.text = e;
        return token;
      }
    }
    throw FormulaError("unknown error constant");
  }

  Token word() {
    std::size_t begin = at_;
    if (text_[at_] == '\'') {
      for (++at_; at_ < text_.size(); ++at_) {
        if (text_[at_] != '\'') continue;
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
          ++at_;
          continue;
        }
        break;
      }
      if (at_ >= text_.size()) throw FormulaError("sheet name without its closing quote");
      ++at_;
    } else {
      while (at_ < text_.size() && isWordChar(text_[at_])) ++at_;
    }
    std::size_t wordEnd = at_;
    auto addressTail = [&](char lead) {
      if (at_ < text_.size() && text_[at_] == lead) {
        std::size_t mark = at_++;
        while (at_ < text_.size() && isAddressChar(text_[at_])) ++at_;
        if (at_ == mark + 1) at_ = mark;
      }
    };
    addressTail('!');
    addressTail(':');
    if (auto reference = parseReference(text_.substr(begin, at_ - begin))) {
      Token token = make(Token::Kind::Reference, begin);
      token.reference = *reference;
      return token;
    }
    at_ = wordEnd;
    std::string_view name = text_.substr(begin, wordEnd - begin);
    if (!isIdentifier(name)) throw FormulaError("not a reference or name: " + std::string(name));
    bool call = at_ < text_.size() && text_[at_] == '(';
    return make(call ? Token::Kind::Function : Token::Kind::Name, begin);
  }

  Token punctuation() {
    std::size_t begin = at_;
    char c = text_[at_++];
    switch (c) {
      case '(': return make(Token::Kind::Open, begin);
      case ')': return make(Token::Kind::Close, begin);
      case ',': return make(Token::Kind::Comma, begin);
      case '<':
        if (at_ < text_.size() && (text_[at_] == '=' || text_[at_] == '>')) ++at_;
        return make(Token::Kind::Operator, begin);
      case '>':
        if (at_ < text_.size() && text_[at_] == '=') ++at_;
        return make(Token::Kind::Operator, begin);
      case '+':
      case '-':
      case '*':
      case '/':
      case '^':
      case '&':
      case '=': return make(Token::Kind::Operator, begin);
      default: throw FormulaError(std::string("unexpected character '") + c + "'");
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

class FormulaParser {
 public:
  explicit FormulaParser(Formula& formula) : f_(formula) {}

  int parse() {
    if (f_.tokens_.empty()) throw FormulaError("empty formula");
    int root = comparison();
    if (at_ != f_.tokens_.size()) throw FormulaError("unexpected '" + f_.tokens_[at_].text + "'");
    return root;
  }

 private:
  bool isOperator(std::initializer_list<std::string_view> ops) const {
    if (at_ >= f_.tokens_.size() || f_.tokens_[at_].kind != Token::Kind::Operator) return false;
    return std::find(ops.begin(), ops.end(), f_.tokens_[at_].text) != ops.end();
  }
  bool is(Token::Kind kind) const { return at_ < f_.tokens_.size() && f_.tokens_[at_].kind == kind; }

  int add(Node node) {
    f_.nodes_.push_back(std::move(node));
    return static_cast<int>(f_.nodes_.size() - 1);
  }

  template <typename Next>
  int leftAssociative(std::initializer_list<std::string_view> ops, Next next) {
    int left = (this->*next)();
    while (isOperator(ops)) {
      std::string op = f_.tokens_[at_++].text;
      int right = (this->*next)();
      left = add({Node::Kind::Binary, -1, 0, op, {left, right}});
    }
    return left;
  }

  int comparison() { return leftAssociative({"=", "<>", "<", ">", "<=", ">="}, &FormulaParser::concatenation); }
  int concatenation() { return leftAssociative({"&"}, &FormulaParser::additive); }
  int additive() { return leftAssociative({"+", "-"}, &FormulaParser::term); }
  int term() { return leftAssociative({"*", "/"}, &FormulaParser::power); }
  int power() { return leftAssociative({"^"}, &FormulaParser::unary); }

  int unary() {
    if (!isOperator({"-", "+"})) return primary();
    std::string op = f_.tokens_[at_++].text;
    Nesting nesting(*this);
    int operand = unary();
    return add({Node::Kind::Unary, -1, 0, op, {operand}});
  }

  int primary() {
    if (at_ >= f_.tokens_.size()) throw FormulaError("formula ends too early");
    int index = static_cast<int>(at_);
    const Token& token = f_.tokens_[at_++];
    switch (token.kind) {
      case Token::Kind::Number: return add({Node::Kind::Number, index, numberOf(token.text), {}, {}});
      case Token::Kind::Text: return add({Node::Kind::Text, index, 0, unquoted(token.text), {}});
      case Token::Kind::Error: return add({Node::Kind::Error, index, 0, token.text, {}});
      case Token::Kind::Reference: return add({Node::Kind::Reference, index, 0, {}, {}});
      case Token::Kind::Name: return add({Node::Kind::Name, index, 0, upper(token.text), {}});
      case Token::Kind::Function: return call(index);
      case Token::Kind::Open: {
        Nesting nesting(*this);
        int inner = comparison();
        expect(Token::Kind::Close, "')' missing");
        return add({Node::Kind::Group, index, 0, {}, {inner}});
      }
      default: throw FormulaError("unexpected '" + token.text + "'");
    }
  }

  int call(int index) {
    Nesting nesting(*this);
    expect(Token::Kind::Open, "'(' missing");
    Node node{Node::Kind::Call, index, 0, upper(f_.tokens_[index].text), {}};
    if (!is(Token::Kind::Close)) {
      node.children.push_back(comparison());
      while (is(Token::Kind::Comma)) {
        ++at_;
        node.children.push_back(comparison());
      }
    }
    expect(Token::Kind::Close, "')' missing");
    return add(std::move(node));
  }

  void expect(Token::Kind kind, const char* message) {
    if (!is(kind)) throw FormulaError(message);
    ++at_;
  }

  static double numberOf(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }

  static std::string unquoted(const std::string& text) {
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      out += text[i];
      if (text[i] == '"') ++i;
    }
    return out;
  }

  struct Nesting {
    explicit Nesting(FormulaParser& p) : parser(p) {
      if (++parser.depth_ > kDeepestNesting) throw FormulaError("formula nested too deeply");
    }
    ~Nesting() { --parser.depth_; }
    FormulaParser& parser;
  };

  Formula& f_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

class FormulaEvaluator {
 public:
  FormulaEvaluator(const Formula& formula, const FormulaContext& context, int sheet)
      : f_(formula), context_(context), sheet_(sheet) {}

  Value value(int index) const {
    const Node& node = f_.nodes_[index];
    switch (node.kind) {
      case Node::Kind::Number: return Value::of(node.number);
      case Node::Kind::Text: return Value::of(node.text);
      case Node::Kind::Error: return Value::error(node.text);
      case Node::Kind::Group: return value(node.children[0]);
      case Node::Kind::Reference:
      case Node::Kind::Name: return single(index);
      case Node::Kind::Unary: return negated(node);
      case Node::Kind::Binary: return binary(node);
      case Node::Kind::Call: return call(node);
    }
    return Value::error(errors::value);
  }

 private:
  bool area(int index, Area& out, Value& error) const {
    const Node& node = f_.nodes_[index];
    if (node.kind == Node::Kind::Name) return context_.resolveName(node.text, out, error);
    const Reference& r = f_.tokens_[node.token].reference;
    out = areaOf(r, r.sheet.empty() ? sheet_ : context_.sheetIndex(r.sheet));
    if (out.sheet >= 0 && r.first.row >= 1) return true;
    error = Value::error(errors::reference);
    return false;
  }

  Value single(int index) const {
    Area a;
    Value error;
    if (!area(index, a, error)) return error;
    if (a.firstRow != a.lastRow || a.firstCol != a.lastCol) return Value::error(errors::value);
    return context_.cellValue(a.sheet, a.firstRow, a.firstCol);
  }

  static bool toNumber(const Value& v, double& out, Value& error) {
    switch (v.kind) {
      case Value::Kind::Empty: out = 0; return true;
      case Value::Kind::Number:
      case Value::Kind::Bool: out = v.number; return true;
      case Value::Kind::Text:
        if (numericText(v.text, out)) return true;
        error = Value::error(errors::value);
        return false;
      case Value::Kind::Error: error = v; return false;
    }
    return false;
  }

  static Value checked(double result) {
    return std::isfinite(result) ? Value::of(result) : Value::error(errors::number);
  }

  Value negated(const Node& node) const {
    double x = 0;
    Value error;
    if (!toNumber(value(node.children[0]), x, error)) return error;
    return Value::of(node.text == "-" ? -x : x);
  }

  Value binary(const Node& node) const {
    Value left = value(node.children[0]);
    Value right = value(node.children[1]);
    if (left.isError()) return left;
    if (right.isError()) return right;
    const std::string& op = node.text;
    if (op == "&") return Value::of(displayText(left) + displayText(right));
    if (op.find_first_of("=<>") != std::string::npos) return compared(op, left, right);
    double a = 0, b = 0;
    Value error;
    if (!toNumber(left, a, error) || !toNumber(right, b, error)) return error;
    switch (op[0]) {
      case '+': return checked(a + b);
      case '-': return checked(a - b);
      case '*': return checked(a * b);
      case '/': return b == 0 ? Value::error(errors::divideByZero) : checked(a / b);
      default: return checked(std::pow(a, b));
    }
  }

  // Numbers before texts before truth values; texts without regard to case.
  static int order(const Value& left, const Value& right) {
    auto rank = [](const Value& v, const Value& other) {
      if (v.kind == Value::Kind::Empty)
        return other.kind == Value::Kind::Text ? 1 : other.kind == Value::Kind::Bool ? 2 : 0;
      return v.kind == Value::Kind::Number ? 0 : v.kind == Value::Kind::Text ? 1 : 2;
    };
    int a = rank(left, right), b = rank(right, left);
    if (a != b) return a < b ? -1 : 1;
    if (a == 1) {
      std::string x = upper(left.text), y = upper(right.text);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    return left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
  }

  static Value compared(const std::string& op, const Value& left, const Value& right) {
    int c = order(left, right);
    bool result = op == "="    ? c == 0
                  : op == "<>" ? c != 0
                  : op == "<"  ? c < 0
                  : op == ">"  ? c > 0
                  : op == "<=" ? c <= 0
                               : c >= 0;
    return Value::boolean(result);
  }

  Value call(const Node& node) const {
    if (node.text == "SUM") return sum(node);
    if (node.text == "IF") return condition(node);
    return Value::error(errors::name);
  }

  Value sum(const Node& node) const {
    double total = 0;
    Value error;
    for (int child : node.children) {
      Node::Kind kind = f_.nodes_[child].kind;
      if (kind != Node::Kind::Reference && kind != Node::Kind::Name) {
        double x = 0;
        if (!toNumber(value(child), x, error)) return error;
        total += x;
        continue;
      }
      Area a;
      if (!area(child, a, error)) return error;
      bool failed = false;
      context_.forEachValue(a, [&](const Value& v) {
        if (v.isError() && !failed) error = v, failed = true;
        if (v.kind == Value::Kind::Number) total += v.number;
      });
      if (failed) return error;
    }
    return checked(total);
  }

  Value condition(const Node& node) const {
    if (node.children.size() < 2 || node.children.size() > 3) return Value::error(errors::value);
    Value test = value(node.children[0]);
    bool truth = false;
    switch (test.kind) {
      case Value::Kind::Error: return test;
      case Value::Kind::Text: {
        std::string t = upper(test.text);
        if (t != "TRUE" && t != "FALSE") return Value::error(errors::value);
        truth = t == "TRUE";
        break;
      }
      default: truth = test.number != 0;
    }
    if (truth) return value(node.children[1]);
    return node.children.size() == 3 ? value(node.children[2]) : Value::boolean(false);
  }

  const Formula& f_;
  const FormulaContext& context_;
  int sheet_;
};

Area areaOf(const Reference& r, int sheet) {
  return {sheet, std::min(r.first.row, r.last.row), std::min(r.first.col, r.last.col),
          std::max(r.first.row, r.last.row), std::max(r.first.col, r.last.col)};
}

Formula Formula::parse(std::string_view text) {
  if (text.size() > kLongestFormula) throw FormulaError("formula too long");
  Formula formula;
  formula.tokens_ = Lexer(text).tokens(formula.trailing_);
  formula.root_ = FormulaParser(formula).parse();
  return formula;
}

std::string Formula::text() const {
  std::string out;
  for (const Token& token : tokens_) out += token.space + token.text;
  return out + trailing_;
}

Formula Formula::moved(int rows, int cols) const {
  Formula formula = *this;
  auto move = [&](CellAddress& a) {
    if (!a.absoluteRow) a.row += rows;
    if (!a.absoluteCol) a.col += cols;
    return a.row >= 1 && a.row <= kLastRow && a.col >= 1 && a.col <= kLastColumn;
  };
  for (Token& token : formula.tokens_) {
    if (token.kind != Token::Kind::Reference || token.reference.first.row < 1) continue;
    Reference& r = token.reference;
    bool firstInside = move(r.first);
    bool lastInside = move(r.last);
    bool inside = firstInside && lastInside;
    if (!inside) r.first.row = 0;
    token.text = inside ? referenceText(r) : errors::reference;
  }
  return formula;
}

Value Formula::evaluate(const FormulaContext& context, int sheet) const {
  return FormulaEvaluator(*this, context, sheet).value(root_);
}

}  // namespace sheet
