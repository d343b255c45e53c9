/*
 * Cuts a source text into statements and carries each one out on a database through the DAO
 * objects. The splitter finds the ends of statements and remembers where each began; a parser made
 * for that one statement then reads it token by token, looking one token ahead. Objects are built
 * in memory while parsing and are appended to the database only after the statement has been read
 * to its end. Errors are reported as DdlError with a line of the whole source, so line breaks have
 * to survive the splitting.
 */
#include "dao/JetDdl.h"

#include <cctype>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "dao/JetError.h"

namespace dao {
namespace {

// One statement with comments blanked out, and the line it starts on.
struct Statement {
  std::string text;
  // The line of the first character kept, not of the blank lines or comments before it.
  int line = 1;
};

// Splits at each ';' that lies outside quotes and brackets. Empty statements, as in ";;", are
// dropped, and the last one needs no ';'.
std::vector<Statement> splitStatements(std::string_view source) {
  std::vector<Statement> statements;
  Statement current;
  int line = 1;
  // Holds the character that will close the open quote or bracket, or 0 outside one. While it is
  // set, ';' and "--" are ordinary text.
  char quote = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (quote) {
      // A doubled quote needs no special case here: in 'it''s' the second quote closes the text
      // and the third opens it again.
      if (c == quote) quote = 0;
    } else if (c == '-' && i + 1 < source.size() && source[i + 1] == '-') {
      while (i + 1 < source.size() && source[i + 1] != '\n') ++i;
      // The skipping stopped just before the line break, so the next pass still counts it and
      // keeps it in the text.
      continue;
    } else if (c == ';') {
      if (!current.text.empty()) statements.push_back(std::move(current));
      current = Statement{};
      continue;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    }
    // Moves along with the source until the first character is kept, then stays fixed for this
    // statement.
    if (current.text.empty()) current.line = line;
    if (!current.text.empty() || !std::isspace(static_cast<unsigned char>(c))) current.text += c;
    // Counts breaks inside quotes too, so the statements after a text of several lines still get
    // the right number.
    if (c == '\n') ++line;
  }
  if (!current.text.empty()) statements.push_back(std::move(current));
  return statements;
}

// Word is a bare word and may be a keyword; Name came in brackets and is never taken for one, so
// [DESC] can name a column.
enum class TokenKind { Word, Name, Text, Number, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  std::size_t end = 0;  // offset just after the token
};

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Ignores case, so keywords may be written in upper or lower case.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Reads one statement by recursive descent. token_ is the token not yet consumed; the take
// functions consume it only when it matches, and the expect functions fail otherwise.
class Parser {
 public:
  // Loads the first token, since every parsing method expects the current one to be ready.
  Parser(Database& db, const Statement& statement) : db_(db), text_(statement.text), line_(statement.line) {
    advance();
  }

  void run() {
    if (take("CREATE")) {
      if (take("TABLE")) return createTable();
      if (take("VIEW")) return createQuery(false);
      if (take("PROCEDURE")) return createQuery(true);
      // What follows CREATE can now only be an index, so any other word is reported as a missing
      // INDEX.
      bool unique = take("UNIQUE");
      expect("INDEX");
      return createIndex(unique);
    }
    if (take("ALTER")) return addRelation();
    if (take("INSERT")) return insertRow();
    if (take("SET")) return setProperty();
    fail("unknown statement");
  }

 private:
  // Gives the line of the current token, not of the statement, and quotes that token if it has
  // text.
  [[noreturn]] void fail(const std::string& message) const {
    throw DdlError("line " + std::to_string(lineAt(pos_)) + ": " + message +
                   (token_.text.empty() ? "" : " at '" + token_.text + "'"));
  }

  int lineAt(std::size_t offset) const {
    int line = line_;
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i)
      if (text_[i] == '\n') ++line;
    return line;
  }

  void advance() {
    std::size_t i = token_.end;
    while (i < text_.size() && std::isspace(static_cast<unsigned char>(text_[i]))) ++i;
    pos_ = i;
    // Leaves an End token in place first: at the end of the text, further calls keep giving End,
    // and an unclosed quote is reported without the text of the previous token.
    token_ = Token{TokenKind::End, {}, i};
    if (i >= text_.size()) return;
    char c = text_[i];
    if (c == '[') return closed(TokenKind::Name, ']');
    if (c == '\'' || c == '"') return closed(TokenKind::Text, c);
    std::size_t start = i;
    // A minus belongs to the number only if a digit follows directly: "-5" is one token, "- 5" is
    // two.
    bool sign = c == '-' && i + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i + 1]));
    if (std::isdigit(static_cast<unsigned char>(c)) || sign) {
      ++i;
      while (i < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[i])) || text_[i] == '.' ||
                                  text_[i] == 'e' || text_[i] == 'E'))
        ++i;
      token_ = Token{TokenKind::Number, text_.substr(start, i - start), i};
      return;
    }
    // Digits were handled above, so a bare name cannot begin with one; such a name has to be put
    // in brackets.
    if (isWordChar(c)) {
      while (i < text_.size() && isWordChar(text_[i])) ++i;
      token_ = Token{TokenKind::Word, text_.substr(start, i - start), i};
      return;
    }
    token_ = Token{TokenKind::Punct, std::string(1, c), i + 1};
  }

  // A quoted text or a bracketed name; a doubled closing quote in a text stands for one.
  void closed(TokenKind kind, char close) {
    std::string value;
    std::size_t i = pos_ + 1;
    for (;; ++i) {
      if (i >= text_.size()) fail("unclosed quote");
      if (text_[i] != close) {
        value += text_[i];
      } else if (kind == TokenKind::Text && i + 1 < text_.size() && text_[i + 1] == close) {
        value += close;
        ++i;
      } else {
        break;
      }
    }
    // The end lies past the closing character, which is not part of the value.
    token_ = Token{kind, value, i + 1};
  }

  bool at(std::string_view word) const { return token_.kind == TokenKind::Word && sameWord(token_.text, word); }
  bool atPunct(char c) const { return token_.kind == TokenKind::Punct && token_.text[0] == c; }

  bool take(std::string_view word) {
    if (!at(word)) return false;
    advance();
    return true;
  }
  bool takePunct(char c) {
    if (!atPunct(c)) return false;
    advance();
    return true;
  }
  void expect(std::string_view word) {
    if (!take(word)) fail("expected " + std::string(word));
  }
  void expectPunct(char c) {
    if (!takePunct(c)) fail(std::string("expected '") + c + "'");
  }

  // Accepts bare words without a check against the keywords, so a keyword can serve as a name
  // wherever a name is due.
  std::string name() {
    if (token_.kind != TokenKind::Word && token_.kind != TokenKind::Name) fail("expected a name");
    std::string n = token_.text;
    advance();
    return n;
  }

  std::vector<std::string> nameList() {
    std::vector<std::string> names;
    expectPunct('(');
    do names.push_back(name());
    while (takePunct(','));
    expectPunct(')');
    return names;
  }

  long number() {
    long value = 0;
    auto [end, error] = std::from_chars(token_.text.data(), token_.text.data() + token_.text.size(), value);
    // The conversion must use up the whole token, so 1.5 and 2e3 are refused, as is a number too
    // large for a long.
    if (token_.kind != TokenKind::Number || error != std::errc() || end != token_.text.data() + token_.text.size())
      fail("expected a whole number");
    advance();
    return value;
  }

  // A literal value, with the Jet expression that gives it as a default.
  com::Variant literal(std::string* expression = nullptr) {
    Token t = token_;
    com::Variant value;
    // Numbers and words such as Yes keep their spelling as the default expression; only texts are
    // quoted anew.
    std::string jet = t.text;
    if (t.kind == TokenKind::Text) {
      value = com::Variant(t.text);
      jet = "\"";
      // Doubles the inner quotes, so that the text say "hi" becomes the expression "say ""hi""".
      for (char c : t.text) jet += c == '"' ? std::string("\"\"") : std::string(1, c);
      jet += "\"";
    } else if (t.kind == TokenKind::Number) {
      double d = std::stod(t.text);
      // A number without point or exponent that fits 32 bits becomes an integer; 3000000000 and
      // 1e3 become doubles.
      if (t.text.find_first_of(".eE") == std::string::npos && d >= -2147483648.0 && d <= 2147483647.0)
        value = com::Variant(static_cast<int32_t>(d));
      else
        value = com::Variant(d);
    } else if (at("True") || at("Yes")) {
      value = com::Variant(true);
    } else if (at("False") || at("No")) {
      value = com::Variant(false);
    } else if (at("Null")) {
      value = com::Variant::null();
    } else {
      fail("expected a value");
    }
    advance();
    if (expression) *expression = jet;
    return value;
  }

  // The rest of the statement as it stands in the source.
  std::string rest() const {
    // Takes the raw text from the start of the current token, so a query's SQL is passed on
    // without being read by this parser.
    std::string body = text_.substr(pos_);
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back()))) body.pop_back();
    if (body.empty()) fail("expected a statement");
    return body;
  }

  // Called before anything is stored, so that stray text after a statement stops it before it
  // changes the database.
  void end() {
    if (token_.kind != TokenKind::End) fail("unexpected text");
  }

  struct ColumnType {
    DataTypeEnum type;
    long size;
    bool counter;
  };

  ColumnType columnType() {
    struct Entry {
      const char* word;
      DataTypeEnum type;
    };
    static constexpr Entry entries[] = {
        {"COUNTER", dbLong},  {"BYTE", dbByte},     {"SHORT", dbInteger},     {"LONG", dbLong},
        {"SINGLE", dbSingle}, {"DOUBLE", dbDouble}, {"CURRENCY", dbCurrency}, {"DATETIME", dbDate},
        {"YESNO", dbBoolean}, {"TEXT", dbText},     {"MEMO", dbMemo},         {"LONGBINARY", dbLongBinary},
    };
    for (const Entry& e : entries) {
      if (!at(e.word)) continue;
      // COUNTER and LONG share one data type, so a flag has to tell them apart for the caller.
      ColumnType t{e.type, 0, sameWord(e.word, "COUNTER")};
      advance();
      // Only TEXT takes a size, and it must have one; the other types report 0.
      if (t.type == dbText) {
        expectPunct('(');
        t.size = number();
        expectPunct(')');
      }
      return t;
    }
    fail("unknown column type");
  }

  void createTable() {
    auto table = db_.CreateTableDef(name());
    if (take("LIKE")) {
      copyTable(*table, *db_.TableDefs(name()));
    } else {
      std::vector<std::string> primary;
      expectPunct('(');
      do {
        auto field = column(*table, primary);
        table->Fields().Append(field);
      } while (takePunct(','));
      expectPunct(')');
      // Every column marked PRIMARY KEY joins one index, in the order of the columns; two marked
      // columns make a single key of two fields.
      if (!primary.empty()) table->Indexes().Append(makeIndex(*table, "PrimaryKey", primary, true, true));
    }
    end();
    db_.TableDefs().Append(table);
    // Runs after the table has been appended. The list was filled by column() or copyTable() and
    // belongs to this statement alone.
    for (const auto& [fieldName, text] : descriptions_) {
      auto field = table->Fields(fieldName);
      field->Properties().Append(field->CreateProperty("Description", dbText, com::Variant(text)));
    }
  }

  // The columns and indexes of another table, with their rules and descriptions.
  void copyTable(TableDef& table, TableDef& source) {
    for (const auto& from : source.Fields()) {
      auto field = table.CreateField(from->Name(), from->Type(), from->Size());
      // Of the source field's attributes, only the automatic numbering is carried over.
      field->Attributes(from->Attributes() & dbAutoIncrField);
      field->Required(from->Required());
      field->AllowZeroLength(from->AllowZeroLength());
      field->DefaultValue(com::Variant(from->DefaultValue()));
      table.Fields().Append(field);
      if (auto description = from->Properties().find("Description"))
        descriptions_.emplace_back(from->Name(), description->Value().toString());
    }
    for (const auto& from : source.Indexes()) {
      std::vector<std::string> fields;
      std::vector<bool> descending;
      for (const auto& f : from->Fields()) {
        fields.push_back(f->Name());
        // Kept in step with fields, one entry for each, since makeIndex() pairs them by position.
        descending.push_back(f->Attributes() & dbDescending);
      }
      table.Indexes().Append(makeIndex(table, from->Name(), fields, from->Unique(), from->Primary(), descending));
    }
  }

  // Reads the name, the type and then options in any order, until a token that is no option. The
  // ',' or ')' is left for createTable(), which also appends the field.
  std::shared_ptr<Field> column(TableDef& table, std::vector<std::string>& primary) {
    std::string fieldName = name();
    ColumnType type = columnType();
    auto field = table.CreateField(fieldName, type.type, type.size);
    if (type.counter) field->Attributes(dbAutoIncrField);
    bool text = type.type == dbText || type.type == dbMemo;
    field->AllowZeroLength(text);
    std::string description;
    for (;;) {
      if (take("NOT")) {
        expect("NULL");
        field->Required(true);
      } else if (take("DEFAULT")) {
        std::string expression;
        // Only the expression is wanted here; the value itself is dropped.
        literal(&expression);
        field->DefaultValue(com::Variant(expression));
      } else if (take("NO")) {
        expect("ZERO");
        expect("LENGTH");
        if (!text) fail("NO ZERO LENGTH on a column that is not text");
        field->AllowZeroLength(false);
      } else if (take("PRIMARY")) {
        expect("KEY");
        primary.push_back(fieldName);
      } else if (take("DESCRIPTION")) {
        if (token_.kind != TokenKind::Text) fail("expected a quoted description");
        description = token_.text;
        advance();
      } else {
        break;
      }
    }
    if (!description.empty()) descriptions_.emplace_back(fieldName, description);
    return field;
  }

  // Builds the index but leaves appending it to the caller. A list of directions that is empty or
  // too short means ascending for the remaining fields.
  std::shared_ptr<Index> makeIndex(TableDef& table, const std::string& indexName,
                                   const std::vector<std::string>& fields, bool unique, bool isPrimary,
                                   const std::vector<bool>& descending = {}) {
    auto index = table.CreateIndex(indexName);
    index->Primary(isPrimary);
    index->Unique(unique);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto f = index->CreateField(fields[i]);
      if (i < descending.size() && descending[i]) f->Attributes(dbDescending);
      index->Fields().Append(f);
    }
    return index;
  }

  void createIndex(bool unique) {
    std::string indexName = name();
    expect("ON");
    auto table = db_.TableDefs(name());
    std::vector<std::string> fields;
    std::vector<bool> descending;
    expectPunct('(');
    do {
      fields.push_back(name());
      descending.push_back(take("DESC"));
      // ASC is the default, so it is accepted and has no effect.
      if (!descending.back()) take("ASC");
    } while (takePunct(','));
    expectPunct(')');
    bool isPrimary = false;
    if (take("WITH")) {
      expect("PRIMARY");
      isPrimary = true;
    }
    end();
    table->Indexes().Append(makeIndex(*table, indexName, fields, unique, isPrimary, descending));
  }

  void addRelation() {
    expect("TABLE");
    std::string foreignTable = name();
    expect("ADD");
    expect("CONSTRAINT");
    std::string relationName = name();
    expect("FOREIGN");
    expect("KEY");
    auto foreignFields = nameList();
    expect("REFERENCES");
    std::string primaryTable = name();
    auto primaryFields = nameList();
    // Must come before the loop below, which uses one index for both lists.
    if (primaryFields.size() != foreignFields.size()) fail("the two field lists differ in length");
    long attributes = 0;
    while (take("ON")) {
      // If UPDATE is not there, the comma expression insists on DELETE before it gives its flag.
      long cascade = take("UPDATE") ? dbRelationUpdateCascade : (expect("DELETE"), dbRelationDeleteCascade);
      expect("CASCADE");
      attributes |= cascade;
    }
    end();
    // The statement names the foreign table first, but CreateRelation takes the primary table
    // first.
    auto relation = db_.CreateRelation(relationName, primaryTable, foreignTable, attributes);
    for (std::size_t i = 0; i < primaryFields.size(); ++i) {
      auto f = relation->CreateField(primaryFields[i]);
      // For FOREIGN KEY (CustomerID) REFERENCES tblCustomer (ID), the field is called ID and its
      // foreign name is CustomerID.
      f->ForeignName(foreignFields[i]);
      relation->Fields().Append(f);
    }
    db_.Relations().Append(relation);
  }

  void createQuery(bool parameters) {
    std::string queryName = name();
    std::string clause;
    if (parameters && atPunct('(')) {
      std::size_t open = token_.end;
      // Counts brackets because a type may carry its own, as in (pName TEXT(50), pId LONG); only
      // the last ')' closes the list.
      int depth = 1;
      while (depth > 0) {
        advance();
        if (token_.kind == TokenKind::End) fail("unclosed parameter list");
        if (atPunct('(')) ++depth;
        if (atPunct(')')) --depth;
      }
      // At this point pos_ is at the closing bracket, so the list is copied as written:
      // "PARAMETERS pName TEXT(50), pId LONG; ".
      clause = "PARAMETERS " + text_.substr(open, pos_ - open) + "; ";
      advance();
    }
    expect("AS");
    // The splitter removed the statement's ';', so one is put back at the end of the SQL.
    db_.CreateQueryDef(queryName, clause + rest() + ";");
  }

  void insertRow() {
    expect("INTO");
    std::string table = name();
    auto columns = nameList();
    expect("VALUES");
    expectPunct('(');
    std::vector<com::Variant> values;
    do values.push_back(literal());
    while (takePunct(','));
    expectPunct(')');
    end();
    // Checked before the recordset is opened, so a row with the wrong number of values adds
    // nothing.
    if (values.size() != columns.size())
      fail("the row has " + std::to_string(values.size()) + " values for " + std::to_string(columns.size()) +
           " columns");
    auto rs = db_.OpenRecordset(table, dbOpenTable);
    rs->AddNew();
    for (std::size_t i = 0; i < columns.size(); ++i) rs->Fields(columns[i])->Value(values[i]);
    // The row is stored only here; if setting a field throws, this call is never reached.
    rs->Update();
    rs->Close();
  }

  void setProperty() {
    expect("PROPERTY");
    std::string propertyName = name();
    expectPunct('=');
    if (token_.kind != TokenKind::Text) fail("expected a quoted value");
    // The value is built before advance() replaces the token it comes from.
    com::Variant value(token_.text);
    advance();
    end();
    db_.Properties().Append(db_.CreateProperty(propertyName, dbText, value));
  }

  Database& db_;
  std::string text_;
  int line_;
  // Where the current token starts; token_.end is where the search for the next one begins.
  std::size_t pos_ = 0;
  Token token_;
  std::vector<std::pair<std::string, std::string>> descriptions_;  // set once the table is stored
};

}  // namespace

// Each statement is parsed and run before the next is parsed, so later ones can use tables made
// earlier. No transaction is opened here: when one fails, those before it have already run.
void runDdl(Database& db, std::string_view source) {
  for (const Statement& statement : splitStatements(source)) {
    try {
      Parser(db, statement).run();
    } catch (const DdlError&) { throw; } catch (const std::exception& e) {
      // Errors from the database or the standard library know no position, so they get the line on
      // which the statement starts; a DdlError already names its line and passes unchanged.
      throw DdlError("line " + std::to_string(statement.line) + ": " + e.what());
    }
  }
}

}  // namespace dao
