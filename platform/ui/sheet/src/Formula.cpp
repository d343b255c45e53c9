/*
 * Turns the text of a formula into a tree of nodes and evaluates it. Formula::parse runs the
 * lexer, then a recursive descent parser, and finally placeReferences, which copies the cell
 * positions into the nodes. Tokens, nodes, texts and references point to each other by index
 * within one Formula, so a copy needs no repair, and moved uses this to shift references without
 * parsing again. Malformed text throws FormulaError while parsing, whereas problems during
 * evaluation travel as error values. Cells, sums and names are reached through FormulaContext.
 */
#include "sheet/Formula.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

#include "sheet/NumberFormat.h"

namespace sheet {
namespace {

using Token = Formula::Token;
using Node = Formula::Node;

constexpr std::size_t kLongestFormula = 8192;
// Bounds the parser's recursion through brackets, calls and signs. Chains such as 1+1+1 are read
// in a loop and do not count towards it.
constexpr int kDeepestNesting = 100;

// The "$" is included so that an absolute address such as $A$1 stays in one word; isIdentifier
// leaves it out, so it cannot occur in a name.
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

// Splits the text into tokens; error constants are written in upper case into written, a copy
// of the text.
class Lexer {
 public:
  Lexer(std::string_view text, std::string& written, std::vector<Reference>& references)
      : text_(text), written_(written), references_(references) {}

  std::vector<Token> tokens() {
    // Every token takes a character at least, and a reference mostly three with the operator
    // after it: room enough without growing.
    std::vector<Token> out;
    out.reserve(text_.size());
    references_.reserve((text_.size() + 1) / 3);
    for (;;) {
      std::size_t space = at_;
      while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
      if (at_ >= text_.size()) return out;
      Token token = next();
      // Blanks are counted as part of the token that follows them, so that moved can reproduce
      // them. In "1 + 2" the plus sign gets begin 1, spaceCount 1 and length 1, and textOf finds
      // it at position 2.
      token.spaceCount = token.begin - static_cast<int>(space);
      token.begin = static_cast<int>(space);
      out.push_back(token);
    }
  }

 private:
  Token next() {
    char c = text_[at_];
    // Numbers have to be tested before words, because isWordChar accepts digits and the point too.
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
    token.begin = static_cast<int>(begin);
    token.length = static_cast<int>(at_ - begin);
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
      // The E belongs to the number only if digits follow it, after a sign or not. "1E+5" is one
      // token, but for "2E" the position returns to the E and the number is just 2.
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
      // Two quotes in a row stand for one quote inside the text and do not end it. The token keeps
      // its quotes; unquoted removes them later.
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
        // Writes the standard spelling over the same number of characters, so positions found in
        // text_ also hold in written_.
        written_.replace(begin, e.size(), e);
        return make(Token::Kind::Error, begin);
      }
    }
    throw FormulaError("unknown error constant");
  }

  Token word() {
    std::size_t begin = at_;
    // A quoted sheet name may contain blanks and signs, with an apostrophe inside it doubled.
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
    // Takes the lead character and the address behind it, or steps back if nothing follows. The
    // sheet part comes before the range part, as in Sheet1!A1:B2.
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
      token.reference = static_cast<int>(references_.size());
      references_.push_back(std::move(*reference));
      return token;
    }
    // The longest piece did not read as a reference, so the tail is given back and the word by
    // itself has to be a name or function.
    at_ = wordEnd;
    std::string_view name = text_.substr(begin, wordEnd - begin);
    if (!isIdentifier(name)) throw FormulaError("not a reference or name: " + std::string(name));
    // The bracket must follow directly. In "SUM (1)" the word becomes a name, and the parser then
    // stops at the bracket with an error.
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
        // Two-character operators are taken whole here, otherwise "<=" would reach the parser as
        // two operators.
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
  std::string& written_;
  std::vector<Reference>& references_;
  std::size_t at_ = 0;
};

}  // namespace

// Has one method for each level of precedence, from comparison, which binds loosest, to unary.
// Each asks the next tighter level for its operands and returns a node index. Children are added
// before their parent, so the root is the last node.
class FormulaParser {
 public:
  explicit FormulaParser(Formula& formula) : f_(formula) {}

  int parse() {
    if (f_.tokens_.empty()) throw FormulaError("empty formula");
    int root = comparison();
    // Tokens left over mean that two operands met without an operator, as in "1 2", or that a
    // bracket or comma stands alone.
    if (at_ != f_.tokens_.size()) throw FormulaError("unexpected '" + std::string(f_.textOf(f_.tokens_[at_])) + "'");
    return root;
  }

 private:
  using Op = Node::Op;
  struct Operator {
    std::string_view text;
    Op op;
  };

  // The operator of the next token when it is one of ops, else Op::None.
  Op nextOperator(std::initializer_list<Operator> ops) const {
    if (at_ >= f_.tokens_.size() || f_.tokens_[at_].kind != Token::Kind::Operator) return Op::None;
    for (const Operator& o : ops)
      if (o.text == f_.textOf(f_.tokens_[at_])) return o.op;
    return Op::None;
  }
  bool is(Token::Kind kind) const { return at_ < f_.tokens_.size() && f_.tokens_[at_].kind == kind; }

  static Node made(Node::Kind kind, Op op, int token = -1, double number = 0) {
    Node node;
    node.kind = kind;
    node.op = op;
    node.token = token;
    node.number = number;
    return node;
  }
  Node made(Node::Kind kind, int token, std::string text) {
    Node node = made(kind, Op::None, token);
    node.text = static_cast<int>(f_.texts_.size());
    f_.texts_.push_back(std::move(text));
    return node;
  }

  // Stores the children in consecutive places, which is why a node needs just the first position
  // and a count. It returns an index because a reference into nodes_ could dangle after the next
  // append.
  template <typename Children = std::initializer_list<int>>
  int add(Node node, const Children& children = {}) {
    node.firstChild = static_cast<int>(f_.children_.size());
    node.childCount = static_cast<int>(children.size());
    f_.children_.insert(f_.children_.end(), children.begin(), children.end());
    f_.nodes_.push_back(std::move(node));
    return static_cast<int>(f_.nodes_.size() - 1);
  }

  // Makes the result so far the left operand of the next operator: 8-3-2 becomes (8-3)-2, which is
  // 3 and not 7.
  template <typename Next>
  int leftAssociative(std::initializer_list<Operator> ops, Next next) {
    int left = (this->*next)();
    for (Op op; (op = nextOperator(ops)) != Op::None;) {
      ++at_;
      int right = (this->*next)();
      left = add(made(Node::Kind::Binary, op), {left, right});
    }
    return left;
  }

  int comparison() {
    return leftAssociative({{"=", Op::Equal},
                            {"<>", Op::NotEqual},
                            {"<", Op::Less},
                            {">", Op::Greater},
                            {"<=", Op::LessOrEqual},
                            {">=", Op::GreaterOrEqual}},
                           &FormulaParser::concatenation);
  }
  int concatenation() { return leftAssociative({{"&", Op::Concatenate}}, &FormulaParser::additive); }
  int additive() { return leftAssociative({{"+", Op::Add}, {"-", Op::Subtract}}, &FormulaParser::term); }
  int term() { return leftAssociative({{"*", Op::Multiply}, {"/", Op::Divide}}, &FormulaParser::power); }
  // A sign binds tighter than the power, so -2^2 is (-2)^2 = 4. Powers group from the left as
  // well: 2^3^2 is 8^2 = 64.
  int power() { return leftAssociative({{"^", Op::Power}}, &FormulaParser::unary); }

  int unary() {
    Op op = nextOperator({{"-", Op::Subtract}, {"+", Op::Add}});
    if (op == Op::None) return primary();
    ++at_;
    // Each sign is a further level of recursion, so a row of 101 minus signs is refused.
    Nesting nesting(*this);
    int operand = unary();
    return add(made(Node::Kind::Unary, op), {operand});
  }

  int primary() {
    if (at_ >= f_.tokens_.size()) throw FormulaError("formula ends too early");
    int index = static_cast<int>(at_);
    const Token& token = f_.tokens_[at_++];
    std::string_view text = f_.textOf(token);
    switch (token.kind) {
      case Token::Kind::Number: return add(made(Node::Kind::Number, Op::None, index, numberOf(text)));
      case Token::Kind::Text: return add(made(Node::Kind::Text, index, unquoted(text)));
      case Token::Kind::Error: return add(made(Node::Kind::Error, index, std::string(text)));
      case Token::Kind::Reference: return add(made(Node::Kind::Reference, Op::None, index));
      case Token::Kind::Name: return add(made(Node::Kind::Name, index, upper(text)));
      case Token::Kind::Function: return call(index);
      case Token::Kind::Open: {
        Nesting nesting(*this);
        int inner = comparison();
        expect(Token::Kind::Close, "')' missing");
        // Brackets keep a node of their own. SUM((A1:A3)) therefore gets an expression instead of
        // an area, and its evaluation gives the value error.
        return add(made(Node::Kind::Group, Op::None, index), {inner});
      }
      default: throw FormulaError("unexpected '" + std::string(text) + "'");
    }
  }

  int call(int index) {
    Nesting nesting(*this);
    expect(Token::Kind::Open, "'(' missing");
    std::string name = upper(f_.textOf(f_.tokens_[index]));
    // An unknown function still parses, so its text is kept, and gives the name error when it is
    // evaluated.
    Op op = name == "SUM" ? Op::Sum : name == "IF" ? Op::If : Op::None;
    std::size_t first = arguments_.size();  // arguments of outer calls lie below
    if (!is(Token::Kind::Close)) {
      arguments_.push_back(comparison());
      while (is(Token::Kind::Comma)) {
        ++at_;
        arguments_.push_back(comparison());
      }
    }
    expect(Token::Kind::Close, "')' missing");
    // The span is taken after the last argument has been read, because nested calls push to
    // arguments_ and may move its storage. In IF(A1,SUM(1,2),3) the inner call starts at position
    // 1, copies its two arguments into children_ and cuts the list back to 1 before its own node
    // is pushed.
    int node = add(made(Node::Kind::Call, op, index), std::span<const int>(arguments_).subspan(first));
    arguments_.resize(first);
    return node;
  }

  void expect(Token::Kind kind, const char* message) {
    if (!is(kind)) throw FormulaError(message);
    ++at_;
  }

  static double numberOf(std::string_view text) {
    double value = 0;
    // from_chars ignores the locale, so the decimal sign is a point on any system.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }

  static std::string unquoted(std::string_view text) {
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      out += text[i];
      // Skips the second of two quotes after copying the first, so "a""b" with its outer quotes
      // becomes a"b.
      if (text[i] == '"') ++i;
    }
    return out;
  }

  // Counts down again at the end of its scope, so brackets side by side do not add up, just those
  // inside one another.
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
  std::vector<int> arguments_;  // of the calls being read
};

// Walks the tree from a node down and returns a Value, with errors passed upwards as values.
// sheet_ is the index of the sheet that holds the formula and serves references without a sheet
// name.
class FormulaEvaluator {
 public:
  FormulaEvaluator(const Formula& formula, const FormulaContext& context, int sheet)
      : f_(formula), context_(context), sheet_(sheet) {}

  Value value(int index) const {
    const Node& node = f_.nodes_[index];
    switch (node.kind) {
      case Node::Kind::Number: return Value::of(node.number);
      case Node::Kind::Text: return Value::of(textOf(node));
      case Node::Kind::Error: return Value::error(textOf(node));
      case Node::Kind::Group: return value(child(node, 0));
      case Node::Kind::Reference:
      case Node::Kind::Name: return single(node);
      case Node::Kind::Unary: return negated(node);
      case Node::Kind::Binary: return binary(node);
      case Node::Kind::Call: return call(node);
    }
    return Value::error(errors::value);
  }

 private:
  using Op = Node::Op;

  const std::string& textOf(const Node& node) const { return f_.texts_[static_cast<std::size_t>(node.text)]; }
  int child(const Node& node, int i) const { return f_.children_[static_cast<std::size_t>(node.firstChild + i)]; }

  bool area(const Node& node, Area& out, Value& error) const {
    if (node.kind == Node::Kind::Name) return context_.resolveName(textOf(node), out, error);
    out = node.area;
    // The sheet name is looked up at each evaluation, so a renamed, added or removed sheet takes
    // effect without parsing again.
    out.sheet = node.ownSheet ? sheet_ : context_.sheetIndex(f_.referenceOf(f_.tokens_[node.token]).sheet);
    // An unknown sheet has index -1, and a row below 1 marks a reference that moved pushed off the
    // sheet. Both give the reference error.
    if (out.sheet >= 0 && out.firstRow >= 1) return true;
    error = Value::error(errors::reference);
    return false;
  }

  Value single(const Node& node) const {
    Area a;
    Value error;
    if (!area(node, a, error)) return error;
    // An area of several cells has no single value, so A1:A3+1 gives the value error. sum handles
    // areas itself and does not come here.
    if (a.firstRow != a.lastRow || a.firstCol != a.lastCol) return Value::error(errors::value);
    return context_.cellValue(a.sheet, a.firstRow, a.firstCol);
  }

  // Returns false with error set when there is no number. An empty cell counts as 0, and a text
  // counts if numericText can read it.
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
    if (!toNumber(value(child(node, 0)), x, error)) return error;
    // A plus sign also converts its operand, so the result is a number even for a numeric text.
    return Value::of(node.op == Op::Subtract ? -x : x);
  }

  Value binary(const Node& node) const {
    Value left = value(child(node, 0));
    Value right = value(child(node, 1));
    // Both sides are evaluated before this, and when both fail the left error wins.
    if (left.isError()) return left;
    if (right.isError()) return right;
    if (node.op == Op::Concatenate) return Value::of(displayText(left) + displayText(right));
    // Relies on the order of Node::Op: the comparisons must come from Equal onwards and the
    // arithmetic operators before it.
    if (node.op >= Op::Equal) return compared(node.op, left, right);
    double a = 0, b = 0;
    Value error;
    if (!toNumber(left, a, error) || !toNumber(right, b, error)) return error;
    switch (node.op) {
      case Op::Add: return checked(a + b);
      case Op::Subtract: return checked(a - b);
      case Op::Multiply: return checked(a * b);
      // Division by zero is caught first, because checked would report the infinite result as a
      // number error.
      case Op::Divide: return b == 0 ? Value::error(errors::divideByZero) : checked(a / b);
      default: return checked(std::pow(a, b));
    }
  }

  // Numbers before texts before truth values; texts without regard to case.
  static int order(const Value& left, const Value& right) {
    // An empty cell takes the rank of the other side, so it is compared as that kind instead of
    // sorting before or after it.
    auto rank = [](const Value& v, const Value& other) {
      if (v.kind == Value::Kind::Empty)
        return other.kind == Value::Kind::Text ? 1 : other.kind == Value::Kind::Bool ? 2 : 0;
      return v.kind == Value::Kind::Number ? 0 : v.kind == Value::Kind::Text ? 1 : 2;
    };
    int a = rank(left, right), b = rank(right, left);
    // Different kinds are ordered by rank alone and no text is converted, so "5">10 is true.
    if (a != b) return a < b ? -1 : 1;
    if (a == 1) {
      std::string x = upper(left.text), y = upper(right.text);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    return left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
  }

  static Value compared(Op op, const Value& left, const Value& right) {
    int c = order(left, right);
    switch (op) {
      case Op::Equal: return Value::boolean(c == 0);
      case Op::NotEqual: return Value::boolean(c != 0);
      case Op::Less: return Value::boolean(c < 0);
      case Op::Greater: return Value::boolean(c > 0);
      case Op::LessOrEqual: return Value::boolean(c <= 0);
      default: return Value::boolean(c >= 0);
    }
  }

  Value call(const Node& node) const {
    if (node.op == Op::Sum) return sum(node);
    if (node.op == Op::If) return condition(node);
    return Value::error(errors::name);
  }

  Value sum(const Node& node) const {
    double total = 0;
    Value error;
    for (int i = 0; i < node.childCount; ++i) {
      const Node& argument = f_.nodes_[child(node, i)];
      // A value written directly is converted, while areaSum adds up number cells only. SUM("5")
      // gives 5, but SUM(A1) gives 0 if A1 holds the text 5.
      if (argument.kind != Node::Kind::Reference && argument.kind != Node::Kind::Name) {
        double x = 0;
        if (!toNumber(value(child(node, i)), x, error)) return error;
        total += x;
        continue;
      }
      Area a;
      if (!area(argument, a, error)) return error;
      Value part = context_.areaSum(a);
      if (part.isError()) return part;
      total += part.number;
    }
    return checked(total);
  }

  Value condition(const Node& node) const {
    if (node.childCount < 2 || node.childCount > 3) return Value::error(errors::value);
    Value test = value(child(node, 0));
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
    // Only the chosen branch is evaluated, so IF(A1=0,0,1/A1) does not divide by zero. Without a
    // third argument a false test gives FALSE.
    if (truth) return value(child(node, 1));
    return node.childCount == 3 ? value(child(node, 2)) : Value::boolean(false);
  }

  const Formula& f_;
  const FormulaContext& context_;
  int sheet_;
};

// Sorts the corners, so B3:A1 covers rows 1 to 3 and columns 1 to 2. A row of 0 set by moved is
// below any valid row and so ends up in firstRow, where the evaluator looks for it.
Area areaOf(const Reference& r, int sheet) {
  return {sheet, std::min(r.first.row, r.last.row), std::min(r.first.col, r.last.col),
          std::max(r.first.row, r.last.row), std::max(r.first.col, r.last.col)};
}

Formula Formula::parse(std::string_view text) {
  if (text.size() > kLongestFormula) throw FormulaError("formula too long");
  Formula formula;
  // The text must be in place before the lexer runs, since the lexer corrects error constants in
  // it and the parser reads its tokens from it.
  formula.text_ = text;
  formula.tokens_ = Lexer(text, formula.text_, formula.references_).tokens();
  // Each node stems from a token of its own and is the child of at most one other, so neither
  // vector outgrows this.
  formula.nodes_.reserve(formula.tokens_.size());
  formula.children_.reserve(formula.tokens_.size());
  formula.root_ = FormulaParser(formula).parse();
  formula.placeReferences();
  return formula;
}

std::string Formula::text() const { return text_; }

std::string_view Formula::textOf(const Token& token) const {
  return std::string_view(text_).substr(static_cast<std::size_t>(token.begin + token.spaceCount),
                                        static_cast<std::size_t>(token.length));
}

// Valid just for tokens of kind Reference, as the others have no entry in references_.
const Reference& Formula::referenceOf(const Token& token) const {
  return references_[static_cast<std::size_t>(token.reference)];
}

// Rebuilds text and positions token by token and keeps the tree, whose nodes refer to tokens by
// index. Moved by 9 rows, A1+B2 becomes A10+B11, and the plus sign shifts from position 2 to 3.
Formula Formula::moved(int rows, int cols) const {
  Formula formula = *this;
  auto move = [&](CellAddress& a) {
    // Parts marked with "$" stay where they are: $A1 moved by 2 rows and 1 column becomes $A3.
    if (!a.absoluteRow) a.row += rows;
    if (!a.absoluteCol) a.col += cols;
    return a.row >= 1 && a.row <= kLastRow && a.col >= 1 && a.col <= kLastColumn;
  };
  formula.text_.clear();
  std::size_t end = 0;  // of the last token in text_
  for (Token& token : formula.tokens_) {
    std::string_view piece = textOf(token);
    std::string rewritten;
    // A reference that was pushed off the sheet earlier has row 0 and keeps its error text, so
    // moving back does not revive it.
    if (token.kind == Token::Kind::Reference && referenceOf(token).first.row >= 1) {
      Reference& r = formula.references_[static_cast<std::size_t>(token.reference)];
      bool firstInside = move(r.first);
      bool lastInside = move(r.last);
      bool inside = firstInside && lastInside;
      if (!inside) r.first.row = 0;
      piece = rewritten = inside ? referenceText(r) : errors::reference;
    }
    // Must be computed before begin and length are overwritten, as it is a position in the old
    // text.
    end = static_cast<std::size_t>(token.begin + token.spaceCount + token.length);
    formula.text_.append(text_, static_cast<std::size_t>(token.begin), static_cast<std::size_t>(token.spaceCount));
    token.begin = static_cast<int>(formula.text_.size()) - token.spaceCount;
    token.length = static_cast<int>(piece.size());
    formula.text_ += piece;
  }
  formula.text_.append(text_, end);  // blanks after the last token
  // The copied nodes still hold the areas from before the move.
  formula.placeReferences();
  return formula;
}

void Formula::placeReferences() {
  for (Node& node : nodes_) {
    if (node.kind != Node::Kind::Reference) continue;
    const Reference& r = referenceOf(tokens_[static_cast<std::size_t>(node.token)]);
    // The sheet index 0 has no effect, because area() sets the sheet at each evaluation.
    node.area = areaOf(r, 0);
    node.ownSheet = r.sheet.empty();
  }
}

Value Formula::evaluate(const FormulaContext& context, int sheet) const {
  return FormulaEvaluator(*this, context, sheet).value(root_);
}

}  // namespace sheet
