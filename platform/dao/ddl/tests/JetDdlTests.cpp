/*
 * Runs Jet DDL scripts through runDdl and reads the outcome back through the DAO objects, so that
 * parsing, storage and the object model are checked together. One shared script builds tables, an
 * index, a relation, rows and queries; the tests look at its definitions, its behaviour when used,
 * and a table copied from it. Wrong scripts run against databases of their own, where the reported
 * line and message are compared.
 */
#include <gtest/gtest.h>

#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "dao/JetError.h"
#include "testing/MachineRootTest.h"

namespace dao {
namespace {

// Each test gets its own fixture object and so its own database. Members are destroyed in reverse
// order, so db is released before the engine that made it.
class JetDdlTest : public ::testing::MachineRootTest {
 protected:
  void SetUp() override { db = engine.CreateDatabase((machineRootPath() / "ddl.mdb").string()); }

  // Gives the first field of the first row, whatever the query selects; it is a count only when
  // the SQL asks for Count(*).
  long count(const std::string& sql) { return db->OpenRecordset(sql)->Fields(0L)->Value().toLong(); }

  DBEngine engine;
  std::shared_ptr<Database> db;
};

// The assertions depend on exact details here: 13 columns in tblDoc, one row in each table, and
// quotes and semicolons inside texts, so a splitter that cut at every ';' would break the script.
constexpr const char* documents = R"(
-- two documents; a ';' in a comment or a text does not end a statement
CREATE TABLE tblDoc (
  DocID COUNTER PRIMARY KEY,
  DocName TEXT(50) NOT NULL NO ZERO LENGTH,
  Project TEXT(255) NOT NULL DEFAULT 'Unknown Project',
  DocType LONG NOT NULL DEFAULT 0 DESCRIPTION "An enumeration; e.g. 'MRS'",
  [Experiment Comment] MEMO,
  Visible YESNO DEFAULT True,
  Amount DOUBLE, Small SHORT, Tiny BYTE, Money CURRENCY, Ratio SINGLE, Taken DATETIME, Data LONGBINARY
);
CREATE TABLE DataSets (ID COUNTER PRIMARY KEY, DocID LONG, Name TEXT(20));
CREATE UNIQUE INDEX ByName ON tblDoc (DocName DESC);
ALTER TABLE DataSets ADD CONSTRAINT TblDocDatasets FOREIGN KEY (DocID) REFERENCES tblDoc (DocID)
  ON UPDATE CASCADE ON DELETE CASCADE;
INSERT INTO tblDoc (DocName, [Experiment Comment], Amount) VALUES ('it''s; one', "say ""hi""", -1.5);
INSERT INTO DataSets (DocID, Name) VALUES (1, Null);
CREATE VIEW qryDocs AS SELECT * FROM tblDoc ORDER BY DocName;
CREATE PROCEDURE qryDocByName (pparm Text(255), n Long) AS
  SELECT * FROM tblDoc WHERE DocName = [pparm] AND DocID > [n];
CREATE PROCEDURE qryDelAll AS DELETE FROM DataSets;
SET PROPERTY CorvaneDataVersion = '2.0.3';
)";

TEST_F(JetDdlTest, TablesTakeTheirColumnsRulesAndDescriptions) {
  runDdl(*db, documents);
  auto doc = db->TableDefs("tblDoc");
  struct Expected {
    const char* name;
    DataTypeEnum type;
    long size;
    bool required;
    bool zeroLength;
    const char* defaultValue;
  };
  // DefaultValue holds a Jet expression, so the script's 'Unknown Project' is expected with double
  // quotes as part of the string, while the number 0 stays bare. Text and memo columns allow zero
  // length unless the script says NO ZERO LENGTH.
  const Expected expected[] = {
      {"DocID", dbLong, 4, false, false, ""},
      {"DocName", dbText, 50, true, false, ""},
      {"Project", dbText, 255, true, true, "\"Unknown Project\""},
      {"DocType", dbLong, 4, true, false, "0"},
      {"Experiment Comment", dbMemo, 0, false, true, ""},
      {"Visible", dbBoolean, 1, false, false, "True"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    auto f = doc->Fields(e.name);
    EXPECT_EQ(f->Type(), e.type);
    // Size is compared for text columns only; the sizes listed for the other types are not
    // checked.
    if (e.type == dbText) { EXPECT_EQ(f->Size(), e.size); }
    EXPECT_EQ(f->Required(), e.required);
    EXPECT_EQ(f->AllowZeroLength(), e.zeroLength);
    EXPECT_EQ(f->DefaultValue(), e.defaultValue);
  }
  EXPECT_TRUE(doc->Fields("DocID")->Attributes() & dbAutoIncrField);
  EXPECT_EQ(doc->Fields().Count(), 13);
  EXPECT_EQ(doc->Fields("DocType")->Properties("Description")->Value().toString(), "An enumeration; e.g. 'MRS'");
  EXPECT_TRUE(doc->Indexes("PrimaryKey")->Primary());
  EXPECT_TRUE(doc->Indexes("ByName")->Unique());
  EXPECT_EQ(db->Properties("CorvaneDataVersion")->Value().toString(), "2.0.3");
}

TEST_F(JetDdlTest, RowsRelationsAndQueriesWork) {
  runDdl(*db, documents);
  auto rs = db->OpenRecordset("qryDocs");
  EXPECT_EQ(rs->Fields("DocName")->Value().toString(), "it's; one");
  EXPECT_EQ(rs->Fields("Experiment Comment")->Value().toString(), "say \"hi\"");
  // Exact comparison works because -1.5 has an exact binary form.
  EXPECT_EQ(rs->Fields("Amount")->Value().toDouble(), -1.5);
  EXPECT_EQ(rs->Fields("Project")->Value().toString(), "Unknown Project");
  EXPECT_TRUE(rs->Fields("Visible")->Value().toBool());

  auto q = db->QueryDefs("qryDocByName");
  EXPECT_EQ(q->Parameters().Count(), 2);
  // The stored name is in lower case, so finding the row also shows that text compares without
  // regard to case. The second condition holds because the first DocID is 1, above 0.
  q->Parameters("pparm")->Value(com::Variant("IT'S; ONE"));
  q->Parameters("n")->Value(com::Variant(0));
  EXPECT_EQ(q->OpenRecordset()->RecordCount(), 1);

  // Equality, not a bit test: any further attribute, such as dbRelationDontEnforce, would fail it.
  EXPECT_EQ(db->Relations("TblDocDatasets")->Attributes(), dbRelationUpdateCascade | dbRelationDeleteCascade);
  // DataSets holds one row pointing at DocID 1, so only the cascade can bring its count to 0.
  db->Execute("DELETE FROM tblDoc");
  EXPECT_EQ(count("SELECT Count(*) FROM DataSets"), 0) << "the relation cascades";
  // The table is already empty here; this shows only that the stored action query runs without
  // throwing.
  db->QueryDefs("qryDelAll")->Execute();
}

TEST_F(JetDdlTest, ATableLikeAnotherTakesItsColumnsRulesAndIndexes) {
  runDdl(*db, documents);
  // The insert names DocName alone, so the required Project and DocType must be filled from the
  // copied defaults.
  runDdl(*db, "CREATE TABLE Twin LIKE tblDoc;\nINSERT INTO Twin (DocName) VALUES ('only');");
  auto original = db->TableDefs("tblDoc");
  auto twin = db->TableDefs("Twin");
  // Stops the test on a mismatch, since the loop uses the original's positions on the twin, and
  // Item throws for a position out of range.
  ASSERT_EQ(twin->Fields().Count(), original->Fields().Count());
  for (long i = 0; i < original->Fields().Count(); ++i) {
    auto a = original->Fields().Item(i), b = twin->Fields().Item(i);
    SCOPED_TRACE(a->Name());
    EXPECT_EQ(b->Name(), a->Name());
    EXPECT_EQ(b->Type(), a->Type());
    EXPECT_EQ(b->Size(), a->Size());
    // Masked so that only the counter flag is compared; other attribute bits may differ.
    EXPECT_EQ(b->Attributes() & dbAutoIncrField, a->Attributes() & dbAutoIncrField);
    EXPECT_EQ(b->Required(), a->Required());
    EXPECT_EQ(b->AllowZeroLength(), a->AllowZeroLength());
    EXPECT_EQ(b->DefaultValue(), a->DefaultValue());
  }
  EXPECT_EQ(twin->Fields("DocType")->Properties("Description")->Value().toString(), "An enumeration; e.g. 'MRS'");
  EXPECT_TRUE(twin->Indexes("PrimaryKey")->Primary());
  EXPECT_TRUE(twin->Indexes("ByName")->Unique());
  EXPECT_EQ(count("SELECT Count(*) FROM Twin"), 1) << "the rows stay behind";
  // Reads the DocID value itself, not a number of rows: a counter carried on from tblDoc, which
  // already used 1, would give 2.
  EXPECT_EQ(count("SELECT DocID FROM Twin"), 1) << "a counter of its own";
}

TEST_F(JetDdlTest, MistakesNameTheirLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"CREATE TABLE t (a LONG);\n\nDROP TABLE t;", "line 3: unknown statement"},
      {"CREATE TABLE t (\n a VARCHAR(5));", "line 2: unknown column type at 'VARCHAR'"},
      {"CREATE TABLE t (a TEXT);", "line 1: expected '('"},
      {"CREATE TABLE t (a LONG NO ZERO LENGTH);", "line 1: NO ZERO LENGTH on a column that is not text"},
      {"CREATE TABLE t (a LONG);\nINSERT INTO t (a) VALUES (1, 2);", "line 2: the row has 2 values for 1 columns"},
      {"CREATE TABLE t (a TEXT(5));\nINSERT INTO t (a) VALUES ('abc", "line 2: unclosed quote"},
      {"CREATE TABLE t (a LONG) extra;", "line 1: unexpected text at 'extra'"},
      {"CREATE TABLE t (a LONG);\nCREATE TABLE T (b LONG);", "line 2: "},
      {"INSERT INTO missing (a) VALUES (1);", "line 1: "},
      {"CREATE VIEW q AS;", "line 1: expected a statement"},
      {"CREATE TABLE t LIKE missing;", "line 1: "},
      {"CREATE TABLE t (a LONG);\nCREATE TABLE u LIKE t (b LONG);", "line 2: unexpected text at '('"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The case's position in the array names its file (case0.mdb, case1.mdb), which is why the
    // loop must take elements by reference. A shared database could keep table t from an earlier
    // case and change the error of a later one.
    auto fresh = engine.CreateDatabase((machineRootPath() / ("case" + std::to_string(&c - cases) + ".mdb")).string());
    try {
      runDdl(*fresh, c.source);
      // Records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const DdlError& e) { EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what(); }
  }
}

}  // namespace
}  // namespace dao
