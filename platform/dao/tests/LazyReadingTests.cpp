/*
 * Exercises recordsets that fetch their rows in portions while the caller moves about, so most
 * tests act on rows that have not been fetched yet. The fixture fills one table with 300 records,
 * and the tests then combine moves, finds, clones, edits, transactions and closing with a partly
 * read recordset. Two things are checked throughout: a position or count must come out as if
 * everything had been read at once, and rows already fetched must keep their values while the
 * reading goes on or the table changes.
 */
#include "DaoTestSupport.h"

namespace dao::test {
namespace {

// Recordsets over more rows than a move reads, so that most rows are still unread.
class LazyReadingTest : public DaoTest {
 protected:
  static constexpr long rows = 300;

  void SetUp() override {
    db = engine.CreateDatabase(path("rows.mdb"));
    auto t = db->CreateTableDef("tblRow");
    counterField(t, "ID");
    field(t, "N", dbLong);
    db->TableDefs().Append(t);
    // One transaction around the loop makes the 300 inserts a single commit instead of one for
    // each row.
    db->BeginTrans();
    auto add = db->CreateQueryDef("", "PARAMETERS n Long; INSERT INTO tblRow (N) VALUES (n)");
    // N runs from 0 without gaps, so in a recordset ordered by N the value of N is also the
    // absolute position. The tests use this to tell where a move ended.
    for (long n = 0; n < rows; ++n) {
      add->Parameters("n")->Value(n);
      add->Execute();
    }
    db->CommitTrans();
  }

  long n(const std::shared_ptr<Recordset>& rs) { return rs->Fields("N")->Value().toLong(); }

  std::shared_ptr<Database> db;
};

TEST_F(LazyReadingTest, PositionsCountsAndFindsReachRowsNotYetRead) {
  auto rs = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  EXPECT_EQ(n(rs), 0);
  rs->AbsolutePosition(250);
  EXPECT_EQ(n(rs), 250);
  rs->MoveFirst();
  // The search goes on from the first record and has to pass through rows beyond position 250, the
  // furthest one reached so far.
  rs->FindNext("N = ?", {com::Variant(280L)});
  EXPECT_EQ(rs->AbsolutePosition(), 280);
  // Positions count from 0, so 299 is the last valid one and 300 is refused.
  EXPECT_EQ(jetError([&] { rs->AbsolutePosition(rows); }), jetInvalidArgument);
  EXPECT_EQ(rs->RecordCount(), rows);

  auto last = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  // Rows 0 to 99 match; a search that stopped at its first hit would give 0 instead of 99.
  last->FindLast("N < ?", {com::Variant(100L)});
  EXPECT_EQ(n(last), 99);
  last->MoveLast();
  EXPECT_EQ(n(last), rows - 1);

  auto paged = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  paged->Move(10);
  com::Variant block = paged->GetRows(rows);
  EXPECT_EQ(SafeArrayGetDim(block.parray), 2u);
  LONG upper = 0;
  SafeArrayGetUBound(block.parray, 2, &upper);
  // Ten records are skipped, so 290 of the 300 asked for are left. The second dimension counts
  // records from 0, which makes its upper bound 289 = 300 - 11.
  EXPECT_EQ(upper, rows - 11);
  EXPECT_TRUE(paged->Eof());
}

TEST_F(LazyReadingTest, ClonesShareTheRowsAsTheyAreRead) {
  auto rs = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  rs->Move(5);
  auto twin = rs->Clone();
  twin->MoveFirst();
  twin->Move(200);
  EXPECT_EQ(n(twin), 200);
  // The bookmark leads to row 200, which only the twin has moved to; the original still stands at
  // row 5.
  rs->SetBookmark(twin->GetBookmark());
  EXPECT_EQ(n(rs), 200);
  rs->MovePrevious();
  EXPECT_EQ(n(rs), 199);
}

TEST_F(LazyReadingTest, ARecordAddedComesAfterEveryRecordOfTheQuery) {
  auto rs = db->OpenRecordset("tblRow", dbOpenDynaset);
  rs->AddNew();
  // In order of N the value -1 would come first. The record must instead follow the 300 records of
  // the query, at position 300, although those were not all read when it was added.
  rs->Fields("N")->Value(-1);
  rs->Update();
  EXPECT_EQ(n(rs), 0) << "the current record stays current";
  rs->MoveLast();
  EXPECT_EQ(n(rs), -1);
  EXPECT_EQ(rs->AbsolutePosition(), rows);
  rs->SetBookmark(rs->LastModified());
  EXPECT_EQ(n(rs), -1);
}

TEST_F(LazyReadingTest, ARecordsetStillReadingHoldsBackNoWrites) {
  auto reading = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  reading->Move(3);
  // A separate engine opens the same file, so its write has to succeed while the first recordset
  // has read only part of its rows.
  DBEngine otherEngine;
  auto other = otherEngine.OpenDatabase(path("rows.mdb"));
  // Changes row 10 while the open recordset stands at row 3; the move further down must still find
  // 10 there and not 1010.
  other->Execute("UPDATE tblRow SET N = N + 1000 WHERE N = 10");
  auto rs = db->OpenRecordset("SELECT * FROM tblRow WHERE N = 1010");
  ASSERT_FALSE(rs->Eof()) << "a new recordset sees the other's commit";
  rs->Edit();
  rs->Fields("N")->Value(2000);
  rs->Update();
  db->Execute("DELETE FROM tblRow WHERE N < 5");
  // Only the record set to 2000 is counted: rows 0 to 4 are gone, and the other engine sees both
  // changes.
  EXPECT_EQ(countOf(other, "SELECT Count(*) FROM tblRow WHERE N = 2000 OR N < 5"), 1);
  // From row 3 on by 7 gives row 10, past rows 3 and 4, which the table no longer has.
  reading->Move(7);
  EXPECT_EQ(n(reading), 10) << "the reading one keeps the rows as they were when it opened";
  EXPECT_EQ(reading->RecordCount(), rows);
}

TEST_F(LazyReadingTest, InsideATransactionRecordsetsSeeItsChanges) {
  db->BeginTrans();
  db->Execute("DELETE FROM tblRow WHERE N >= 100");
  auto rs = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  EXPECT_EQ(rs->RecordCount(), 100);
  // The rollback brings 200 rows back to the table, but the open recordset keeps the 100 it found.
  // A recordset opened afterwards counts 300 again.
  db->Rollback();
  rs->MoveLast();
  EXPECT_EQ(n(rs), 99);
  EXPECT_EQ(db->OpenRecordset("tblRow")->RecordCount(), rows);
}

TEST_F(LazyReadingTest, ARecordsetOfAClosedDatabaseReadsNoFurther) {
  auto rs = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  rs->Move(2);
  db->Close();
  // The last row has not been fetched and the closed database can no longer supply it. The failed
  // move must leave row 2 current.
  EXPECT_EQ(jetError([&] { rs->MoveLast(); }), jetObjectInvalid);
  EXPECT_EQ(n(rs), 2) << "rows read before stay readable";
}

// Every row read is kept in the recordset's own buffers, which grow as it reads on: values
// of each storage class come back from rows far behind the reading as they were read.
TEST_F(LazyReadingTest, RowsReadEarlierComeBackAsTheyWereRead) {
  auto t = db->TableDefs("tblRow");
  field(t, "Label", dbText, 50)->AllowZeroLength(true);
  field(t, "Amount", dbDouble);
  t->Fields().Append(t->CreateField("Data", dbLongBinary));
  // Covers Null, the empty text and texts of changing length: 7 gives Null, 8 gives "", and 6
  // gives "label 6" followed by six x. Null and "" must not be mixed up when they come back.
  auto label = [](long n) {
    return n % 7 == 0   ? com::Variant::null()
           : n % 7 == 1 ? com::Variant("")
                        : com::Variant("label " + std::to_string(n) + std::string(n % 40, 'x'));
  };
  auto amount = [](long n) { return n % 5 == 0 ? com::Variant::null() : com::Variant(n * 0.25); };
  auto data = [](long n) {
    // The length 2 is passed because the literal starts with a zero byte, at which a plain
    // conversion would stop. Every third value, from 0 on, is empty but not Null.
    std::string bytes = n % 3 == 0 ? std::string() : std::string("\0b", 2) + std::string(n % 50, char(n));
    return n % 3 == 1 ? com::Variant::null() : com::Variant(com::Bstr::fromBytes(bytes));
  };
  auto set = db->CreateQueryDef("",
                                "PARAMETERS k Long, l Text, a Double, d LongBinary; UPDATE tblRow SET Label = l, "
                                "Amount = a, Data = d WHERE N = k");
  db->BeginTrans();
  for (long n = 0; n < rows; ++n) {
    set->Parameters("k")->Value(n);
    set->Parameters("l")->Value(label(n));
    set->Parameters("a")->Value(amount(n));
    set->Parameters("d")->Value(data(n));
    set->Execute();
  }
  db->CommitTrans();

  for (int type : {dbOpenDynaset, dbOpenSnapshot}) {
    SCOPED_TRACE(type);
    auto rs = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N", type);
    // Reads to the end first, so the walk back takes its values from rows fetched long before.
    rs->MoveLast();
    for (long n = rows - 1; n >= 0; --n, rs->MovePrevious()) {
      // The loop variable hides the fixture's n(), hence this->. The check is an ASSERT because
      // after a wrong row the comparisons below would mean nothing.
      ASSERT_EQ(this->n(rs), n);
      EXPECT_EQ(rs->Fields("Label")->Value(), label(n)) << n;
      EXPECT_EQ(rs->Fields("Amount")->Value(), amount(n)) << n;
      com::Variant d = rs->Fields("Data")->Value();
      // The types must agree before bstrVal is read, since that member only holds a string when
      // the type says so.
      ASSERT_EQ(d.vt, data(n).vt) << n;
      if (!d.isNull()) { EXPECT_EQ(com::view(d.bstrVal), com::view(data(n).bstrVal)) << n; }
    }
    EXPECT_TRUE(rs->Bof());
  }

  // An edited value replaces the kept one, shorter or longer than it was; its neighbours stay.
  auto rs = db->OpenRecordset("SELECT * FROM tblRow ORDER BY N");
  // The kept label of row 6 has 13 characters. The first text has 5 and the second 30, so the
  // value is replaced once by a shorter and once by a longer one.
  for (const char* text : {"short", "a label longer than any it had"}) {
    rs->AbsolutePosition(6);
    rs->Edit();
    rs->Fields("Label")->Value(com::Variant(text));
    rs->Update();
    // Moving away and back makes the value come from what the recordset keeps, not from the edit
    // just finished.
    rs->MoveLast();
    rs->AbsolutePosition(6);
    EXPECT_EQ(rs->Fields("Label")->Value(), com::Variant(text));
    rs->MovePrevious();
    // Row 5 has a text and row 7 is Null, so a value that spilled over or shifted its neighbours
    // would show on either side.
    EXPECT_EQ(rs->Fields("Label")->Value(), label(5));
    rs->AbsolutePosition(7);
    EXPECT_EQ(rs->Fields("Label")->Value(), label(7));
  }
}

// A statement read again, by another recordset or with other parameters, starts at its first
// row, while one still reading the same statement goes on where it stands.
TEST_F(LazyReadingTest, AStatementOpenedAgainReadsFromItsFirstRowWithItsNewParameters) {
  auto q = db->CreateQueryDef("", "PARAMETERS lo Long; SELECT * FROM tblRow WHERE N >= lo ORDER BY N");
  q->Parameters("lo")->Value(10L);
  auto reading = q->OpenRecordset();
  reading->Move(5);
  // The first recordset stands at 15 by now. The new parameter must reach only recordsets opened
  // after it, so its next row is 16 and not one from 100 on.
  q->Parameters("lo")->Value(100L);
  auto other = q->OpenRecordset();
  EXPECT_EQ(n(other), 100);
  reading->MoveNext();
  EXPECT_EQ(n(reading), 16);
  EXPECT_EQ(other->RecordCount(), rows - 100);
  other->Close();
  // The same query is opened a third time after one reader was closed and while the first is still
  // open, and a fourth time below when those are closed too. Each must start at its own lower
  // limit.
  q->Parameters("lo")->Value(200L);
  auto again = q->OpenRecordset();
  EXPECT_EQ(n(again), 200);
  again->Close();
  reading->Close();
  q->Parameters("lo")->Value(250L);
  EXPECT_EQ(n(q->OpenRecordset()), 250);
}

// Long binary values of a dynaset are read when their record is visited, as Jet does;
// a snapshot keeps the values it read.
TEST_F(LazyReadingTest, LongValuesAreReadWhenTheirRecordIsVisited) {
  auto t = db->TableDefs("tblRow");
  t->Fields().Append(t->CreateField("Data", dbLongBinary));
  auto bytes = [](char fill) { return std::string(5000, fill); };
  auto data = [](const std::shared_ptr<Recordset>& rs) {
    com::Variant v = rs->Fields("Data")->Value();
    // The length is taken in bytes, because SysStringLen would count wide characters and give half
    // of it.
    return std::string(reinterpret_cast<const char*>(v.bstrVal), SysStringByteLen(v.bstrVal));
  };
  auto set = db->CreateQueryDef("", "PARAMETERS d LongBinary; UPDATE tblRow SET Data = d WHERE N < 3");
  set->Parameters("d")->Value(com::Variant(com::Bstr::fromBytes(bytes('a'))));
  set->Execute();

  auto dynaset = db->OpenRecordset("SELECT * FROM tblRow WHERE N < 3 ORDER BY N");
  auto snapshot = db->OpenRecordset("SELECT * FROM tblRow WHERE N < 3 ORDER BY N", dbOpenSnapshot);
  // Both recordsets pass rows 0 and 1 before the values change, so the difference below comes from
  // when the long value is read, not from when the row was.
  dynaset->Move(2);
  snapshot->Move(2);
  EXPECT_EQ(data(dynaset), bytes('a'));
  set->Parameters("d")->Value(com::Variant(com::Bstr::fromBytes(bytes('b'))));
  set->Execute();
  // Row 1 is visited again after the update: the dynaset shows the new bytes and the snapshot the
  // old ones.
  dynaset->MovePrevious();
  EXPECT_EQ(data(dynaset), bytes('b'));
  snapshot->MovePrevious();
  EXPECT_EQ(data(snapshot), bytes('a'));

  // Takes row 1, the current one. The name hides the fixture's constant of 300 up to the end of
  // this test.
  com::Variant rows = dynaset->GetRows(1);
  VARIANT cell;
  VariantInit(&cell);
  // Field 2 is Data, after ID and N, and record 0 is the only one in the block.
  // SafeArrayGetElement hands out a copy, which is why the cell is cleared afterwards.
  LONG at[2] = {2, 0};
  SafeArrayGetElement(rows.parray, at, &cell);
  EXPECT_EQ(SysStringByteLen(cell.bstrVal), 5000u);
  VariantClear(&cell);
  // The criterion itself looks at the long value, so a find has to work without the record having
  // been visited first.
  dynaset->FindFirst("Data Is Not Null AND N = 0");
  EXPECT_FALSE(dynaset->NoMatch());
  dynaset->Edit();
  EXPECT_EQ(data(dynaset), bytes('b'));
  dynaset->CancelUpdate();

  dynaset->MoveNext();
  // Row 1 is current but its long value has not been asked for since the move, so reading it has
  // to go to the table, where the record is gone.
  db->Execute("DELETE FROM tblRow WHERE N = 1");
  EXPECT_EQ(jetError([&] { data(dynaset); }), jetRecordDeleted);
}

}  // namespace
}  // namespace dao::test
