// SQLite's failures reach the caller as the Jet errors a Jet user would get.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DaoTestSupport.h"
#include "SqliteConnection.h"

namespace dao {
namespace {

using test::repeat;

// One row of the table: the statement to run, the Jet number it must give and a piece of the
// message. sql is a std::string because the deep cases are assembled at start-up, for example 200
// opening brackets to overrun the parser's stack. A statement may hold several commands: Unique
// inserts b = 1 twice, and the second insert fails.
struct Failure {
  const char* label;
  std::string sql;
  long number;
  const char* text;  // a part of the message
};

class SqliteErrors : public ::testing::MachineRootTest, public ::testing::WithParamInterface<Failure> {
 protected:
  std::string file(const char* name) const { return (machineRootPath() / name).string(); }
};

TEST_P(SqliteErrors, BecomeJetErrors) {
  const Failure& c = GetParam();
  SqliteConnection db(file("e.mdb"), SqliteConnection::Mode::Create);
  // The two constraints serve the NotNull and Unique cases; the other statements fail for reasons
  // of their own.
  db.exec("CREATE TABLE t (a NOT NULL, b UNIQUE)");
  try {
    db.exec(c.sql);
    // FAIL returns from the test and throws nothing, so the handler below does not see it.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(jetErrorNumber(e), c.number) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
  }
}

// clang-format off
const Failure failures[] = {
    {"NoSuchTable", "SELECT * FROM nosuch", jetInputTableNotFound, "input table or query 'nosuch'"},
    {"NoSuchColumn", "SELECT nosuch FROM t", jetTooFewParameters, "Too few parameters. Expected 1."},
    {"NoSuchFunction", "SELECT nosuch(1)", jetUndefinedFunction, "Undefined function 'nosuch'"},
    {"AmbiguousColumn", "SELECT a FROM t AS x, t AS y", jetAmbiguousField, "'a'"},
    {"SyntaxError", "SELEC 1", jetSyntaxInExpression, "Syntax error (missing operator)"},
    {"IncompleteInput", "SELECT (1", jetSyntaxInExpression, "Syntax error (missing operator)"},
    {"ParserStack", "SELECT " + repeat("(", 200) + "1" + repeat(")", 200), jetQueryTooComplex, "Query is too complex."},
    {"ExpressionDepth", "SELECT 1" + repeat(" + 1", 1500), jetQueryTooComplex, "Query is too complex."},
    {"TooManyArguments", "SELECT max(1" + repeat(", 1", 200) + ")", jetQueryTooComplex, "Query is too complex."},
    {"IntegerOverflow", "SELECT sum(x) FROM (SELECT 9223372036854775807 AS x UNION ALL SELECT 1)", jetOverflow, "Overflow"},
    {"NotNull", "INSERT INTO t (b) VALUES (1)", jetRequiredIsNull, "The field 'a' cannot contain a Null value"},
    {"Unique", "INSERT INTO t VALUES (1, 1); INSERT INTO t VALUES (2, 1)", jetDuplicateKey, "duplicate values"},
    {"TooBig", "SELECT zeroblob(2000000000)", jetSystemResourceExceeded, "System resource exceeded."},
    {"RaisedByJetFunction", "SELECT jet_idiv(1, 0)", jetDivisionByZero, "Division by zero"},
    {"NoCounterpart", "SELECT load_extension('x')", jetReservedError, "Reserved error (not authorized)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Mapping, SqliteErrors, ::testing::ValuesIn(failures),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.label); });

// Borrows the fixture for file() alone; GetParam has no value in a TEST_F.
TEST_F(SqliteErrors, FilesThatCannotBeWrittenOrRead) {
  {
    // The inner block closes the writer before the file is opened again.
    SqliteConnection db(file("r.mdb"), SqliteConnection::Mode::Create);
    db.exec("CREATE TABLE t (a)");
  }
  SqliteConnection readOnly(file("r.mdb"), SqliteConnection::Mode::ReadOnly);
  EXPECT_EQ(test::jetError([&] { readOnly.exec("INSERT INTO t VALUES (1)"); }), jetReadOnly);

  // The temporary stream is closed at the end of this statement, so the 1500 bytes are written
  // before the connection opens. SQLite notices a bad header at its first read, not on opening, so
  // the constructor has to read something to fail here.
  std::ofstream(file("junk.mdb")) << repeat("not a database ", 100);
  EXPECT_EQ(test::jetError([&] { SqliteConnection(file("junk.mdb"), SqliteConnection::Mode::ReadWrite); }),
            jetUnrecognizedFormat);
}

}  // namespace
}  // namespace dao
