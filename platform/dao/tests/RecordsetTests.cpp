/*
 * Covers what a caller sees of a recordset: moving, finding, editing, adding, deleting, bookmarks,
 * field objects and the records that end up in the table. Writing follows one path, AddNew or
 * Edit, then values through Fields, then Update or CancelUpdate, and several tests break that
 * order on purpose. Results are mostly read back through a second recordset or a count, so what
 * the first one shows is not mistaken for what was stored. SQLite is used directly once, to make a
 * table that the library did not create.
 */
#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "DaoTestSupport.h"

namespace dao::test {
namespace {

// Every test starts with three records: 1 apple, 2 Banana with Amount 2, and 3 cherry with a Null
// Amount. The Flag of apple and cherry is Yes. The next counter is therefore 4, and many of the
// expected numbers below rest on this.
class RecordsetTest : public DaoTest {
 protected:
  void SetUp() override { db = itemDatabase(); }
  std::shared_ptr<Database> db;
};

TEST_F(RecordsetTest, CounterOfNewRecordIsReadableBeforeUpdate) {
  auto rs = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
  rs->AddNew();
  // Read between AddNew and Update: the counter is taken when the record is begun, not when it is
  // stored.
  long id = rs->Fields("ID")->Value().toLong();
  EXPECT_EQ(id, 4);
  rs->Fields("Name")->Value("damson");
  rs->Update();

  // A second writer that takes its counter meanwhile gets the next one, not the same.
  auto other = db->OpenRecordset("tblItem");
  other->AddNew();
  EXPECT_EQ(other->Fields("ID")->Value().toLong(), 5);
  other->CancelUpdate();

  auto check = db->OpenRecordset("SELECT Name FROM tblItem WHERE ID = 4");
  EXPECT_EQ(check->Fields("Name")->Value().toString(), "damson");
  // 4 was stored and 5 was dropped by the cancelled record, so this one gets 6.
  rs->AddNew();
  rs->Fields("Name")->Value("elder");
  rs->Update();
  auto last = db->OpenRecordset("SELECT Max(ID) AS Top FROM tblItem");
  EXPECT_EQ(last->Fields("Top")->Value().toLong(), 6) << "a counter taken and dropped is not given again";
}

// Inside a transaction the counters are taken without a unit of their own.
TEST_F(RecordsetTest, CountersTakenInATransactionFollowEachOtherAndStayTaken) {
  // A second table without records gives the case where no counter has been taken yet.
  auto fresh = db->CreateTableDef("tblFresh");
  counterField(fresh, "ID");
  field(fresh, "Name", dbText, 10);
  db->TableDefs().Append(fresh);
  db->BeginTrans();
  auto items = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
  auto others = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
  auto first = db->OpenRecordset("tblFresh", dbOpenTable, dbAppendOnly);
  // Three new records are open at once and finish in another order than they began, so the
  // counters cannot simply follow the stored records.
  items->AddNew();
  EXPECT_EQ(items->Fields("ID")->Value().toLong(), 4);
  others->AddNew();
  EXPECT_EQ(others->Fields("ID")->Value().toLong(), 5);
  others->CancelUpdate();
  first->AddNew();
  EXPECT_EQ(first->Fields("ID")->Value().toLong(), 1) << "a table's first counter";
  first->Update();
  items->Fields("Name")->Value("damson");
  items->Update();
  db->CommitTrans();
  // The same recordset goes on after the commit. 5 was cancelled inside the transaction, yet it
  // must not come back.
  items->AddNew();
  EXPECT_EQ(items->Fields("ID")->Value().toLong(), 6) << "a counter dropped in the transaction is not given again";
  items->CancelUpdate();
  auto check = db->OpenRecordset("SELECT Name FROM tblItem WHERE ID = 4");
  EXPECT_EQ(check->Fields("Name")->Value().toString(), "damson");
}

TEST_F(RecordsetTest, RecordCountOfFreshRecordset) {
  auto rs = db->OpenRecordset("SELECT * FROM tblItem WHERE Amount > 1", dbOpenDynaset);
  // apple and Banana both match; the check only asks that a recordset with records does not report
  // 0.
  EXPECT_GE(rs->RecordCount(), 1);
  EXPECT_FALSE(rs->Eof());
  auto empty = db->OpenRecordset("SELECT * FROM tblItem WHERE Amount > 100");
  EXPECT_EQ(empty->RecordCount(), 0);
  EXPECT_TRUE(empty->Bof());
  EXPECT_TRUE(empty->Eof());
}

TEST_F(RecordsetTest, FindIgnoresCaseAndTakesValuesAsArguments) {
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  rs->FindFirst("Name = ?", {com::Variant("BANANA")});
  ASSERT_FALSE(rs->NoMatch());
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana");
  // The quote and brackets are data here, because the value is passed beside the criterion and not
  // inside it.
  rs->FindFirst("Name = ?", {com::Variant("O'Brien [x]")});
  EXPECT_TRUE(rs->NoMatch());
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana") << "no match leaves the record where it was";
  rs->FindFirst("Flag = True");
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "apple");
  // FindNext starts after the current record; starting at it would find apple again.
  rs->FindNext("Flag = True");
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "cherry");
  rs->FindNext("Flag = True");
  EXPECT_TRUE(rs->NoMatch());
  // cherry, the last record, has no Amount, so the search has to step back over it to Banana.
  rs->FindLast("Amount Is Not Null");
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana");
  // The capital A finds apple, so Like ignores case too, and * is the wildcard.
  rs->FindPrevious("Name Like 'A*'");
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "apple");
}

TEST_F(RecordsetTest, UniqueIndexIgnoresCase) {
  auto rs = db->OpenRecordset("tblItem");
  rs->AddNew();
  rs->Fields("Name")->Value("APPLE");
  EXPECT_EQ(jetError([&] { rs->Update(); }), jetDuplicateKey);
  EXPECT_EQ(rs->EditMode(), dbEditAdd) << "the new record is kept for a correction";
  rs->Fields("Name")->Value("fig");
  rs->Update();
  // SQL that goes past the recordset is held to the same rule: 'Fig' collides with the stored fig.
  EXPECT_EQ(jetError([&] { db->Execute("INSERT INTO tblItem (Name) VALUES ('Fig')"); }), jetDuplicateKey);
}

TEST_F(RecordsetTest, TextLongerThanItsFieldIsRefused) {
  auto rs = db->OpenRecordset("tblItem");
  rs->Edit();
  // Eleven characters do not fit ten, and the error comes with the assignment, not with Update.
  // The edit stays open, so the next value of exactly ten is taken.
  EXPECT_EQ(jetError([&] { rs->Fields("Name")->Value("elevenchars"); }), jetFieldTooSmall);
  rs->Fields("Name")->Value("tenchars!!");
  rs->Update();
  // These statements do not pass through a Field, so the length has to be enforced for SQL as
  // well.
  EXPECT_EQ(jetError([&] { db->Execute("UPDATE tblItem SET Name = 'elevenchars' WHERE ID = 2"); }), jetFieldTooSmall);
  EXPECT_EQ(jetError([&] { db->Execute("INSERT INTO tblItem (Name) VALUES ('elevenchars')"); }), jetFieldTooSmall);
}

TEST_F(RecordsetTest, YesNoIsMinusOneOrZero) {
  // Adding 0 turns the field into a plain number, which shows -1 for Yes where the field itself
  // gives a Boolean.
  auto rs = db->OpenRecordset("SELECT ID, Flag, Flag + 0 AS Raw FROM tblItem ORDER BY ID");
  EXPECT_EQ(rs->Fields("Flag")->Value().type(), VT_BOOL);
  EXPECT_TRUE(rs->Fields("Flag")->Value().toBool());
  EXPECT_EQ(rs->Fields("Raw")->Value().toLong(), -1);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields("Raw")->Value().toLong(), 0);

  auto edit = db->OpenRecordset("tblItem");
  edit->MoveLast();
  edit->Edit();
  // cherry is Yes already, so the count stays at 2 only if a written 1 still compares equal to
  // True.
  edit->Fields("Flag")->Value(com::Variant(1L));
  edit->Update();
  auto check = db->OpenRecordset("SELECT Count(*) AS n FROM tblItem WHERE Flag = True");
  EXPECT_EQ(check->Fields("n")->Value().toLong(), 2);
  db->Execute("UPDATE tblItem SET Flag = 5 WHERE ID = 2");
  check->Requery();
  EXPECT_EQ(check->Fields("n")->Value().toLong(), 3) << "any number other than 0 is stored as Yes";
}

TEST_F(RecordsetTest, NullWhereANumberIsNeededIsRefused) {
  // The Amount of record 3 is Null and is used as a length. The error comes from opening, as no
  // record is read by the test itself.
  EXPECT_EQ(jetError([&] { db->OpenRecordset("SELECT Left(Name, Amount) AS x FROM tblItem WHERE ID = 3"); }),
            jetInvalidUseOfNull);
  auto rs = db->OpenRecordset("SELECT Left(Note, 2) AS x FROM tblItem WHERE ID = 3");
  EXPECT_TRUE(rs->Fields("x")->Value().isNull()) << "Null text gives Null";
}

TEST_F(RecordsetTest, NullsAndDayOnlyDates) {
  auto t = db->TableDefs("tblItem");
  t->Fields().Append(t->CreateField("Made", dbDate));
  auto rs = db->OpenRecordset("tblItem");
  rs->Edit();
  // 36526 is 1/1/2000 with no time of day. The type and the exact value must survive storing, and
  // the date literal in the query below has to compare equal to it.
  rs->Fields("Made")->Value(com::Variant::fromDate(36526));
  rs->Fields("Note")->Value(com::Variant::null());
  rs->Update();
  // Drops the values the recordset holds, so the checks below see what was stored.
  rs->Requery();
  EXPECT_EQ(rs->Fields("Made")->Value().type(), VT_DATE);
  EXPECT_EQ(rs->Fields("Made")->Value().date, 36526.0);
  EXPECT_TRUE(rs->Fields("Note")->Value().isNull());
  rs->MoveLast();
  EXPECT_TRUE(rs->Fields("Amount")->Value().isNull());
  auto byDate = db->OpenRecordset("SELECT Name FROM tblItem WHERE Made = #1/1/2000#");
  EXPECT_EQ(byDate->Fields("Name")->Value().toString(), "apple");
}

TEST_F(RecordsetTest, MovingAndTheEnds) {
  // Sorting ignores case: apple, Banana, cherry. By character codes the capital B would put Banana
  // first.
  auto rs = db->OpenRecordset("SELECT * FROM tblItem ORDER BY Name");
  EXPECT_EQ(rs->AbsolutePosition(), 0);
  rs->MoveLast();
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "cherry");
  // The first step past the last record only reaches the end. There is no current record there, so
  // reading a value or stepping on again is an error.
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(jetError([&] { rs->Fields("Name")->Value(); }), jetNoCurrentRecord);
  EXPECT_EQ(jetError([&] { rs->MoveNext(); }), jetNoCurrentRecord);
  // Stepping back from the end lands on the last record, position 2, and not on the one before it.
  rs->MovePrevious();
  EXPECT_EQ(rs->AbsolutePosition(), 2);
  rs->AbsolutePosition(1);
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana");
  rs->Move(-1);
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "apple");
  rs->MovePrevious();
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(jetError([&] { rs->Fields("Nope"); }), jetItemNotFound);
}

TEST_F(RecordsetTest, DeletedRecordAndEditRules) {
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  // Neither AddNew nor Edit was called, so there is nothing a value could go into or Update could
  // write.
  EXPECT_EQ(jetError([&] { rs->Fields("Name")->Value("x"); }), jetUpdateWithoutAddNew);
  EXPECT_EQ(jetError([&] { rs->Update(); }), jetUpdateWithoutAddNew);
  rs->Delete();
  // After Delete the position stays on the deleted record until a move; its values cannot be read,
  // and it no longer counts.
  EXPECT_EQ(jetError([&] { rs->Fields("Name")->Value(); }), jetRecordDeleted);
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana");
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana") << "a deleted record is passed over";
  rs->Edit();
  // Even with an edit open, the counter field takes no value from outside.
  EXPECT_EQ(jetError([&] { rs->Fields("ID")->Value(99L); }), jetFieldNotUpdatable);
  auto snapshot = db->OpenRecordset("tblItem", dbOpenSnapshot);
  EXPECT_EQ(jetError([&] { snapshot->Edit(); }), jetReadOnly);
}

TEST_F(RecordsetTest, BookmarksClonesAndLastModified) {
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  rs->MoveNext();
  // Taken before the clone exists; it is valid in both recordsets, and the clone keeps a position
  // of its own.
  Bookmark second = rs->GetBookmark();
  auto copy = rs->Clone();
  copy->SetBookmark(second);
  EXPECT_EQ(copy->Fields("Name")->Value().toString(), "Banana");
  copy->AddNew();
  copy->Fields("Name")->Value("grape");
  copy->Update();
  EXPECT_EQ(copy->Fields("Name")->Value().toString(), "Banana") << "the record current before AddNew stays current";
  rs->SetBookmark(copy->LastModified());
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "grape") << "the clone's new record is in the original";
  auto unrelated = db->OpenRecordset("tblItem", dbOpenDynaset);
  // The same table and records are not enough: a bookmark only works in its own recordset and the
  // clones of it.
  EXPECT_EQ(jetError([&] { unrelated->SetBookmark(second); }), jetBadBookmark);
}

TEST_F(RecordsetTest, GetRowsReadsFieldsByRecordsAndMovesOn) {
  auto rs = db->OpenRecordset("SELECT Name, Amount FROM tblItem ORDER BY ID");
  com::Variant rows = rs->GetRows(2);
  ASSERT_EQ(rows.vt, VT_ARRAY | VT_VARIANT);
  // Detach() hands the array over, so the SafeArray frees it and the Variant no longer does.
  com::SafeArray array(rows.Detach().parray);
  EXPECT_EQ(array.count(1), 2);
  EXPECT_EQ(array.count(2), 2);
  // The first index is the field and the second the record, the reverse of rows and columns: (0,
  // 1) is Name of the second record.
  VARIANT v = array.at<VARIANT>(0, 1);
  EXPECT_EQ(com::Variant(v).toString(), "Banana");
  VariantClear(&v);
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "cherry");
  // 1000 are asked for and one is left. The block is cut to what there is, and the recordset
  // stands at the end.
  com::SafeArray rest(rs->GetRows(1000).Detach().parray);
  EXPECT_EQ(rest.count(2), 1);
  EXPECT_TRUE(rs->Eof());
}

TEST_F(RecordsetTest, DuplicateColumnsAreReachedByQualifiedName) {
  auto t = db->CreateTableDef("tblPart");
  field(t, "ID", dbLong);
  field(t, "Name", dbText, 20);
  db->TableDefs().Append(t);
  db->Execute("INSERT INTO tblPart (ID, Name) VALUES (2, 'stone')");
  // Both tables have ID and Name, so those columns are reached through the alias. The bare Name is
  // refused rather than resolved to one of them, while Amount occurs once and needs no alias.
  auto rs = db->OpenRecordset("SELECT a.*, b.* FROM tblItem AS a INNER JOIN tblPart AS b ON a.ID = b.ID");
  EXPECT_EQ(rs->Fields("a.Name")->Value().toString(), "Banana");
  EXPECT_EQ(rs->Fields("b.Name")->Value().toString(), "stone");
  EXPECT_EQ(rs->Fields("Amount")->Value().toDouble(), 2.0);
  EXPECT_EQ(jetError([&] { rs->Fields("Name"); }), jetItemNotFound);
  // Gives the table's real name, not the alias b used in the query.
  EXPECT_EQ(rs->Fields("b.Name")->SourceTable(), "tblPart");
  EXPECT_FALSE(rs->Updatable());
}

TEST_F(RecordsetTest, FieldsOfOneColumnChangeTogether) {
  // ID and Name each appear twice, the second time as Key and Label. The query still reads one
  // table, so it can be written to.
  auto rs = db->OpenRecordset("SELECT tblItem.*, tblItem.ID AS Key, tblItem.Name AS Label FROM tblItem ORDER BY ID");
  ASSERT_TRUE(rs->Updatable());
  rs->AddNew();
  long id = rs->Fields("Key")->Value().toLong();
  EXPECT_EQ(rs->Fields("ID")->Value().toLong(), id);
  // Set through one name and read through the other before Update, so both must share the pending
  // value.
  rs->Fields("Label")->Value("kiwi");
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "kiwi");
  rs->Update();
  // The record just added is the last one, although Banana or cherry would follow by other orders.
  rs->MoveLast();
  rs->Edit();
  rs->Fields("Name")->Value("fig");
  EXPECT_EQ(rs->Fields("Label")->Value().toString(), "fig");
  rs->Update();

  // Descending order puts the new record first. Four records show that the edit changed it and
  // added no other.
  auto table = db->OpenRecordset("SELECT ID, Name FROM tblItem ORDER BY ID DESC");
  EXPECT_EQ(table->Fields("ID")->Value().toLong(), id);
  EXPECT_EQ(table->Fields("Name")->Value().toString(), "fig");
  EXPECT_EQ(table->RecordCount(), 4);
}

// Recordsets of one statement share what is known of its fields; each field is its
// recordset's own, and the collection holds the very fields asked for by name.
TEST_F(RecordsetTest, AFieldAskedForByNameIsTheCollectionsOwn) {
  auto rs = db->OpenRecordset("tblItem");
  auto other = db->OpenRecordset("tblItem");
  other->MoveLast();
  std::shared_ptr<Field> name = rs->Fields("name");
  EXPECT_EQ(rs->Fields("NAME"), name);
  EXPECT_EQ(rs->Fields().Item(1L), name);
  EXPECT_EQ(rs->Fields().Item("Name"), name);
  // The second recordset stands on cherry. If the field were shared between recordsets, one of the
  // two values below would be wrong.
  EXPECT_NE(other->Fields("name"), name);
  EXPECT_EQ(name->Value().toString(), "apple");
  EXPECT_EQ(other->Fields("name")->Value().toString(), "cherry");
  EXPECT_EQ(jetError([&] { other->Fields("Colour"); }), jetItemNotFound);
  rs->Close();
  EXPECT_EQ(rs->Fields().Count(), 5) << "a closed recordset still lists its fields";
  EXPECT_EQ(rs->Fields().Item(1L), name);
}

// A recordset keeps the INSERT of the fields it last wrote; a field added to or deleted from
// the table meanwhile counts for recordsets opened since, and a deleted one is not written.
TEST_F(RecordsetTest, ARecordsetAddsItsRecordsAsTheTableWasWhenItOpened) {
  auto before = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
  before->AddNew();
  before->Fields("Name")->Value("damson");
  before->Fields("Note")->Value("first");
  before->Update();
  auto table = db->TableDefs("tblItem");
  table->Fields().Append(table->CreateField("Colour", dbText, 10));
  // Sets Name and Amount where the record before had Name and Note. The kept INSERT does not fit,
  // and Note must come out Null, not as "first" again.
  before->AddNew();
  before->Fields("Name")->Value("elder");
  before->Fields("Amount")->Value(7.5);
  before->Update();
  EXPECT_EQ(jetError([&] { before->Fields("Colour"); }), jetItemNotFound);

  auto after = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
  after->AddNew();
  after->Fields("name")->Value("fig");
  after->Fields("colour")->Value("purple");
  after->Update();
  auto colours = db->OpenRecordset("SELECT Name, Colour, Amount, Note FROM tblItem WHERE ID > 3 ORDER BY ID");
  // Writes Null as "-", so a missing value and an empty text look different in the rows compared
  // below.
  auto text = [&](const char* name) {
    com::Variant v = colours->Fields(name)->Value();
    return v.isNull() ? std::string("-") : v.toString();
  };
  std::vector<std::string> rows;
  for (; !colours->Eof(); colours->MoveNext())
    rows.push_back(text("Name") + "/" + text("Colour") + "/" + text("Amount") + "/" + text("Note"));
  EXPECT_EQ(rows, (std::vector<std::string>{"damson/-/-/first", "elder/-/7.5/-", "fig/purple/-/-"}));

  table->Fields().Delete("Note");
  before->AddNew();
  before->Fields("Name")->Value("grape");
  before->Fields("Note")->Value("third");
  // This recordset still lists Note and lets it be set, so the missing column only shows when the
  // record is written.
  EXPECT_NE(jetError([&] { before->Update(); }), 0) << "a deleted field is not written";
  EXPECT_EQ(before->EditMode(), dbEditAdd);
  // Nothing of the failed record may be stored, not even without its Note. The newer recordset has
  // no Note and can add the same name below.
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem WHERE Name = 'grape'"), 0);
  after->AddNew();
  after->Fields("Name")->Value("grape");
  after->Update();
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem WHERE Name = 'grape'"), 1);
}

TEST_F(RecordsetTest, StoredSingleTableQueryWritesItsBaseTable) {
  db->CreateQueryDef("qryItems", "SELECT tblItem.* FROM tblItem WHERE Amount Is Not Null ORDER BY Name DESC");
  // A query over a query over one table: writes have to find their way through both to tblItem.
  db->CreateQueryDef("qryItemsAgain", "SELECT * FROM qryItems");
  auto rs = db->OpenRecordset("qryItemsAgain");
  ASSERT_TRUE(rs->Updatable());
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "Banana");
  rs->Edit();
  rs->Fields("Amount")->Value(7.25);
  rs->Update();
  rs->AddNew();
  long id = rs->Fields("ID")->Value().toLong();
  rs->Fields("Name")->Value("kiwi");
  rs->Fields("Amount")->Value(3.0);
  rs->Update();
  // Adding kiwi left Banana current, and in descending order of Name the next record is apple.
  rs->MoveNext();
  rs->Delete();  // apple

  auto table = db->OpenRecordset("SELECT ID, Name, Amount FROM tblItem ORDER BY ID");
  std::vector<std::string> rows;
  for (; !table->Eof(); table->MoveNext())
    rows.push_back(std::to_string(table->Fields("ID")->Value().toLong()) + " " +
                   table->Fields("Name")->Value().toString() + " " +
                   (table->Fields("Amount")->Value().isNull() ? "" : table->Fields("Amount")->Value().toString()));
  // apple is deleted, Banana has its new Amount, kiwi took counter 4, and cherry, which the query
  // leaves out, is unchanged with an empty Amount.
  EXPECT_EQ(rows, (std::vector<std::string>{"2 Banana 7.25", "3 cherry ", "4 kiwi 3"}));
  EXPECT_EQ(id, 4);
}

TEST_F(RecordsetTest, DefaultValuesFillNewRecords) {
  auto t = db->TableDefs("tblItem");
  auto unit = t->CreateField("Unit", dbText, 4);
  unit->DefaultValue("MM");
  t->Fields().Append(unit);
  auto count = t->CreateField("Count", dbLong);
  count->DefaultValue(com::Variant(3L));
  t->Fields().Append(count);
  auto rs = db->OpenRecordset("tblItem");
  rs->AddNew();
  EXPECT_EQ(rs->Fields("Unit")->Value().toString(), "MM");
  rs->Fields("Name")->Value("plum");
  rs->Update();
  // The defaults belong to the table, so a plain INSERT that names neither field gets them too.
  db->Execute("INSERT INTO tblItem (Name) VALUES ('pear')");
  auto check = db->OpenRecordset("SELECT Unit, [Count] FROM tblItem WHERE Name In ('plum', 'pear')");
  EXPECT_EQ(check->Fields("Unit")->Value().toString(), "MM");
  EXPECT_EQ(check->Fields("Count")->Value().toLong(), 3);
  check->MoveNext();
  EXPECT_EQ(check->Fields("Unit")->Value().toString(), "MM");
  auto old = db->OpenRecordset("SELECT Unit FROM tblItem WHERE Name = 'apple'");
  EXPECT_TRUE(old->Fields("Unit")->Value().isNull()) << "rows that existed keep Null";

  // A default is worked out for every new record, whatever the record before was given.
  auto label = t->CreateField("Label", dbText, 8);
  // The leading = makes the default an expression: UCase("tag") gives TAG, and joined with "s"
  // that is TAGs.
  label->DefaultValue("=UCase(\"tag\") & \"s\"");
  t->Fields().Append(label);
  auto more = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
  for (const char* name : {"quince", "rowan"}) {
    more->AddNew();
    EXPECT_EQ(more->Fields("Unit")->Value().toString(), "MM") << name;
    EXPECT_EQ(more->Fields("Label")->Value().toString(), "TAGs") << name;
    more->Fields("Name")->Value(name);
    // Overwrites both defaults in the first round, so the second AddNew would show CM and own if
    // it took over earlier values.
    more->Fields("Unit")->Value("CM");
    more->Fields("Label")->Value("own");
    more->Update();
  }
}

// The new record as the recordset shows it after Update is the record as stored.
TEST_F(RecordsetTest, ANewRecordShowsWhatWasStored) {
  auto t = db->TableDefs("tblItem");
  auto count = t->CreateField("Count", dbDouble);
  // A Long default for a Double field: the new record must show it as a Double 3, the way the
  // field stores it.
  count->DefaultValue(com::Variant(3L));
  t->Fields().Append(count);
  db->BeginTrans();
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  rs->AddNew();
  rs->Fields("Name")->Value("damson");
  rs->Fields("Amount")->Value(std::numeric_limits<double>::quiet_NaN());
  rs->Update();
  db->CommitTrans();
  // Goes back to the new record within the same recordset, so the checks see its own picture of
  // the record. The query at the end then compares ID and Amount with the table.
  rs->SetBookmark(rs->LastModified());
  EXPECT_EQ(rs->Fields("ID")->Value().toLong(), 4) << "the counter, not read before Update";
  EXPECT_EQ(rs->Fields("Name")->Value().toString(), "damson");
  EXPECT_TRUE(rs->Fields("Amount")->Value().isNull()) << "SQLite stores NaN as Null";
  EXPECT_EQ(rs->Fields("Count")->Value().vt, VT_R8);
  EXPECT_EQ(rs->Fields("Count")->Value().toDouble(), 3.0);
  EXPECT_TRUE(rs->Fields("Note")->Value().isNull());
  auto check = db->OpenRecordset("SELECT ID, Amount FROM tblItem WHERE Name = 'damson'");
  EXPECT_EQ(check->Fields("ID")->Value().toLong(), 4);
  EXPECT_TRUE(check->Fields("Amount")->Value().isNull());
}

// A table made by another SQLite program gives a left-out column its own default.
TEST_F(RecordsetTest, ANewRecordOfAForeignTableShowsTheTablesDefault) {
  std::string file = path("foreign.db");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  // Created without the library, so the default of Grade is known to the table's own definition
  // alone.
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE Probe(ID INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT, "
                         "Grade TEXT DEFAULT 'new', Size INTEGER)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  auto foreign = engine.OpenDatabase(file);
  auto rs = foreign->OpenRecordset("Probe", dbOpenDynaset);
  rs->AddNew();
  // Only Label is set. Grade has to appear with the table's default, and Size, which has none, as
  // Null.
  rs->Fields("Label")->Value("first");
  rs->Update();
  rs->SetBookmark(rs->LastModified());
  EXPECT_EQ(rs->Fields("ID")->Value().toLong(), 1);
  EXPECT_EQ(rs->Fields("Grade")->Value().toString(), "new");
  EXPECT_TRUE(rs->Fields("Size")->Value().isNull());
}

// A failed insert in the caller's transaction undoes only itself: what the transaction
// wrote before stays until it is committed or rolled back, and the record can be corrected.
TEST_F(RecordsetTest, AFailedInsertInATransactionUndoesOnlyItself) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    // Each round gets a file of its own, so the records of the committed round do not show up in
    // the other.
    auto data = itemDatabase(commit ? "commit.mdb" : "rollback.mdb");
    data->BeginTrans();
    auto rs = data->OpenRecordset("tblItem", dbOpenDynaset);
    rs->AddNew();
    rs->Fields("Name")->Value("damson");
    rs->Update();
    rs->AddNew();
    rs->Fields("Name")->Value("APPLE");
    EXPECT_EQ(jetError([&] { rs->Update(); }), jetDuplicateKey);
    EXPECT_EQ(rs->EditMode(), dbEditAdd);
    // The three first records and damson: the refused APPLE is not there, and damson was not
    // undone along with it.
    EXPECT_EQ(countOf(data, "SELECT Count(*) FROM tblItem"), 4);
    // Corrects the record that is still open; no second AddNew is needed.
    rs->Fields("Name")->Value("elder");
    rs->Update();
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 5) << "the failed record is not among the recordset's";
    EXPECT_EQ(rs->Fields("Name")->Value().toString(), "elder");
    if (commit)
      data->CommitTrans();
    else
      data->Rollback();
    // Committing keeps damson and elder, 3 + 2 = 5; rolling back takes both away, though each
    // Update had succeeded.
    EXPECT_EQ(countOf(data, "SELECT Count(*) FROM tblItem"), commit ? 5 : 3);
  }
}

}  // namespace
}  // namespace dao::test
