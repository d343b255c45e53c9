/*
 * Runs stored and temporary queries through their whole life: created, given parameters, opened or
 * executed, renamed, changed and deleted. Parameters are set on the query object before it is
 * opened or executed, and a missing one is an error at that moment. Errors are compared by their
 * Jet number through jetError().
 */
#include "DaoTestSupport.h"

namespace dao::test {
namespace {

// Two queries are stored for every test, one that selects and one that deletes; counts of stored
// queries below start from these 2.
class QueryDefTest : public DaoTest {
 protected:
  void SetUp() override {
    db = itemDatabase();
    db->CreateQueryDef("qryItemByName", "PARAMETERS nm Text ( 10 ); SELECT tblItem.* FROM tblItem WHERE Name = [nm];");
    db->CreateQueryDef("qryDelCheaper",
                       "PARAMETERS limit Double; DELETE tblItem.* FROM tblItem WHERE Amount < [limit];");
  }
  std::shared_ptr<Database> db;
};

TEST_F(QueryDefTest, StoredQueryParametersByNameAndPosition) {
  auto q = db->QueryDefs("QRYITEMBYNAME");
  ASSERT_EQ(q->Parameters().Count(), 1);
  EXPECT_EQ(q->Parameters(0L)->Type(), dbText);
  // Asking for the parameter's type gave it no value, so opening must fail rather than search for
  // Null.
  EXPECT_EQ(jetError([&] { q->OpenRecordset(); }), jetTooFewParameters);
  q->Parameters("NM")->Value(com::Variant("CHERRY"));
  auto rs = q->OpenRecordset();
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "cherry");
  // The quote and the brackets are part of the value. Had the value been pasted into the SQL, they
  // would change or break the statement instead of matching no record.
  q->Parameters(0L)->Value(com::Variant("it's [odd]"));
  EXPECT_EQ(q->OpenRecordset()->RecordCount(), 0);
  // The value set on the query object above does not carry over to opening the query by its name.
  EXPECT_EQ(jetError([&] { db->OpenRecordset("qryItemByName"); }), jetTooFewParameters);
}

TEST_F(QueryDefTest, DeclaredParameterTheStatementDoesNotUse) {
  // A parameter that is declared but not used still counts and can be set, and it must not shift
  // the values of those the statement does use.
  auto q = db->CreateQueryDef(
      "", "PARAMETERS nm Text ( 10 ), unused Long; SELECT tblItem.* FROM tblItem WHERE Name = [nm];");
  ASSERT_EQ(q->Parameters().Count(), 2);
  q->Parameters("nm")->Value(com::Variant("banana"));
  q->Parameters("unused")->Value(com::Variant(1L));
  auto rs = q->OpenRecordset();
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana");
  auto del =
      db->CreateQueryDef("", "PARAMETERS id Long, unused Long; DELETE tblItem.* FROM tblItem WHERE tblItem.ID = [id];");
  del->Parameters("id")->Value(com::Variant(1L));
  del->Parameters("unused")->Value(com::Variant(1L));
  del->Execute();
  EXPECT_EQ(del->RecordsAffected(), 1);
}

TEST_F(QueryDefTest, ActionQueryReportsRecordsAffected) {
  auto q = db->QueryDefs("qryDelCheaper");
  EXPECT_EQ(q->Type(), dbQDelete);
  // The text has to be taken as the number 1.75. Only apple is below it: Banana has 2, and
  // cherry's Null satisfies no comparison.
  q->Parameters("limit")->Value(com::Variant("1.75"));
  q->Execute(dbFailOnError);
  EXPECT_EQ(q->RecordsAffected(), 1);
  // A query that deletes cannot be opened, just as a SELECT cannot be executed in the next check.
  EXPECT_EQ(jetError([&] { q->OpenRecordset(); }), jetInvalidOperation);
  EXPECT_EQ(jetError([&] { db->Execute("SELECT * FROM tblItem"); }), jetCannotExecuteSelect);
  db->Execute("UPDATE tblItem SET Amount = 0 WHERE Amount Is Null");
  EXPECT_EQ(db->RecordsAffected(), 1);
}

TEST_F(QueryDefTest, TemporaryQueryIsNotStored) {
  auto temp = db->CreateQueryDef("", "PARAMETERS id Long; SELECT Name FROM tblItem WHERE tblItem.ID = [id]");
  temp->Parameters("id")->Value(com::Variant(2L));
  EXPECT_EQ(temp->OpenRecordset()->Fields("Name")->Value().toString(), "Banana");
  // After the refresh the collection still has the fixture's two queries and not the temporary
  // one.
  db->QueryDefs().Refresh();
  EXPECT_EQ(db->QueryDefs().Count(), 2);
  // Names in brackets or not that match no field become parameters without a PARAMETERS clause,
  // here who and least.
  auto undeclared = db->CreateQueryDef("", "DELETE FROM tblItem WHERE Name = [who] AND Amount > [least]");
  ASSERT_EQ(undeclared->Parameters().Count(), 2);
  undeclared->Parameters("who")->Value(com::Variant("apple"));
  // One of the two values is still missing. The delete must not run in part, so the later run
  // still finds its one record.
  EXPECT_EQ(jetError([&] { undeclared->Execute(); }), jetTooFewParameters);
  undeclared->Parameters("least")->Value(com::Variant(1L));
  undeclared->Execute();
  EXPECT_EQ(undeclared->RecordsAffected(), 1);
}

TEST_F(QueryDefTest, StoredQueriesAreRenamedChangedAndDeleted) {
  auto q = db->QueryDefs("qryItemByName");
  // Name and text are changed on the object itself. The refresh and the opening by the new name
  // then show that both changes were stored.
  q->Name("qryByName");
  q->SQL("SELECT Count(*) AS n FROM tblItem");
  db->QueryDefs().Refresh();
  EXPECT_EQ(db->OpenRecordset("qryByName")->Fields("n")->Value().toLong(), 3);
  EXPECT_EQ(jetError([&] { db->QueryDefs("qryItemByName"); }), jetItemNotFound);
  EXPECT_EQ(jetError([&] { db->CreateQueryDef("qryByName", "SELECT 1 FROM tblItem"); }), jetNameExists);
  // The text is checked when the query is created, so a statement that cannot be read is refused
  // at once.
  EXPECT_EQ(jetError([&] { db->CreateQueryDef("qryBad", "SELECT FROM WHERE"); }), jetSyntaxInExpression);
  db->QueryDefs().Delete("qryByName");
  EXPECT_EQ(jetError([&] { db->OpenRecordset("qryByName"); }), jetInputTableNotFound);
}

}  // namespace
}  // namespace dao::test
