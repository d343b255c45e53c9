/*
 * Runs the database engine against real files to pin down its rules for passwords, transactions,
 * shared and exclusive opening, read-only use, compaction, repair and the write-ahead log. Most
 * tests begin with itemDatabase, whose tblItem holds three rows, so expected counts are worked out
 * from 3. A refusal is compared as the number jetError gives for the call, with 0 for a call that
 * succeeds. Where two processes matter, a forked child makes its own DBEngine, pipes fix the order
 * of steps where it counts, and the parent then reads the child's exit status.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DaoTestSupport.h"
#include "SqliteConnection.h"
#include "dao/IntegrityCheck.h"
#include "dao/Workgroup.h"

namespace dao::test {
namespace {

class WorkspaceTest : public DaoTest {};

TEST_F(WorkspaceTest, SecuredWorkspaceChecksTheWorkgroupPassword) {
  std::string mdw = path("Veltrane.mdw");
  EXPECT_EQ(jetError([&] { engine.CreateWorkspace("Priv", "operator", "s3cret"); }), jetWorkgroupMissing);
  engine.SystemDB(mdw);
  // Naming the workgroup file does not make it: until Create has run, the error is the same as
  // with no file named.
  EXPECT_EQ(jetError([&] { engine.CreateWorkspace("Priv", "operator", "s3cret"); }), jetWorkgroupMissing);
  Workgroup::Create(mdw);
  Workgroup accounts(mdw);
  accounts.CreateAccount("Operator", "s3cret");
  // Account names are compared without case, so this spelling collides with "Operator".
  EXPECT_EQ(jetError([&] { accounts.CreateAccount("OPERATOR", "other"); }), jetAccountExists);

  // Passwords, unlike names, are compared with case. A wrong password and an unknown account give
  // the same error, so the caller cannot tell which of the two was wrong.
  EXPECT_EQ(jetError([&] { engine.CreateWorkspace("Priv", "operator", "S3CRET"); }), jetBadAccount);
  EXPECT_EQ(jetError([&] { engine.CreateWorkspace("Priv", "nobody", "s3cret"); }), jetBadAccount);
  auto ws = engine.CreateWorkspace("Priv", "operator", "s3cret");
  EXPECT_EQ(ws->Name(), "Priv");
  // The workspace reports the name as it was given at logon, not the spelling "Operator" the
  // account was created with.
  EXPECT_EQ(ws->UserName(), "operator");

  // The new password counts from the next logon on, with the same engine and without naming the
  // workgroup file again.
  accounts.SetPassword("operator", "changed");
  EXPECT_EQ(jetError([&] { engine.CreateWorkspace("Priv", "operator", "s3cret"); }), jetBadAccount);
  EXPECT_EQ(jetError([&] { engine.CreateWorkspace("Priv", "operator", "changed"); }), 0);

  std::ifstream file(mdw, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("changed"), std::string::npos) << "the password itself is not stored";
}

TEST_F(WorkspaceTest, APathHoldingAZeroCharacterIsNoValidPath) {
  itemDatabase("proj.mdb")->Close();
  // The zero is added as a one-character string because a literal would end at it. Read as a C
  // string, the name would stop there and mean the existing proj.mdb, so an open that succeeded
  // would show that the tail was dropped.
  const std::string named = path("proj.mdb") + std::string(1, '\0') + "x";
  EXPECT_EQ(jetError([&] { engine.OpenDatabase(named); }), jetBadPath);
  EXPECT_EQ(jetError([&] { engine.CreateDatabase(named); }), jetBadPath);
  // Cut at the zero, this name would be plain new.mdb, which is why the next check looks for that
  // file.
  EXPECT_EQ(jetError([&] { engine.CreateDatabase(path("new.mdb") + std::string(1, '\0')); }), jetBadPath);
  EXPECT_FALSE(std::filesystem::exists(path("new.mdb")));
}

TEST_F(WorkspaceTest, RollbackOverTwoFilesLeavesBothUntouched) {
  itemDatabase("a.mdb")->Close();
  itemDatabase("b.mdb")->Close();
  auto ws = engine.Workspaces(0L);
  auto a = ws->OpenDatabase(path("a.mdb"));
  ws->BeginTrans();
  auto b = ws->OpenDatabase(path("b.mdb"));  // joins the open transaction
  // Both files are changed before the rollback, a by SQL and b through a recordset, so each way of
  // writing has to be undone.
  a->Execute("DELETE FROM tblItem");
  auto rs = b->OpenRecordset("tblItem");
  rs->Edit();
  rs->Fields("Name")->Value("changed");
  rs->Update();
  b->Close();  // stays in the transaction until it ends
  ws->Rollback();

  EXPECT_EQ(countOf(a, "SELECT Count(*) FROM tblItem"), 3);
  // The handle b was closed before the rollback, so a new connection has to look at what the file
  // holds.
  auto b2 = engine.OpenDatabase(path("b.mdb"));
  EXPECT_EQ(countOf(b2, "SELECT Count(*) FROM tblItem WHERE Name = 'apple'"), 1);

  ws->BeginTrans();
  a->Execute("DELETE FROM tblItem WHERE ID = 1");
  b2->Execute("DELETE FROM tblItem WHERE ID = 2");
  ws->CommitTrans();
  // New connections count the rows, so the result is what was committed to the files: 3 - 1 = 2 in
  // each.
  EXPECT_EQ(countOf(engine.OpenDatabase(path("a.mdb")), "SELECT Count(*) FROM tblItem"), 2);
  EXPECT_EQ(countOf(engine.OpenDatabase(path("b.mdb")), "SELECT Count(*) FROM tblItem"), 2);
  // The commit above ended the only open transaction, so there is nothing left to commit.
  EXPECT_EQ(jetError([&] { ws->CommitTrans(); }), jetNoTransaction);
}

TEST_F(WorkspaceTest, OneFileOpenedTwiceInAWorkspaceTakesPartInItsTransactions) {
  itemDatabase("a.mdb")->Close();
  const std::string linked = path("linked.mdb");
  std::filesystem::create_symlink(path("a.mdb"), linked);
  auto ws = engine.Workspaces(0L);
  auto first = ws->OpenDatabase(path("a.mdb"));
  // This spelling and the symbolic link below both lead to a.mdb, so all three connections share
  // one file under different names.
  auto second = ws->OpenDatabase(path("./a.mdb"));
  ws->BeginTrans();
  // Opened after BeginTrans, this connection joins the transaction already running, as the other
  // two did at its start.
  auto joined = ws->OpenDatabase(linked);
  first->Execute("DELETE FROM tblItem WHERE ID = 1");
  EXPECT_EQ(countOf(second, "SELECT Count(*) FROM tblItem"), 3) << "the other connection reads the committed rows";
  ws->CommitTrans();
  EXPECT_EQ(countOf(joined, "SELECT Count(*) FROM tblItem"), 2);

  ws->BeginTrans();
  // This delete makes first the file's writer until the transaction ends, which is what the next
  // write runs into.
  first->Execute("DELETE FROM tblItem WHERE ID = 2");
  // One connection at a time writes a file: the second one's write is refused, the first's stands.
  EXPECT_EQ(jetError([&] { second->Execute("DELETE FROM tblItem WHERE ID = 3"); }), jetCouldNotUpdateLocked);
  ws->Rollback();
  // The rollback brings back row 2, and row 3 was never deleted, so the two rows left by the
  // earlier commit remain.
  EXPECT_EQ(countOf(engine.OpenDatabase(path("a.mdb")), "SELECT Count(*) FROM tblItem"), 2);
}

TEST_F(WorkspaceTest, NestedTransactionsRollBackTheirOwnPart) {
  auto db = itemDatabase();
  db->BeginTrans();
  db->Execute("DELETE FROM tblItem WHERE ID = 1");
  // The second BeginTrans opens a level inside the first. Its Rollback undoes only the delete of
  // ID 2, and the outer CommitTrans keeps the delete of ID 1, which leaves 3 - 1 = 2 rows.
  db->BeginTrans();
  db->Execute("DELETE FROM tblItem WHERE ID = 2");
  db->Rollback();
  db->CommitTrans();
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem"), 2);
}

TEST_F(WorkspaceTest, SeveralConnectionsToOneFile) {
  auto first = itemDatabase();
  auto second = engine.OpenDatabase(path("items.mdb"));
  // This dynaset is opened before either insert and stays open across both, so it must neither
  // block the writers nor miss their rows once requeried.
  auto reader = first->OpenRecordset("tblItem", dbOpenDynaset);
  second->Execute("INSERT INTO tblItem (Name) VALUES ('from two')");
  auto writer = first->OpenRecordset("tblItem");
  writer->AddNew();
  writer->Fields("Name")->Value("from one");
  writer->Update();
  // Three rows at the start and one from each connection make 5.
  EXPECT_EQ(countOf(second, "SELECT Count(*) FROM tblItem"), 5);
  reader->Requery();
  EXPECT_EQ(reader->RecordCount(), 5);
  second->Close();
  EXPECT_EQ(jetError([&] { second->Execute("DELETE FROM tblItem"); }), jetObjectInvalid);
}

// Reads the file whole and in binary mode, so that two calls can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string bytesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// True when either of the files SQLite keeps beside a database in write-ahead mode is there: the
// log or its shared-memory index.
bool logBeside(const std::string& file) {
  return std::filesystem::exists(file + "-wal") || std::filesystem::exists(file + "-shm");
}

// A connection that reads only leaves no -wal or -shm beside the file, and while another connection
// writes it, it reads what that one committed.
TEST_F(WorkspaceTest, AReadOnlyConnectionLeavesNothingBesideTheFile) {
  itemDatabase()->Close();
  const std::string file = path("items.mdb"), before = bytesOf(file);
  ASSERT_FALSE(logBeside(file));
  // The second round shows that the first left the file in a state that can be opened the same way
  // again. The arguments after the path are exclusive, then read-only.
  for (int i = 0; i < 2; ++i) {
    auto reader = engine.OpenDatabase(file, false, true);
    EXPECT_EQ(countOf(reader, "SELECT Count(*) FROM tblItem"), 3);
    EXPECT_EQ(jetError([&] { reader->Execute("DELETE FROM tblItem"); }), jetReadOnly);
    reader->Close();
    EXPECT_FALSE(logBeside(file)) << i;
  }
  EXPECT_EQ(bytesOf(file), before);
  auto writer = engine.OpenDatabase(file);
  writer->Execute("INSERT INTO tblItem (Name) VALUES ('logged')");
  // The writer is still open, so its row may so far be in the log alone; the reader has to take it
  // from there to count 3 + 1 = 4.
  auto reader = engine.OpenDatabase(file, false, true);
  EXPECT_EQ(countOf(reader, "SELECT Count(*) FROM tblItem"), 4) << "the row in the writer's log";
  // The reader goes first so that the writer is the last connection: SQLite copies the log into
  // the file and removes it when the last one closes, which needs the right to write.
  reader->Close();
  writer->Close();
  EXPECT_FALSE(logBeside(file));
}

// A file this process cannot write is read, refuses writes and is left as it was, with nothing beside it.
TEST_F(WorkspaceTest, AFileThatCannotBeWrittenIsReadAndLeftAsItWas) {
  itemDatabase()->Close();
  const std::string file = path("items.mdb"), before = bytesOf(file);
  std::filesystem::permissions(file, std::filesystem::perms(0444));
  bool immutable = false;
  // Permission bits do not bind root, for whom access still reports the file as writable. The
  // immutable flag does, where the file system and the user's rights allow it to be set; otherwise
  // the test is skipped.
  if (::access(file.c_str(), W_OK) == 0) immutable = std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) == 0;
  if (::access(file.c_str(), W_OK) == 0) GTEST_SKIP() << "the file stays writable";
  // The loop only gathers results. They are checked after the immutable flag has been taken off
  // again.
  long rows = 0, refused = 0;
  bool beside = false;
  // Asking for a writable connection must not fail on such a file: it opens, reads, and refuses
  // writes just as the read-only one does.
  for (bool readOnly : {false, true}) {
    auto db = engine.OpenDatabase(file, false, readOnly);
    auto rs = db->OpenRecordset("SELECT * FROM tblItem", dbOpenDynaset);
    rows += countOf(db, "SELECT Count(*) FROM tblItem");
    refused += jetError([&] { db->Execute("DELETE FROM tblItem"); }) == jetReadOnly;
    rs->Close();
    db->Close();
    beside = beside || logBeside(file);
  }
  // An immutable file cannot be deleted, not even by root, so the flag has to go before the test's
  // files can be cleaned up.
  if (immutable) std::system(("chattr -i '" + file + "'").c_str());
  // Two opens that count three rows each make 6, and each open refuses one delete.
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(beside);
  EXPECT_EQ(bytesOf(file), before);
}

TEST_F(WorkspaceTest, ExclusiveUseIsRefusedToOthers) {
  itemDatabase()->Close();
  auto mine = engine.OpenDatabase(path("items.mdb"), true);
  // The two refusals have numbers of their own: jetOpenedExclusively when someone else holds the
  // file alone, jetFileInUse when the caller asks for it alone while others have it open.
  EXPECT_EQ(jetError([&] { engine.OpenDatabase(path("items.mdb")); }), jetOpenedExclusively);
  mine->Close();
  auto shared = engine.OpenDatabase(path("items.mdb"));
  EXPECT_EQ(jetError([&] { engine.OpenDatabase(path("items.mdb"), true); }), jetFileInUse);
  shared->Close();

  // Another process that holds the file exclusively keeps this one out.
  Pipe ready, release;
  pid_t holder = inChild([&] {
    DBEngine other;
    auto open = other.OpenDatabase(path("items.mdb"), true);
    ready.signal();
    release.await();
  });
  // Without this wait the parent could try the file before the child has opened it.
  ready.await();
  EXPECT_EQ(jetError([&] { engine.OpenDatabase(path("items.mdb")); }), jetOpenedExclusively);
  release.signal();
  // Waiting for the child's end comes before the last open, because its hold on the file is gone
  // for certain only then.
  EXPECT_EQ(exitCode(holder), 0);
  EXPECT_EQ(jetError([&] { engine.OpenDatabase(path("items.mdb")); }), 0);
}

TEST_F(WorkspaceTest, CompactionIsRefusedWhileTheFileIsOpenAnywhere) {
  auto db = itemDatabase();
  // A connection of the same engine counts as use of the file just as one in another process does.
  EXPECT_EQ(jetError([&] { engine.CompactDatabase(path("items.mdb"), path("items.cmp")); }), jetFileInUse);
  db->Close();

  Pipe ready, release;
  pid_t holder = inChild([&] {
    DBEngine other;
    auto open = other.OpenDatabase(path("items.mdb"));
    ready.signal();
    release.await();
  });
  ready.await();
  EXPECT_EQ(jetError([&] { engine.CompactDatabase(path("items.mdb"), path("items.cmp")); }), jetFileInUse);
  EXPECT_FALSE(std::filesystem::exists(path("items.cmp")));
  release.signal();
  EXPECT_EQ(exitCode(holder), 0);

  engine.CompactDatabase(path("items.mdb"), path("items.cmp"));
  EXPECT_EQ(countOf(engine.OpenDatabase(path("items.cmp")), "SELECT Count(*) FROM tblItem WHERE Name = 'BANANA'"), 1);
  // Compaction does not overwrite: the copy made above stands in the way of a second run.
  EXPECT_EQ(jetError([&] { engine.CompactDatabase(path("items.mdb"), path("items.cmp")); }), jetDatabaseExists);
}

TEST_F(WorkspaceTest, AHeldFileIsCompactedAndKeptFromEveryConnectionUntilReleased) {
  auto db = itemDatabase();
  EXPECT_EQ(jetError([&] { DatabaseHold refused(path("items.mdb")); }), jetFileInUse);
  db->Close();
  EXPECT_EQ(jetError([&] { DatabaseHold missing(path("none.mdb")); }), jetFileNotFound);

  // The path is given in another case, and the hold finds the file and reports the name it has on
  // disk. It lives in a unique_ptr so that the test can release it midway.
  auto hold = std::make_unique<DatabaseHold>(path("ITEMS.mdb"));
  EXPECT_EQ(hold->path(), path("items.mdb"));
  // Passing the hold itself lets the engine compact a file that is closed to ordinary connections
  // meanwhile.
  engine.CompactDatabase(*hold, path("items.cmp"));
  EXPECT_EQ(jetError([&] { engine.CompactDatabase(*hold, path("items.cmp")); }), jetDatabaseExists);
  // Renamed, the held file is still kept from connections.
  std::filesystem::rename(path("items.mdb"), path("items.bak"));
  EXPECT_EQ(jetError([&] { engine.OpenDatabase(path("items.bak")); }), jetOpenedExclusively);
  hold.reset();
  EXPECT_EQ(countOf(engine.OpenDatabase(path("items.bak")), "SELECT Count(*) FROM tblItem"),
            countOf(engine.OpenDatabase(path("items.cmp")), "SELECT Count(*) FROM tblItem"));
}

TEST_F(WorkspaceTest, AHeldFileReplacedWholeLeavesTheLogOfAProgramThatEndedWithoutClosing) {
  itemDatabase()->Close();
  itemDatabase("other.mdb")->Close();
  // The child's last row stays in the log beside the file.
  EXPECT_EQ(exitCode(inChild([&] {
              DBEngine other;
              auto db = other.OpenDatabase(path("items.mdb"));
              db->Execute("INSERT INTO tblItem (Name) VALUES ('left')");
              // _exit runs no destructors, so db is never closed and its log stays behind. Code 3
              // tells the parent that there was no log after all.
              _exit(std::filesystem::exists(path("items.mdb") + "-wal") ? 0 : 3);
            })),
            0);
  ASSERT_TRUE(std::filesystem::exists(path("items.mdb") + "-wal"));
  {
    DatabaseHold hold(path("items.mdb"));
    // The log belongs to the old contents, so it has to go before another file takes the name, or
    // its pages could be applied to the wrong database.
    hold.discardLog();
    // The copy is made under another name and then renamed over the old file, so items.mdb changes
    // in one step and is never half written.
    std::filesystem::copy_file(path("other.mdb"), path("items.new"));
    std::filesystem::rename(path("items.new"), path("items.mdb"));
  }
  EXPECT_FALSE(std::filesystem::exists(path("items.mdb") + "-wal"));
  auto replaced = engine.OpenDatabase(path("items.mdb"));
  EXPECT_EQ(countOf(replaced, "SELECT Count(*) FROM tblItem WHERE Name = 'left'"), 0);
  EXPECT_EQ(countOf(replaced, "SELECT Count(*) FROM tblItem"),
            countOf(engine.OpenDatabase(path("other.mdb")), "SELECT Count(*) FROM tblItem"));
}

TEST_F(WorkspaceTest, TwoProcessesWriteOneDatabaseAtOnce) {
  itemDatabase()->Close();
  constexpr int rowsEach = 60;
  auto writer = [&](const char* prefix) {
    return inChild([&, prefix] {
      DBEngine other;
      auto db = other.OpenDatabase(path("items.mdb"));
      auto rs = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
      for (int i = 0; i < rowsEach; ++i) {
        rs->AddNew();
        rs->Fields("Name")->Value(std::string(prefix) + std::to_string(i));
        rs->Fields("ID")->Value();  // takes the counter early, as the savers do
        rs->Update();
        // Both processes keep raising the same row, so an update lost between reading and writing
        // would show in the final Amount.
        auto q = db->CreateQueryDef("", "UPDATE tblItem SET Amount = Amount + 1 WHERE ID = 1");
        q->Execute();
      }
    });
  };
  pid_t one = writer("a");
  pid_t two = writer("b");
  EXPECT_EQ(exitCode(one), 0);
  EXPECT_EQ(exitCode(two), 0);
  auto db = engine.OpenDatabase(path("items.mdb"));
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem"), 3 + 2 * rowsEach);
  // As many distinct IDs as rows, 3 + 2 * 60 = 123, means that the counter gave no number to both
  // processes.
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM (SELECT DISTINCT ID FROM tblItem) AS d"), 3 + 2 * rowsEach);
  // Amount starts at 1.5 and is raised 120 times, to 121.5, which a double holds exactly.
  EXPECT_EQ(db->OpenRecordset("SELECT Amount FROM tblItem WHERE ID = 1")->Fields(0L)->Value().toDouble(),
            1.5 + 2 * rowsEach);
}

// A program commits far past the size at which the write-ahead log is copied into the file, and
// is killed right after its last commit: meanwhile its log stayed within a bound, and another
// program reads every commit.
TEST_F(WorkspaceTest, ALongRunOfCommitsKeepsItsLogBoundedAndEveryCommitSurvivesAKill) {
  itemDatabase()->Close();
  const std::string file = path("items.mdb");
  constexpr int commits = 1200;  // of 16 pages each, 19,200 pages in all
  // 8,000 pages, eight times the size at which the log is copied, in frames of a page and a header.
  constexpr std::uintmax_t logBound = 8000 * (4096 + 24);
  // 64 KiB fills 16 pages of 4096 bytes, which is where the page count per commit comes from.
  const std::string note = repeat("x", 64 * 1024);
  Pipe committed;
  pid_t writer = fork();
  if (writer == 0) {
    std::uintmax_t largest = 0;
    long error = jetError([&] {
      DBEngine own;
      auto db = own.OpenDatabase(file);
      auto rs = db->OpenRecordset("tblItem", dbOpenTable, dbAppendOnly);
      for (int i = 0; i < commits; ++i) {
        rs->AddNew();
        rs->Fields("Name")->Value("r" + std::to_string(i));
        rs->Fields("Note")->Value(note);
        rs->Update();
        std::error_code missing;
        largest = std::max(largest, std::filesystem::file_size(file + "-wal", missing));
      }
    });
    // Signalled whether or not the loop failed, so that the parent does not wait for ever.
    committed.signal();
    if (error || largest > logBound) _exit(error ? 2 : 3);
    pause();
  }
  committed.await();
  kill(writer, SIGKILL);
  int status = 0;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << (WEXITSTATUS(status) == 3 ? "the log grew past its bound" : "a commit failed");

  EXPECT_EQ(integrityCheck(file), "ok");
  auto db = engine.OpenDatabase(file);
  // The three first rows and 1200 commits of one row each make 1203, read by a process that did
  // not write them.
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem"), 3 + commits);
  EXPECT_EQ(countOf(db, "SELECT Count(*) FROM tblItem WHERE Len(Note) = 65536"), commits);
}

TEST_F(WorkspaceTest, CompactionRepairsDamagedIndexes) {
  auto db = itemDatabase();
  for (int i = 0; i < 400; ++i) db->Execute("INSERT INTO tblItem (Name) VALUES ('n" + std::to_string(i) + "')");
  db->Close();
  std::string file = path("items.mdb");
  std::int64_t root = 0, pageSize = 0;
  {
    // The probe has a block of its own so that it is closed before the file is overwritten beneath
    // it.
    SqliteConnection probe(file, SqliteConnection::Mode::ReadWrite);
    root = probe.query("SELECT rootpage FROM sqlite_master WHERE name = 'tblItem.ByName'")[0][0].asInteger();
    pageSize = probe.query("PRAGMA page_size")[0][0].asInteger();
  }
  // Page 1 of an SQLite file holds its header and schema, so an index root is a later page; this
  // also guards the offset worked out below.
  ASSERT_GT(root, 1);
  {
    // The root page of the index ByName is overwritten, as a crash in the middle of a write might.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1, so page 5 with a page size of 4096 would start at byte 16384.
    f.seekp((root - 1) * pageSize);
    std::string junk(static_cast<std::size_t>(pageSize), '\x5A');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  {
    auto damaged = engine.OpenDatabase(file);
    // The search by Name goes through the damaged index. Any error will do, as the test does not
    // fix its number.
    EXPECT_NE(jetError([&] { countOf(damaged, "SELECT Count(*) FROM tblItem WHERE Name = 'N399'"); }), 0);
  }
  engine.RepairDatabase(file);
  auto repaired = engine.OpenDatabase(file);
  // The table's own pages were not touched, so all 3 + 400 rows can be recovered and the index
  // built anew from them.
  EXPECT_EQ(countOf(repaired, "SELECT Count(*) FROM tblItem"), 403);
  EXPECT_EQ(countOf(repaired, "SELECT Count(*) FROM tblItem WHERE Name = 'N399'"), 1);
  // The rebuilt index still enforces unique names, as n5 is among the rows inserted above.
  EXPECT_EQ(jetError([&] { repaired->Execute("INSERT INTO tblItem (Name) VALUES ('n5')"); }), jetDuplicateKey);
}

}  // namespace
}  // namespace dao::test
