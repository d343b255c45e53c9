// Hostile and limit inputs through statements, find criteria, parameters and field values:
// each gives Jet's error (or the right value), runs no second statement and leaves the file sound.
#include <string>
#include <vector>

#include "DaoTestSupport.h"
#include "SqliteConnection.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/TableDef.h"

namespace dao::test {
namespace {

// Puts `depth` pairs of parentheses round `inner`: nested(2, "1") gives "((1))".
std::string nested(std::size_t depth, std::string_view inner) {
  return repeat("(", depth) + std::string(inner) + repeat(")", depth);
}

// Joins the two texts round one zero byte, which is built from a count and a character because a
// plain C string would end at it. withZero("'a", "b'") gives five bytes: quote, a, zero, b, quote.
std::string withZero(std::string_view before, std::string_view after) {
  return std::string(before) + std::string(1, '\0') + std::string(after);
}

// The 256 byte values in ascending order, so that the byte at index b is b. The upper half is not
// valid UTF-8 in this order, which expectStored() allows for.
std::string everyByte() {
  std::string out;
  // The counter is an int because a char cannot hold 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
  return out;
}

// Every byte but zero in a Jet string literal, its quote doubled.
std::string everyByteLiteral() {
  std::string out = "'";
  // Starts at 1 because a zero byte in a literal is a syntax error, which the ZeroInLiteral cases
  // test apart. The finished literal has 258 bytes: 255 values, one more for the doubled quote and
  // the two enclosing quotes.
  for (int b = 1; b < 256; ++b) out += b == '\'' ? std::string("''") : std::string(1, static_cast<char>(b));
  return out + "'";
}

// Has to stay above the tables `statements`, `criteria` and `values`, which read it while they are
// built: objects at namespace scope in one file are initialised in the order of their definitions.
const std::string megabyte(1'000'000, 'x');

// tblItem (see itemDatabase) and tblNumber: B Byte, I Integer, L Long, one row of ones.
class HostileInput : public DaoTest {
 protected:
  void SetUp() override {
    db = itemDatabase();
    auto t = db->CreateTableDef("tblNumber");
    field(t, "B", dbByte);
    field(t, "I", dbInteger);
    field(t, "L", dbLong);
    db->TableDefs().Append(t);
    db->Execute("INSERT INTO tblNumber (B, I, L) VALUES (1, 1, 1)");
    // Taken last, so that it covers the row just inserted into tblNumber as well as the three of
    // tblItem.
    before = state();
  }

  // The rows of both tables and SQLite's own check of the file.
  std::string state() {
    // A read-only connection of its own, beside `db`, sees what is committed to the file and not
    // what the engine still holds. It also lets state() work while `db` is closed.
    SqliteConnection check(path("items.mdb"), SqliteConnection::Mode::ReadOnly);
    // SQLite answers a single "ok" for a sound file, so the text of a fresh database starts
    // "ok|1|apple|".
    std::string out = check.query("PRAGMA integrity_check")[0][0].asText();
    // The length stands in for Note so that a long memo does not swell the text. The fixed order
    // makes two states of the same rows compare equal.
    for (const auto& row : check.query("SELECT ID, Name, Flag, Amount, length(Note) FROM tblItem ORDER BY ID"))
      for (const SqlValue& v : row)
        out += "|" + (v.isNull() ? std::string("Null") : v.isText() ? v.asText() : std::to_string(v.asNumber()));
    for (const auto& row : check.query("SELECT B, I, L FROM tblNumber"))
      for (const SqlValue& v : row) out += "|" + std::to_string(v.asNumber());
    return out;
  }

  // Meant for a query that gives one value: it reads the first column of the first record, and the
  // recordset is released as soon as the value is returned.
  com::Variant scalar(const std::string& sql) { return db->OpenRecordset(sql)->Fields(0L)->Value(); }

  std::shared_ptr<Database> db;
  // The state that a refused operation must leave behind. A test that changes rows on purpose and
  // compares later has to take it again.
  std::string before;
};

// One case of GiveJetsErrorOrResult. GoogleTest makes `label` part of the test's name, so it must
// be unique in its table and consist of letters, digits or underscores.
struct Statement {
  const char* label;
  std::string sql;
  long error;          // 0: the statement runs
  std::string result;  // SELECT: its one value as text
};

// Each case runs on a newly built database, so a statement that succeeds in changing rows, such as
// NumbersAtTheirLimits, has no effect on the next case.
class HostileStatements : public HostileInput, public ::testing::WithParamInterface<Statement> {};

TEST_P(HostileStatements, GiveJetsErrorOrResult) {
  const Statement& c = GetParam();
  // Searching backwards from position 0 can match at the very start and nowhere else. The test is
  // case-sensitive, so a query in the table must begin with SELECT in capitals to have its value
  // read.
  bool select = c.sql.rfind("SELECT", 0) == 0;
  std::string result;
  long error = jetError([&] {
    if (select)
      result = scalar(c.sql).toString();
    else
      db->Execute(c.sql, dbFailOnError);
  });
  EXPECT_EQ(error, c.error);
  // Compared within EXPECT_TRUE so that a mismatch prints at most 200 characters; EXPECT_EQ would
  // print the whole megabyte of MegabyteLiteral.
  if (select && !c.error) { EXPECT_TRUE(result == c.result) << result.substr(0, 200); }
  if (c.error) {
    EXPECT_EQ(state(), before) << "a refused statement changes nothing";
  } else {
    // A statement that runs may change rows, so the comparison is cut down to the answer of the
    // integrity check, the first two characters.
    EXPECT_EQ(state().substr(0, 2), "ok");
  }
}

// clang-format off
const Statement statements[] = {
    // Integer division and Mod work on Longs.
    {"DivideLowestInteger", "SELECT -9223372036854775808 \\ -1", jetOverflow, ""},
    {"ModLowestInteger", "SELECT -9223372036854775808 Mod -1", jetOverflow, ""},
    {"DivideLowestLong", "SELECT -2147483648 \\ -1", jetOverflow, ""},
    {"DivideHugeReal", "SELECT 1E30 \\ 1", jetOverflow, ""},
    {"DivideByZero", "SELECT 1 \\ 0", jetDivisionByZero, ""},
    {"DivideRoundsToEven", "SELECT 7.5 \\ 2", 0, "4"},
    {"ModKeepsSignOfDividend", "SELECT -7 Mod 3", 0, "-1"},
    {"LiteralBeyondDouble", "SELECT 1E400", jetOverflow, ""},
    // Nesting and chains.
    {"FourThousandParentheses", "SELECT " + nested(4000, "1"), jetSyntaxInExpression, ""},
    {"FourThousandSigns", "SELECT " + repeat("-", 4000) + "1", jetSyntaxInExpression, ""},
    {"HundredNots", "SELECT " + repeat("NOT ", 100) + "True", jetSyntaxInExpression, ""},
    {"EightThousandTermSum", "SELECT 1" + repeat(" + 1", 7999), jetQueryTooComplex, ""},
    {"FiveThousandAnds", "SELECT Count(*) FROM tblItem WHERE ID > 0" + repeat(" AND ID > 0", 5000), jetQueryTooComplex, ""},
    {"ThirtyOneConcatenations", "SELECT 'a'" + repeat(" & 'a'", 31), 0, repeat("a", 32)},
    {"TwoHundredConcatenations", "SELECT 'a'" + repeat(" & 'a'", 200), 0, repeat("a", 201)},
    {"EightyNineAnds", "SELECT Count(*) FROM tblItem WHERE ID > 0" + repeat(" AND ID > 0", 89), 0, "3"},
    {"EightyNineOrs", "SELECT Count(*) FROM tblItem WHERE ID = 0" + repeat(" OR ID = 0", 88) + " OR ID = 2", 0, "1"},
    {"NinetyThreePlus", "SELECT 1" + repeat(" + 1", 93), 0, "94"},
    {"NinetyThreePlusOfText", "SELECT Name" + repeat(" + 'x'", 93) + " FROM tblItem WHERE ID = 1", 0, "apple" + repeat("x", 93)},
    {"AlternatingSigns", "SELECT 10" + repeat(" - 1 + 1", 60), 0, "10"},
    {"XorChain", "SELECT Count(*) FROM tblItem WHERE ID > 0 XOR ID > 1 XOR ID > 2", 0, "2"},
    {"EqvChain", "SELECT Count(*) FROM tblItem WHERE ID > 0 EQV ID > 1 EQV ID > 2", 0, "2"},
    // Jet's + over texts and numbers, as one flat chain.
    {"PlusJoinsTexts", "SELECT '1' + '2' + '3'", 0, "123"},
    {"PlusAddsTextToNumber", "SELECT '1' + '2' + 3", 0, "15"},
    {"PlusOfWordAndNumber", "SELECT 'a' + 1", jetTypeMismatchInCriteria, ""},
    {"PlusOfHexText", "SELECT '0x10' + 1", jetTypeMismatchInCriteria, ""},
    {"PlusOfNull", "SELECT IsNull(Note + 'x' + 1) FROM tblItem WHERE ID = 1", 0, "True"},
    // Signs that must not join into a comment.
    {"MinusTrue", "SELECT -True", 0, "1"},
    {"MinusEarlyDate", "SELECT 5 - -#12/29/1899#", 0, "4"},
    // Text that must not end or add a statement.
    {"ZeroInLiteral", "SELECT " + withZero("'a", "b'"), jetSyntaxInExpression, ""},
    {"ZeroInName", "SELECT " + withZero("[a", "b]") + " FROM tblItem", jetSyntaxInExpression, ""},
    {"ZeroCutsDelete", withZero("DELETE FROM tblItem WHERE Name = 'x", "' OR ID > 0"), jetSyntaxInExpression, ""},
    {"SecondStatement", "DELETE FROM tblItem WHERE ID = 9; DELETE FROM tblItem", jetCharactersAfterEnd, ""},
    {"QuotesInLiteral", "SELECT 'x'' OR ''1''=''1'", 0, "x' OR '1'='1"},
    {"MegabyteLiteral", "SELECT '" + megabyte + "'", 0, megabyte},
    {"EveryByteLiteral", "SELECT Count(*) FROM tblItem WHERE Note = " + everyByteLiteral(), 0, "0"},
    {"StarsAgainstLongText", "SELECT Count(*) FROM tblItem WHERE '" + repeat("a", 20000) + "' Like '*a*a*a*a*b'", 0, "0"},
    // Numbers beyond their field.
    {"LongOverflow", "UPDATE tblNumber SET L = 3000000000", jetNumericOverflow, ""},
    {"IntegerOverflow", "UPDATE tblNumber SET I = 70000", jetNumericOverflow, ""},
    {"ByteBelowZero", "INSERT INTO tblNumber (B) VALUES (-1)", jetNumericOverflow, ""},
    {"ByteOverflow", "INSERT INTO tblNumber (B, I, L) VALUES (256, 1, 1)", jetNumericOverflow, ""},
    {"NumbersAtTheirLimits", "UPDATE tblNumber SET L = -2147483648, I = -32768, B = 255", 0, ""},
    // Jet deletes from one table only.
    {"DeleteFromTwoTables",
     "DELETE tblItem.*, tblNumber.* FROM tblItem INNER JOIN tblNumber ON tblItem.ID = tblNumber.B",
     jetCannotDeleteFromTables, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Hostile, HostileStatements, ::testing::ValuesIn(statements),
                         [](const ::testing::TestParamInfo<Statement>& info) { return std::string(info.param.label); });

TEST_F(HostileInput, TooComplexNamesTheExpression) {
  try {
    db->OpenRecordset("SELECT " + nested(100, "1"));
    FAIL() << "accepted";
  } catch (const std::exception& e) {
    // Position 0 means that the message begins with this text. What follows the third parenthesis
    // is left open.
    EXPECT_EQ(std::string(e.what()).find("Expression too complex in query expression 'SELECT ((("), 0u) << e.what();
  }
}

TEST_F(HostileInput, StatementsRefusedInAnotherProcessLeaveTheFileToThisOne) {
  // Closed before the first fork, because an SQLite connection must not be carried into a child
  // process. Each child opens the file through an engine of its own.
  db->Close();
  const std::pair<std::string, long> refused[] = {
      {"SELECT -9223372036854775808 \\ -1", jetOverflow},
      {"SELECT " + nested(4000, "1"), jetSyntaxInExpression},
      {"UPDATE tblNumber SET L = 3000000000", jetNumericOverflow},
  };
  for (const auto& [sql, number] : refused) {
    // `sql` is captured through an initialiser because C++17 does not let a lambda capture a
    // structured binding by its name. The reference stays valid, as inChild() runs the work at
    // once in the child.
    pid_t child = inChild([this, &sql = sql] {
      DBEngine theirs;
      auto other = theirs.OpenDatabase(path("items.mdb"));
      if (sql.rfind("SELECT", 0) == 0)
        other->OpenRecordset(sql);
      else
        other->Execute(sql, dbFailOnError);
    });
    // An exit status keeps eight bits, so the expected number is reduced in the same way: 3000,
    // for instance, would arrive as 184. A child killed by a signal gives -1 from exitCode(),
    // which matches none of these.
    EXPECT_EQ(exitCode(child), number % 256) << sql.substr(0, 60);
  }
  EXPECT_EQ(state(), before);
  db = engine.OpenDatabase(path("items.mdb"));
  // The write would fail if a child had left a lock behind.
  db->Execute("UPDATE tblNumber SET L = 2");
  EXPECT_EQ(scalar("SELECT L FROM tblNumber").toLong(), 2);
}

// One case of GiveJetsErrorOrRecord; `found` is compared when `error` is 0.
struct Criterion {
  const char* label;
  std::string criteria;
  long error;
  const char* found;  // Name of the record found, "" for no match
};

class HostileCriteria : public HostileInput, public ::testing::WithParamInterface<Criterion> {};

TEST_P(HostileCriteria, GiveJetsErrorOrRecord) {
  const Criterion& c = GetParam();
  // Gives the patterns with several stars a long text to work through. '*a*a*a*a*b' has to fail
  // because no b follows the 20000 letters, while '*a*a*a*a' finds this record, apple.
  db->Execute("UPDATE tblItem SET Note = '" + repeat("a", 20000) + "' WHERE ID = 1");
  // Taken again because the UPDATE has changed the length of Note in record 1.
  before = state();
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  EXPECT_EQ(jetError([&] { rs->FindFirst(c.criteria); }), c.error);
  // NoMatch is asked first, since after a search without a match the current record is not an
  // answer.
  if (!c.error) { EXPECT_EQ(rs->NoMatch() ? "" : rs->Fields("Name")->Value().toString(), c.found); }
  EXPECT_EQ(state(), before);
}

// clang-format off
const Criterion criteria[] = {
    {"DivideLowestInteger", "-9223372036854775808 \\ -1 = ID", jetOverflow, ""},
    {"ModByZero", "ID Mod 0 = 1", jetDivisionByZero, ""},
    {"StarsOverLongMemo", "Note Like '*a*a*a*a*b'", 0, ""},
    {"StarsOverLongMemoMatch", "Note Like '*a*a*a*a'", 0, "apple"},
    {"ListAndDigit", "Name Like '[!a-b]?err#' OR Name Like '[c]he*y'", 0, "cherry"},
    {"FourThousandParentheses", nested(4000, "ID = 1"), jetSyntaxInCriteria, ""},
    {"ZeroInLiteral", withZero("Name = 'apple", "'"), jetSyntaxInCriteria, ""},
    {"EightyNineAnds", "Name = 'Banana'" + repeat(" AND ID > 0", 89), 0, "Banana"},
    {"MinusTrue", "ID = -True", 0, "apple"},
    {"MegabyteLiteral", "Name = '" + megabyte + "' OR ID = 2", 0, "Banana"},
    {"EveryByteLiteral", "Note = " + everyByteLiteral() + " OR ID = 3", 0, "cherry"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Hostile, HostileCriteria, ::testing::ValuesIn(criteria),
                         [](const ::testing::TestParamInfo<Criterion>& info) { return std::string(info.param.label); });

// Texts that travel as values, through a parameter and through a field.
struct Value {
  const char* label;
  std::string text;
  // Put into the SQL text as it stands, without brackets, so it must be a plain column name of
  // tblItem. `text` itself never becomes part of a statement.
  const char* field;
  long error;
};

class HostileValues : public HostileInput, public ::testing::WithParamInterface<Value> {
 protected:
  // The text as read back, or "" when refused with the expected error.
  void expectStored(long error, const std::string& stored) {
    const Value& c = GetParam();
    EXPECT_EQ(error, c.error);
    if (error) return;
    // Bytes that are not UTF-8 may come back as replacement characters; the rest comes back as it went.
    std::size_t plain = std::min(c.text.size(), std::size_t{128});
    // In everyByte() the first 128 bytes are ASCII and must return unchanged, the zero byte among
    // them. StatementInText is shorter than that and is compared over its full length.
    EXPECT_EQ(stored.substr(0, plain), c.text.substr(0, plain));
    // everyByte() has exactly 256 bytes and so is exempt; the megabyte memo must match to the last
    // byte.
    if (c.text.size() > 256) { EXPECT_EQ(stored, c.text); }
  }
  std::string readBack() {
    // itemDatabase() fills the IDs 1 to 3, so the one record that a test inserts gets 4.
    return scalar(std::string("SELECT ") + GetParam().field + " FROM tblItem WHERE ID = 4").toString();
  }
};

TEST_P(HostileValues, ThroughParameter) {
  const Value& c = GetParam();
  auto q = db->CreateQueryDef("", std::string("PARAMETERS p Memo; INSERT INTO tblItem (") + c.field + ") VALUES ([p])");
  q->Parameters("p")->Value(com::Variant(c.text));
  long error = jetError([&] { q->Execute(dbFailOnError); });
  // Nothing is read back after a refusal, as there is then no record 4.
  expectStored(error, error ? "" : readBack());
  if (error) { EXPECT_EQ(state(), before); }
}

TEST_P(HostileValues, ThroughField) {
  const Value& c = GetParam();
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  // The whole edit is one call, so the error counts whether it is raised when the value is set or
  // at Update.
  long error = jetError([&] {
    rs->AddNew();
    rs->Fields(c.field)->Value(com::Variant(c.text));
    rs->Update();
  });
  expectStored(error, error ? "" : readBack());
  if (error) { EXPECT_EQ(state(), before); }
}

TEST_P(HostileValues, AsFindArgument) {
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  // No record holds the text, so the search must pass over apple and stop at ID 2. A megabyte
  // compared with the ten-character Name is no error here, unlike storing it there.
  rs->FindFirst(std::string(GetParam().field) + " = ? OR ID = 2", {com::Variant(GetParam().text)});
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana");
  EXPECT_EQ(state(), before);
}

const Value values[] = {
    {"MegabyteMemo", megabyte, "Note", 0},
    {"MegabyteText", megabyte, "Name", jetFieldTooSmall},
    {"EveryByte", everyByte(), "Note", 0},
    {"StatementInText", withZero("x'", "; DELETE FROM tblItem; --"), "Note", 0},
};

// The four values each go through the three tests above, which makes twelve tests.
INSTANTIATE_TEST_SUITE_P(Hostile, HostileValues, ::testing::ValuesIn(values),
                         [](const ::testing::TestParamInfo<Value>& info) { return std::string(info.param.label); });

TEST_F(HostileInput, DefaultsHoldingAZeroByteAreRefusedWithJetsError) {
  // The zero byte stands at the start, after a bare word, inside an expression that begins with =
  // and inside a quoted text.
  const std::string defaults[] = {withZero("", "x"), withZero("MM", "'); DELETE FROM tblItem; --"),
                                  withZero("=1", "+1"), withZero("\"a", "\"")};
  for (std::size_t n = 0; n < std::size(defaults); ++n) {
    SCOPED_TRACE(n);
    auto t = db->TableDefs("tblItem");
    const std::string name = "Unit" + std::to_string(n);
    auto unit = t->CreateField(name, dbText, 50);
    unit->DefaultValue(defaults[n]);
    // Appending the field is expected to succeed: the default is refused when a record is made
    // from it, by INSERT and by AddNew alike.
    t->Fields().Append(unit);
    EXPECT_EQ(jetError([&] { db->Execute("INSERT INTO tblItem (Name) VALUES ('pear')", dbFailOnError); }),
              jetSyntaxInExpression);
    auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
    EXPECT_EQ(jetError([&] { rs->AddNew(); }), jetSyntaxInExpression);
    // `before` still holds although tblItem has gained a column, because state() names the columns
    // it reads.
    EXPECT_EQ(state(), before);
  }
}

struct Number {
  const char* field;
  com::Variant value;
  long error;
};

// The cases share one record and run in order, each at or just beyond the range of its field: 255
// fits B, while 256 and -1 do not.
TEST_F(HostileInput, NumbersBeyondTheirFieldAreRefusedAtUpdate) {
  const Number numbers[] = {
      {"L", com::Variant(3000000000.0), jetNumericOverflow},
      {"L", com::Variant(2147483647L), 0},
      {"I", com::Variant(70000L), jetNumericOverflow},
      {"I", com::Variant(short{-32768}), 0},
      {"B", com::Variant(256L), jetNumericOverflow},
      {"B", com::Variant(-1L), jetNumericOverflow},
      {"B", com::Variant(BYTE{255}), 0},
  };
  for (const Number& n : numbers) {
    auto rs = db->OpenRecordset("tblNumber", dbOpenDynaset);
    long error = jetError([&] {
      rs->Edit();
      rs->Fields(n.field)->Value(n.value);
      rs->Update();
    });
    EXPECT_EQ(error, n.error) << n.field << " = " << n.value.toString();
    if (error) {
      EXPECT_EQ(state(), before);
    } else {
      // Compared as text, because the value read back may have another numeric type than the one
      // that was set.
      EXPECT_EQ(scalar(std::string("SELECT ") + n.field + " FROM tblNumber").toString(), n.value.toString());
      // An accepted value becomes part of the state for the cases that follow: after L =
      // 2147483647, the refused I = 70000 must leave that L in place.
      before = state();
    }
  }
}

// Values are set by name, so the 7 for the unused parameter must not slip into the place of [nm];
// the query would then not find cherry, whose ID is 3.
TEST_F(HostileInput, DeclaredParameterThatTheStatementDoesNotUseComesFirst) {
  auto q = db->CreateQueryDef("", "PARAMETERS unused Long, nm Text ( 10 ); SELECT ID FROM tblItem WHERE Name = [nm];");
  q->Parameters("unused")->Value(com::Variant(7L));
  q->Parameters("nm")->Value(com::Variant("cherry"));
  EXPECT_EQ(q->OpenRecordset()->Fields(0L)->Value().toLong(), 3);
}

// Every parameter of a query with many reaches its own places, one used twice among them,
// and text that looks like a placeholder stays text.
TEST_F(HostileInput, EachOfTenThousandParametersReachesItsPlaces) {
  constexpr int count = 10000;
  std::string declarations, list;
  for (int i = 0; i < count; ++i) {
    declarations += (i ? ", p" : "p") + std::to_string(i) + " Long";
    // Declared as p0 but used as [P0], so the names also have to match regardless of case.
    list += (i ? ", [P" : "[P") + std::to_string(i) + "]";
  }
  // p9998 is used twice, in the list and in the comparison. With the value 2 it admits ID 2 and,
  // through 2 + 1, shuts out ID 3, which P9999 has put in the list. IDs 1 and 2 remain.
  auto q = db->CreateQueryDef("", "PARAMETERS " + declarations + "; SELECT ID, '?1 [p0] :x' AS Text FROM tblItem " +
                                      "WHERE ID IN (" + list + ") AND ID <> [p9998] + 1 ORDER BY ID");
  ASSERT_EQ(q->Parameters().Count(), count);
  // Gives 0, -1, -2 and so on, none of which is an ID. The three assignments below replace some of
  // these values and so must come after the loop.
  for (int i = 0; i < count; ++i) q->Parameters("p" + std::to_string(i))->Value(com::Variant(-i));
  q->Parameters("P1")->Value(com::Variant(1L));
  q->Parameters("P9998")->Value(com::Variant(2L));
  q->Parameters("P9999")->Value(com::Variant(3L));
  auto rs = q->OpenRecordset();
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields("ID")->Value().toLong(), 1);
  EXPECT_EQ(rs->Fields("Text")->Value().toString(), "?1 [p0] :x");
  rs->MoveNext();
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields("ID")->Value().toLong(), 2);
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
}

// The prefix MSys alone does not reserve a name: MSysMine can be created, filled, found in another
// case after a Refresh, and deleted.
TEST_F(HostileInput, TableNamedLikeASystemTableIsAnOrdinaryTable) {
  auto t = db->CreateTableDef("MSysMine");
  field(t, "A", dbLong);
  db->TableDefs().Append(t);
  db->Execute("INSERT INTO MSysMine (A) VALUES (5)");
  EXPECT_EQ(scalar("SELECT A FROM MSysMine").toLong(), 5);
  db->TableDefs().Refresh();
  EXPECT_NE(db->TableDefs("msysmine"), nullptr);
  db->TableDefs().Delete("MSysMine");
  EXPECT_EQ(jetError([&] { scalar("SELECT A FROM MSysMine"); }), jetInputTableNotFound);

  auto catalogs = db->CreateTableDef("MSysQueries");
  field(catalogs, "A", dbLong);
  // MSysQueries counts as an existing table although the test never made one. The refusal comes at
  // Append, not when the TableDef is created or given its field.
  EXPECT_EQ(jetError([&] { db->TableDefs().Append(catalogs); }), jetTableExists);
}

}  // namespace
}  // namespace dao::test
