/*
 * Exercises one database file under several users at once: lost updates, write conflicts, claimed
 * rows, denied tables and the lock wait. TwoUsersTest sets two engines side by side in one
 * process, while tests that use inChild run separate processes and keep them in step with pipes.
 * Refusals are compared by Jet error number through jetError, where 0 stands for a call that went
 * through. Two tests look at narrower things: the bytes that locks occupy, and Move with extreme
 * counts.
 */
#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "DaoTestSupport.h"
#include "OpenLock.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace dao::test {
namespace {

class ConcurrencyTest : public DaoTest {
 protected:
  // tblCounter: ID counter (primary key), Hits Long; one row with no hits.
  void counterDatabase() {
    auto db = engine.CreateDatabase(path("counter.mdb"));
    auto t = db->CreateTableDef("tblCounter");
    counterField(t, "ID");
    field(t, "Hits", dbLong);
    db->TableDefs().Append(t);
    db->Execute("INSERT INTO tblCounter (Hits) VALUES (0)");
    db->Close();
  }

  // The table has a single row, so the value read is the counter itself and not a number of rows.
  long hits(const std::shared_ptr<Database>& db) { return countOf(db, "SELECT Hits FROM tblCounter"); }
};

// One load on the counter. An empty refusals list means that no update may be refused at all, so
// the first error ends the process.
struct Contention {
  int processes;
  int increments;
  bool lockEdits;
  std::vector<long> refusals;  // the errors with which an update may be refused
};

class IncrementTest : public ConcurrencyTest, public ::testing::WithParamInterface<Contention> {};

// Adds one to the counter `times` times through Edit and Update. A refused update is
// counted by its error and tried again; any other error ends the process.
void increment(const std::string& file, const Contention& c, const std::string& report) {
  DBEngine engine;
  // A holder of a claimed row may wait seconds for a core on a busy machine: the engine's lock wait
  // (20 retries of 100 ms) would then refuse an edit that only had to wait. Optimistic edits keep
  // it, so that they meet as conflicts.
  if (c.lockEdits) engine.SetOption(dbLockRetry, com::Variant(600L));
  auto db = engine.OpenDatabase(file);
  auto rs = db->OpenRecordset("tblCounter", dbOpenDynaset);
  rs->LockEdits(c.lockEdits);
  std::map<long, int> refused;
  // done rises only after Update has returned, so a refused attempt is repeated and each process
  // finishes with exactly its share of increments.
  for (int done = 0; done < c.increments;) {
    try {
      // Edit reads the row afresh, so the sum below starts from the present count although the
      // recordset is opened only once.
      rs->Edit();
      rs->Fields("Hits")->Value(rs->Fields("Hits")->Value().toLong() + 1);
      rs->Update();
      ++done;
    } catch (const std::exception& e) {
      long number = jetErrorNumber(e);
      if (std::find(c.refusals.begin(), c.refusals.end(), number) == c.refusals.end()) throw;
      ++refused[number];
      // A refused Update can leave its edit open, whereas a refused Edit may have started none;
      // CancelUpdate is called only where there is something to drop.
      if (rs->EditMode() != dbEditNone) rs->CancelUpdate();
    }
  }
  // Written even when nothing was refused; the parent then reads an empty file and adds nothing.
  std::ofstream out(report);
  for (const auto& [number, count] : refused) out << number << ' ' << count << '\n';
}

TEST_P(IncrementTest, NoIncrementIsLost) {
  const Contention& c = GetParam();
  counterDatabase();
  // Holds the children back until all of them exist. Otherwise the first could finish its
  // increments before the last has started, and there would be little contention.
  Pipe start;
  std::vector<pid_t> children;
  for (int i = 0; i < c.processes; ++i) {
    std::string report = path("refused" + std::to_string(i));
    children.push_back(inChild([&, report] {
      start.await();
      increment(path("counter.mdb"), c, report);
    }));
  }
  // One signal for each waiting child.
  for (int i = 0; i < c.processes; ++i) start.signal();
  for (pid_t child : children) EXPECT_EQ(exitCode(child), 0);

  auto db = engine.OpenDatabase(path("counter.mdb"));
  // For 2 processes of 1000 increments the counter must read 2000. Two updates starting from the
  // same count would leave it lower.
  EXPECT_EQ(hits(db), c.processes * c.increments);
  long refused = 0;
  for (int i = 0; i < c.processes; ++i) {
    std::ifstream in(path("refused" + std::to_string(i)));
    long number = 0, count = 0;
    while (in >> number >> count) {
      refused += count;
      RecordProperty("refused with " + std::to_string(number), static_cast<int>(count));
    }
  }
  // Edits that claim the row wait for each other; optimistic ones meet as write conflicts.
  EXPECT_EQ(refused > 0, !c.lockEdits) << refused << " refused";
}

// Both sizes add up to 2000 increments, as 2 times 1000 and 8 times 250. Pessimistic edits may not
// be refused at all; optimistic ones may meet a changed row or a lock that outlasts the wait.
INSTANTIATE_TEST_SUITE_P(EditUpdate, IncrementTest,
                         ::testing::Values(Contention{2, 1000, true, {}},
                                           Contention{2, 1000, false, {jetWriteConflict, jetCouldNotUpdateLocked}},
                                           Contention{8, 250, true, {}},
                                           Contention{8, 250, false, {jetWriteConflict, jetCouldNotUpdateLocked}}),
                         [](const auto& info) {
                           // Process count and lock mode together give each case a distinct name,
                           // such as 8Optimistic, which GoogleTest requires.
                           return std::to_string(info.param.processes) +
                                  (info.param.lockEdits ? "Pessimistic" : "Optimistic");
                         });

// Two users of one file, each through an engine of its own.
class TwoUsersTest : public ConcurrencyTest {
 protected:
  void SetUp() override {
    // The file is made and closed first, so that both users come to it in the same way, by opening
    // it.
    itemDatabase()->Close();
    // A refusal comes after the lock wait: a short one keeps the tests quick.
    for (DBEngine* user : {&engine, &other}) user->SetOption(dbLockDelay, 10);
    mine = engine.OpenDatabase(path("items.mdb"));
    theirs = other.OpenDatabase(path("items.mdb"));
  }

  DBEngine other;
  std::shared_ptr<Database> mine;
  std::shared_ptr<Database> theirs;
};

TEST_F(TwoUsersTest, EditStartsFromTheRowAsItIsNow) {
  auto rs = mine->OpenRecordset("tblItem", dbOpenDynaset);
  theirs->Execute("UPDATE tblItem SET Amount = 7 WHERE Name = 'apple'");
  // The recordset still shows what it read on opening. The other user's 7 appears only when Edit
  // reads the row again.
  EXPECT_EQ(rs->Fields("Amount")->Value().toDouble(), 1.5) << "as read when opened";
  rs->Edit();
  EXPECT_EQ(rs->Fields("Amount")->Value().toDouble(), 7);
  rs->Fields("Name")->Value("apricot");
  rs->Update();
  // Only Name was assigned in this edit, so the Amount of 7 set by the other user has to survive
  // the update.
  EXPECT_EQ(countOf(theirs, "SELECT Amount FROM tblItem WHERE Name = 'apricot'"), 7);
}

// Both edits start from the same row and theirs is stored first. They change different fields,
// Amount here and Note there, so the refusal shows that a conflict is judged by the whole row and
// not by field.
TEST_F(TwoUsersTest, OptimisticUpdateOfARowChangedSinceEditIsRefused) {
  auto rs = mine->OpenRecordset("tblItem", dbOpenDynaset, 0, dbOptimistic);
  EXPECT_FALSE(rs->LockEdits());
  rs->Edit();
  rs->Fields("Amount")->Value(10);
  auto theirRs = theirs->OpenRecordset("tblItem", dbOpenDynaset);
  theirRs->LockEdits(false);
  theirRs->Edit();
  theirRs->Fields("Note")->Value("theirs");
  theirRs->Update();
  EXPECT_EQ(jetError([&] { rs->Update(); }), jetWriteConflict);
  EXPECT_EQ(countOf(theirs, "SELECT Count(*) FROM tblItem WHERE Amount = 10"), 0) << "nothing written";
  EXPECT_EQ(rs->EditMode(), dbEditInProgress);
  // The refused Update left the edit open. Calling Edit again takes the row as it stands now, with
  // their note, and the same change then goes through beside it.
  rs->Edit();
  EXPECT_EQ(rs->Fields("Note")->Value().toString(), "theirs");
  rs->Fields("Amount")->Value(10);
  rs->Update();
  EXPECT_EQ(countOf(theirs, "SELECT Count(*) FROM tblItem WHERE Amount = 10 AND Note = 'theirs'"), 1);
}

// The check against the row as read has to be exact. A comparison without regard to case would
// take APPLE and apple for the same and let the update through.
TEST_F(TwoUsersTest, ARowChangedOnlyInLetterCaseIsAChange) {
  auto rs = mine->OpenRecordset("tblItem", dbOpenDynaset, 0, dbOptimistic);
  rs->Edit();
  theirs->Execute("UPDATE tblItem SET Name = 'APPLE' WHERE Name = 'apple'");
  rs->Fields("Amount")->Value(3);
  EXPECT_EQ(jetError([&] { rs->Update(); }), jetWriteConflict);
}

// A row that has vanished is reported with a number of its own, apart from the write conflict of a
// changed one.
TEST_F(TwoUsersTest, UpdateOfARowDeletedSinceEditIsRefused) {
  auto rs = mine->OpenRecordset("tblItem", dbOpenDynaset, 0, dbOptimistic);
  rs->Edit();
  rs->Fields("Amount")->Value(3);
  theirs->Execute("DELETE FROM tblItem WHERE Name = 'apple'");
  EXPECT_EQ(jetError([&] { rs->Update(); }), jetRecordDeleted);
  // Two of the three rows remain: the refused update has not brought the deleted one back.
  EXPECT_EQ(countOf(theirs, "SELECT Count(*) FROM tblItem"), 2);
  // The recordset still stands on the deleted row, so a new Edit fails in the same way.
  EXPECT_EQ(jetError([&] { rs->Edit(); }), jetRecordDeleted);
}

TEST_F(TwoUsersTest, PessimisticEditClaimsTheRowUntilTheEditEnds) {
  auto rs = mine->OpenRecordset("tblItem", dbOpenDynaset);
  // Pessimistic locking is what a dynaset has when no lock type is given.
  EXPECT_TRUE(rs->LockEdits());
  auto theirRs = theirs->OpenRecordset("tblItem", dbOpenDynaset);
  rs->Edit();
  EXPECT_EQ(jetError([&] { theirRs->Edit(); }), jetRecordLocked);
  // Without LockEdits, Edit makes no claim and so succeeds. The refusal moves to Update, which has
  // to respect the other user's claim.
  theirRs->LockEdits(false);
  theirRs->Edit();
  theirRs->Fields("Amount")->Value(5);
  EXPECT_EQ(jetError([&] { theirRs->Update(); }), jetRecordLocked) << "optimistic update of a claimed row";
  EXPECT_EQ(jetError([&] { theirRs->Delete(); }), jetRecordLocked);
  // Moves off the claimed row, which also ends the edit that the refused Update left behind.
  theirRs->MoveNext();
  theirRs->Edit();
  theirRs->Update();  // another row is free
  // Gives up the first claim, so that each pass of the loop below starts with a free row.
  rs->CancelUpdate();

  // One way in which an edit can end. Each has to release the claim, including those that store
  // nothing, such as moving away or closing the recordset.
  struct Ending {
    const char* name;
    std::function<void(Recordset&)> end;
  };
  for (const Ending& ending :
       {Ending{"Update", [](Recordset& r) { r.Update(); }},
        Ending{"CancelUpdate", [](Recordset& r) { r.CancelUpdate(); }},
        Ending{"MoveNext", [](Recordset& r) { r.MoveNext(); }}, Ending{"Close", [](Recordset& r) { r.Close(); }}}) {
    SCOPED_TRACE(ending.name);
    auto claimer = mine->OpenRecordset("tblItem", dbOpenDynaset);
    claimer->Edit();
    theirRs->MoveFirst();
    theirRs->LockEdits(true);
    // Shows that the claim is in force before the ending under test. Without this the success
    // afterwards would prove nothing.
    EXPECT_EQ(jetError([&] { theirRs->Edit(); }), jetRecordLocked);
    ending.end(*claimer);
    EXPECT_EQ(jetError([&] { theirRs->Edit(); }), 0);
    // Their own Edit has just claimed the row; left open, it would refuse the next pass's claimer.
    theirRs->CancelUpdate();
  }
}

// Each round reads the counter and writes it back within one transaction. If both users could read
// 5 before either wrote, both would store 6 and a hit would be lost. Neither may be refused: the
// second has to wait for the first to commit.
TEST_F(ConcurrencyTest, TransactionsThatReadFirstWriteAfterTheOthersCommit) {
  counterDatabase();
  constexpr int rounds = 100;
  auto user = [&] {
    DBEngine own;
    auto db = own.OpenDatabase(path("counter.mdb"));
    // Created once with an empty name and run again in each round with a new n.
    auto add = db->CreateQueryDef("", "PARAMETERS n Long; UPDATE tblCounter SET Hits = n");
    for (int i = 0; i < rounds; ++i) {
      db->BeginTrans();
      add->Parameters("n")->Value(hits(db) + 1);
      add->Execute();
      db->CommitTrans();
    }
  };
  // Each thread writes only its own element, and the vector is read after both joins, so no lock
  // is needed.
  std::vector<long> errors(2);
  // jetError catches what the user throws. An exception leaving the thread function would end the
  // whole test program.
  std::thread one([&] { errors[0] = jetError(user); });
  std::thread two([&] { errors[1] = jetError(user); });
  one.join();
  two.join();
  EXPECT_EQ(errors, (std::vector<long>{0, 0}));
  // Two users of 100 rounds each must leave 200.
  EXPECT_EQ(hits(engine.OpenDatabase(path("counter.mdb"))), 2 * rounds);
}

TEST_F(TwoUsersTest, WritesBesideATransactionFailAfterTheLockWait) {
  // Four retries of 50 ms make a wait of 200 ms, the least time that each refused write has to
  // take below.
  other.SetOption(dbLockRetry, 4);
  other.SetOption(dbLockDelay, 50);
  mine->BeginTrans();
  mine->Execute("UPDATE tblItem SET Amount = 1");
  // One way to start writing: a statement, a transaction, or a new record. All three must be
  // refused with the same number and text.
  struct Write {
    const char* name;
    std::function<void()> call;
  };
  for (const Write& write :
       {Write{"Execute", [&] { theirs->Execute("DELETE FROM tblItem"); }},
        Write{"BeginTrans", [&] { theirs->BeginTrans(); }}, Write{"AddNew", [&] {
                                                                    auto rs = theirs->OpenRecordset("tblItem");
                                                                    rs->AddNew();
                                                                    rs->Fields("Name")->Value("fig");
                                                                    rs->Update();
                                                                  }}}) {
    SCOPED_TRACE(write.name);
    ULONGLONG start = GetTickCount64();
    try {
      write.call();
      ADD_FAILURE() << "the write went through";
    } catch (const std::exception& e) {
      EXPECT_EQ(jetErrorNumber(e), jetCouldNotUpdateLocked);
      EXPECT_STREQ(e.what(), "Could not update; currently locked.");
    }
    // An earlier refusal would mean that the wait had been skipped or cut short.
    EXPECT_GE(GetTickCount64() - start, 200u);
  }
  mine->CommitTrans();
  theirs->Execute("DELETE FROM tblItem WHERE Name = 'apple'");
  // Three rows less the apple make two, so the refused DELETE and AddNew have left no trace.
  EXPECT_EQ(countOf(mine, "SELECT Count(*) FROM tblItem"), 2);
}

TEST_F(TwoUsersTest, DenyWriteRefusesOthersWritesWhileTheRecordsetIsOpen) {
  // The deny is asked for through a query with a WHERE clause and has to land on the table beneath
  // it.
  auto loader = mine->OpenRecordset("SELECT * FROM tblItem WHERE Flag = True", dbOpenDynaset, dbDenyWrite);
  auto reader = theirs->OpenRecordset("tblItem");
  EXPECT_EQ(reader->RecordCount(), 3) << "others may read";
  EXPECT_EQ(jetError([&] { theirs->Execute("UPDATE tblItem SET Amount = 0"); }), jetRecordLocked);
  EXPECT_EQ(jetError([&] {
              reader->Edit();
              reader->Fields("Amount")->Value(0);
              reader->Update();
            }),
            jetRecordLocked);
  reader->CancelUpdate();
  mine->Execute("UPDATE tblItem SET Amount = 9 WHERE Name = 'cherry'");      // its own user may
  auto second = theirs->OpenRecordset("tblItem", dbOpenTable, dbDenyWrite);  // others may deny too
  second->Close();
  loader->Close();
  theirs->Execute("UPDATE tblItem SET Amount = 0");
  // A sum of zero shows that the update reached every row once the deny was gone, including the
  // cherry that had been set to 9.
  EXPECT_EQ(countOf(mine, "SELECT Sum(Amount) FROM tblItem"), 0);
}

// Opening the table, counting through a query, deleting and inserting are all refused, with a
// number different from the one a denied write gets.
TEST_F(TwoUsersTest, DenyReadRefusesOthersReads) {
  auto rs = mine->OpenRecordset("tblItem", dbOpenTable, dbDenyRead);
  EXPECT_EQ(jetError([&] { theirs->OpenRecordset("tblItem"); }), jetTableExclusive);
  EXPECT_EQ(jetError([&] { theirs->OpenRecordset("SELECT Count(*) FROM tblItem"); }), jetTableExclusive);
  EXPECT_EQ(jetError([&] { theirs->Execute("DELETE FROM tblItem"); }), jetTableExclusive);
  EXPECT_EQ(jetError([&] { theirs->Execute("INSERT INTO tblItem (Name) VALUES ('fig')"); }), jetTableExclusive);
  rs->Close();
  EXPECT_EQ(countOf(theirs, "SELECT Count(*) FROM tblItem"), 3);
}

// A deny states that nobody else changes the table, which cannot be granted while another user's
// transaction has written to it. The same call succeeds once that transaction is rolled back.
TEST_F(TwoUsersTest, ADenyIsRefusedWhileAnotherUserIsWriting) {
  theirs->BeginTrans();
  theirs->Execute("UPDATE tblItem SET Amount = 0");
  EXPECT_EQ(jetError([&] { mine->OpenRecordset("tblItem", dbOpenTable, dbDenyWrite); }), jetTableInUse);
  theirs->Rollback();
  EXPECT_EQ(jetError([&] { mine->OpenRecordset("tblItem", dbOpenTable, dbDenyWrite); }), 0);
}

TEST_F(ConcurrencyTest, DenyWriteHoldsAcrossProcessesUntilReleased) {
  itemDatabase()->Close();
  // denied and released tell the parent how far the child has come. release is signalled twice:
  // first to close the recordset, then to let the child end.
  Pipe denied, release, released;
  pid_t holder = inChild([&] {
    DBEngine loaderEngine;
    auto db = loaderEngine.OpenDatabase(path("items.mdb"));
    auto rs = db->OpenRecordset("SELECT * FROM tblItem", dbOpenDynaset, dbDenyWrite);
    denied.signal();
    release.await();
    rs->Close();
    released.signal();
    // The child stays alive after closing its recordset. The parent's delete then succeeds because
    // Close gave up the deny, not because the process ended and dropped its locks.
    release.await();
  });
  denied.await();
  auto db = engine.OpenDatabase(path("items.mdb"));
  EXPECT_EQ(jetError([&] { db->Execute("DELETE FROM tblItem WHERE Name = 'apple'"); }), jetRecordLocked);
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem"), 3);
  release.signal();
  released.await();
  EXPECT_EQ(jetError([&] { db->Execute("DELETE FROM tblItem WHERE Name = 'apple'"); }), 0);
  release.signal();
  EXPECT_EQ(exitCode(holder), 0);
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem"), 2);
}

// Another program's edit, deny or transaction that ends within the lock wait is waited for:
// nothing is refused that the wait lets through.
TEST_F(ConcurrencyTest, AMarkAnotherProcessHoldsForAMomentIsWaitedFor) {
  itemDatabase()->Close();
  // take sets a mark and returns the function that lifts it, so the child can hold any kind of
  // mark for the same length of time.
  struct Holding {
    const char* name;
    std::function<std::function<void()>(Database&)> take;  // returns the release
    bool edits;                                            // the waiting program edits the row, else it runs an update
  } holdings[] = {
      {"a claimed row",
       [](Database& db) {
         auto rs = db.OpenRecordset("tblItem", dbOpenDynaset);
         rs->Edit();
         // The function keeps its own copy of the recordset pointer. Without it the recordset
         // would be gone when take returns, and the claim with it.
         return std::function<void()>([rs] { rs->Update(); });
       },
       true},
      {"a denied table",
       [](Database& db) {
         auto rs = db.OpenRecordset("SELECT * FROM tblItem", dbOpenDynaset, dbDenyWrite);
         return std::function<void()>([rs] { rs->Close(); });
       },
       false},
      {"a transaction's write",
       [](Database& db) {
         db.BeginTrans();
         db.Execute("UPDATE tblItem SET Amount = Amount + 1");
         // A reference is enough here, since the child's database lives until after the release
         // has been called.
         return std::function<void()>([&db] { db.CommitTrans(); });
       },
       false},
  };
  for (const auto& holding : holdings) {
    SCOPED_TRACE(holding.name);
    Pipe taken;
    pid_t holder = inChild([&] {
      DBEngine theirs;
      auto db = theirs.OpenDatabase(path("items.mdb"));
      auto release = holding.take(*db);
      taken.signal();
      // Long enough to be noticed by the waiting side, yet far below the engine's lock wait of 20
      // retries of 100 ms, about 2 seconds.
      Sleep(300);
      release();
      db->Close();
    });
    taken.await();
    auto db = engine.OpenDatabase(path("items.mdb"));
    // The clock starts after the database is open. That opening uses up part of the 300 ms, which
    // is why only 200 are asked for below.
    const ULONGLONG start = GetTickCount64();
    // Opened for all three kinds, so merely reading the table must not be held up by the mark.
    auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
    EXPECT_EQ(jetError([&] {
                if (holding.edits) {
                  rs->Edit();
                  rs->Fields("Amount")->Value(4);
                  rs->Update();
                } else {
                  db->Execute("UPDATE tblItem SET Amount = 5");
                }
              }),
              0);
    EXPECT_GE(GetTickCount64() - start, 200u) << "it waited";
    EXPECT_EQ(exitCode(holder), 0);
    rs->Close();
    db->Close();
  }
}

// Marks of unrelated tables and rows are bytes of their own.
TEST(LockBytes, UnrelatedTablesAndRowsNeverShareAByte) {
  // Two names that came to the same byte would make a lock on one table refuse work on the other.
  const char* tables[] = {"Annotations",
                          "CompositionGroups",
                          "DataSets",
                          "MSysFields",
                          "MSysIndexFields",
                          "MSysIndexes",
                          "MSysProps",
                          "MSysQueries",
                          "MSysRelationFields",
                          "MSysRelations",
                          "PeakFitConstraints",
                          "PeakList",
                          "RawAnnotations",
                          "RawCompositionGroups",
                          "RawDataSets",
                          "RawPeakFitConstraints",
                          "RawPeakList",
                          "RawtblDoc",
                          "Scofield",
                          "tblColor",
                          "tblCompTblNames",
                          "tblDepthProfile",
                          "tblDoc",
                          "tblExpList",
                          "tblExperiment",
                          "tblMostRecent",
                          "tblOrderInsert",
                          "tblPositionTabls",
                          "tblPrinter",
                          "tblSavedExpList",
                          "tblSavedExperiment",
                          "tblSystemOptions",
                          "tblTemplate",
                          "tbldbdesc"};
  std::set<off_t> marks, rows;
  for (const char* table : tables) {
    // insert reports false when the byte is taken already. The 34 tables with three marks each
    // must give 102 different bytes.
    for (TableMark mark : {TableMark::Writing, TableMark::DenyWrite, TableMark::DenyRead})
      EXPECT_TRUE(marks.insert(tableByte(table, mark)).second) << table;
    // Takes the first two rows, a middling row number and a very large one, 2 to the power of 40
    // less 1.
    for (std::int64_t rowid : {std::int64_t{1}, std::int64_t{2}, std::int64_t{1} << 20, (std::int64_t{1} << 40) - 1})
      EXPECT_TRUE(rows.insert(rowByte(table, rowid)).second) << table << " " << rowid;
  }
  EXPECT_EQ(tableByte("RAWDATASETS", TableMark::Writing), tableByte("RawDataSets", TableMark::Writing))
      << "names are compared without regard to case";
  // Within one table, 100000 consecutive rows must each have a byte of their own, or two users
  // editing different rows could block each other.
  std::set<off_t> ofOneTable;
  for (std::int64_t rowid = 1; rowid <= 100000; ++rowid) ofOneTable.insert(rowByte("RawDataSets", rowid));
  EXPECT_EQ(ofOneTable.size(), 100000u);
  // Row bytes must also keep clear of the table marks, or claiming a row could look like denying a
  // table.
  for (off_t row : rows) EXPECT_FALSE(marks.count(row));
}

TEST_F(ConcurrencyTest, DenyIsReleasedWithItsDatabase) {
  auto db = itemDatabase();
  auto rs = db->OpenRecordset("tblItem", dbOpenTable, dbDenyWrite);
  // The same engine opens the file a second time, so the deny also has to work between two
  // databases of one engine.
  auto theirs = engine.OpenDatabase(path("items.mdb"));
  EXPECT_EQ(jetError([&] { theirs->Execute("DELETE FROM tblItem"); }), jetRecordLocked);
  // rs is still in scope and was not closed, so it is closing the database that has to release the
  // deny.
  db->Close();
  EXPECT_EQ(jetError([&] { theirs->Execute("DELETE FROM tblItem"); }), 0);
}

TEST_F(ConcurrencyTest, MoveByTheLargestCountsStopsAtTheEnds) {
  auto db = itemDatabase();
  auto rs = db->OpenRecordset("tblItem", dbOpenDynaset);
  rs->MoveNext();
  // LONG_MIN has no positive counterpart in a long, so negating it, or adding it to a position
  // below zero, would overflow. From the second row the move must simply stop before the first.
  rs->Move(LONG_MIN);
  EXPECT_TRUE(rs->Bof());
  rs->MoveFirst();
  rs->Move(LONG_MAX);
  EXPECT_TRUE(rs->Eof());
  // Starts from beyond the last row, so the move has to pass over the whole recordset to its
  // beginning.
  rs->Move(LONG_MIN);
  EXPECT_TRUE(rs->Bof());
}

}  // namespace
}  // namespace dao::test
