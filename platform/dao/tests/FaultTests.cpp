#include <sqlite3.h>

#include "DaoTestSupport.h"
#include "SqliteConnection.h"
#include "daotesting/Faults.h"
#include "dao/Transaction.h"

namespace dao::test {
namespace {

// Every test ends with no fault pending.
class FaultTest : public DaoTest {
 protected:
  void TearDown() override { clearFault(); }

  // Everything a save may change, in one text: the rows of tblItem and the counters.
  static std::string contents(const std::shared_ptr<Database>& db) {
    std::string out;
    auto rs = db->OpenRecordset("SELECT ID, Name, Amount, Note FROM tblItem ORDER BY ID", dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
      for (long c = 0; c < 4; ++c) {
        com::Variant v = rs->Fields(c)->Value();
        out += (v.isNull() ? std::string("Null") : v.toString()) + (c < 3 ? "|" : "\n");
      }
    }
    SqliteConnection probe(db->Name(), SqliteConnection::Mode::ReadOnly);
    return out + "counter " + std::to_string(probe.query("SELECT max(seq) FROM sqlite_sequence")[0][0].asInteger());
  }
};

struct Injection {
  Fault where;
  int code;
  long error;
};

class SaveUnderFaultTest : public FaultTest, public ::testing::WithParamInterface<Injection> {};

// A save of several records in one transaction, as the document savers do: on an error
// the transaction is rolled back where it is still open.
void save(const std::shared_ptr<Database>& db) {
  try {
    db->BeginTrans();
    auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
    for (const char* name : {"damson", "elder"}) {
      rs->AddNew();
      rs->Fields("Name")->Value(name);
      rs->Fields("ID")->Value();
      rs->Update();
    }
    rs->MoveFirst();
    rs->Edit();
    rs->Fields("Note")->Value("saved");
    rs->Update();
    rs->MoveNext();
    rs->Delete();
    db->Execute("UPDATE tblItem SET Amount = 5 WHERE Amount Is Null");
    db->CommitTrans();
  } catch (...) {
    jetError([&] { db->Rollback(); });
    throw;
  }
}

TEST_P(SaveUnderFaultTest, AFailureAtAnyStepLeavesTheDatabaseAsBefore) {
  const Injection& injection = GetParam();
  auto db = itemDatabase();
  const std::string before = contents(db);
  int failures = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("failing call " + std::to_string(nth));
    injectFault(injection.where, nth, injection.code);
    long error = jetError([&] { save(db); });
    clearFault();
    if (error == 0) break;
    ++failures;
    EXPECT_EQ(error, injection.error);
    ASSERT_EQ(contents(db), before);
    ASSERT_LT(nth, 200) << "the save never got through";
  }
  EXPECT_GT(failures, 0);
  EXPECT_NE(contents(db), before);
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem WHERE Note = 'saved' OR Amount = 5"), 4);
}

// The same save through the one transaction helper the savers use: the error that reaches the
// caller is the failure's own (a full disk is "Not enough space on disk."), never the
// rollback's of a transaction that had already ended.
TEST_P(SaveUnderFaultTest, AFailedSaveInOneTransactionReportsItsOwnError) {
  const Injection& injection = GetParam();
  auto db = itemDatabase();
  const std::string before = contents(db);
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("failing call " + std::to_string(nth));
    injectFault(injection.where, nth, injection.code);
    long error = jetError([&] {
      inTransaction(*db, [&] {
        db->Execute("INSERT INTO tblItem (Name) VALUES ('damson')");
        db->Execute("UPDATE tblItem SET Amount = 5 WHERE Amount Is Null");
      });
    });
    clearFault();
    if (error == 0) break;
    EXPECT_EQ(error, injection.error);
    ASSERT_EQ(contents(db), before);
    ASSERT_LT(nth, 200) << "the save never got through";
  }
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem WHERE Name = 'damson'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveUnderFaultTest,
                         ::testing::Values(Injection{Fault::Step, SQLITE_IOERR, jetDiskOrNetworkError},
                                           Injection{Fault::Write, SQLITE_FULL, jetDiskFull},
                                           Injection{Fault::Commit, SQLITE_FULL, jetDiskFull}),
                         [](const auto& info) {
                           return std::string(info.param.where == Fault::Step    ? "Step"
                                              : info.param.where == Fault::Write ? "Write"
                                                                                 : "Commit");
                         });

// Outside a transaction each Update and Execute is whole or not at all: a failure at any
// of its steps leaves the table as it was and the edit open, so that it can be retried.
TEST_F(FaultTest, AFailedUpdateOrExecuteWritesNothing) {
  auto db = itemDatabase();
  struct Work {
    const char* name;
    std::function<void(Recordset&)> begin;
    std::function<void(Recordset&)> finish;
  };
  std::string note = "note";
  for (const Work& work :
       {Work{"AddNew", [](Recordset& rs) { rs.AddNew(); }, [](Recordset& rs) { rs.Update(); }},
        Work{"Edit", [](Recordset& rs) { rs.Edit(); }, [](Recordset& rs) { rs.Update(); }},
        Work{"Execute", [](Recordset&) {},
             [&](Recordset&) { db->Execute("UPDATE tblItem SET Note = Note & 'x' WHERE Note Is Not Null"); }}}) {
    SCOPED_TRACE(work.name);
    auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
    work.begin(*rs);
    if (rs->EditMode() != dbEditNone) rs->Fields("Note")->Value(note);
    int nth = 1;
    for (;; ++nth) {
      std::string before = contents(db);
      injectFault(Fault::Step, nth, SQLITE_FULL);
      long error = jetError([&] { work.finish(*rs); });
      clearFault();
      if (error == 0) break;
      EXPECT_EQ(error, jetDiskFull);
      ASSERT_EQ(contents(db), before) << "failing step " << nth;
      ASSERT_LT(nth, 50);
    }
    EXPECT_GT(nth, 1);
    EXPECT_EQ(rs->EditMode(), dbEditNone);
    note += "x";
  }
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem"), 4);
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem WHERE Note = 'notex'"), 1);
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem WHERE Note = 'notexx'"), 1);
}

TEST_F(FaultTest, DiskFullIsReportedWithItsText) {
  auto db = itemDatabase();
  injectFault(Fault::Write, 1, SQLITE_FULL);
  try {
    db->Execute("DELETE FROM tblItem");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(jetErrorNumber(e), jetDiskFull);
    EXPECT_STREQ(e.what(), "Not enough space on disk.");
  }
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem"), 3);
}

// A transaction over two files commits them one after the other: when a commit fails,
// the files not yet committed are rolled back, the error is reported and the
// transaction is over.
TEST_F(FaultTest, AFailingCommitOverTwoFilesRollsBackWhatIsNotCommitted) {
  itemDatabase("a.mdb")->Close();
  itemDatabase("b.mdb")->Close();
  auto ws = engine.Workspaces(0L);
  auto a = ws->OpenDatabase(path("a.mdb"));
  auto b = ws->OpenDatabase(path("b.mdb"));
  for (int failing : {1, 2}) {
    SCOPED_TRACE("failing commit " + std::to_string(failing));
    ws->BeginTrans();
    a->Execute("DELETE FROM tblItem WHERE Name = 'apple'");
    b->Execute("DELETE FROM tblItem WHERE Name = 'apple'");
    injectFault(Fault::Commit, failing, SQLITE_FULL);
    EXPECT_EQ(jetError([&] { ws->CommitTrans(); }), jetDiskFull);
    clearFault();
    EXPECT_EQ(jetError([&] { ws->CommitTrans(); }), jetNoTransaction);
    EXPECT_EQ(countOf(a, "SELECT Count(*) FROM tblItem"), failing == 1 ? 3 : 2);
    EXPECT_EQ(countOf(b, "SELECT Count(*) FROM tblItem"), 3);
  }
  ws->BeginTrans();
  b->Execute("DELETE FROM tblItem");
  ws->CommitTrans();
  EXPECT_EQ(countOf(b, "SELECT Count(*) FROM tblItem"), 0);
}

// A transaction that cannot begin on one of its files (another user is writing it)
// leaves the files it had begun on free for others.
TEST_F(FaultTest, ABeginThatFailsOnOneFileLeavesTheOthersFree) {
  itemDatabase("a.mdb")->Close();
  itemDatabase("b.mdb")->Close();
  engine.SetOption(dbLockRetry, 2);
  engine.SetOption(dbLockDelay, 10);
  auto ws = engine.Workspaces(0L);
  auto a = ws->OpenDatabase(path("a.mdb"));
  auto b = ws->OpenDatabase(path("b.mdb"));
  DBEngine other;
  auto otherB = other.OpenDatabase(path("b.mdb"));
  otherB->BeginTrans();
  otherB->Execute("DELETE FROM tblItem WHERE Name = 'apple'");
  EXPECT_EQ(jetError([&] { ws->BeginTrans(); }), jetCouldNotUpdateLocked);
  auto otherA = other.OpenDatabase(path("a.mdb"));
  otherA->Execute("DELETE FROM tblItem WHERE Name = 'apple'");
  otherB->CommitTrans();
  EXPECT_EQ(jetError([&] { ws->CommitTrans(); }), jetNoTransaction);
  EXPECT_EQ(countOf(a, "SELECT Count(*) FROM tblItem"), 2);
}

}  // namespace
}  // namespace dao::test
