/*
 * Drives whole starts of the program on a temporary machine root and checks what each leaves in
 * the registry, the log and the data folder. A scenario writes request values, calls run with the
 * boxes it expects, and then looks at the requests again: a completed one is gone, a failed one
 * stays for the next start. An expected box need only give a part of the shown text. The fixtures
 * build on each other: a plain workstation, one with a database to back up, one with a database to
 * compact, and one that kills the delivered program during compaction.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "BootrigFixture.h"
#include "com/Bstr.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "fs/MachineRoot.h"
#include "kernel/PortIo.h"
#include "interfaces/TarnexController.h"
#include "testing/PeerProcess.h"

namespace bootrig_test {
namespace {

// Ends with an open quote; expectRefused appends the reason and the closing quote.
constexpr const char* kCompactionFailed = "The database was unable to be compacted.  The error was '";
constexpr const char* kCompacted =
    "The database was successfully compacted.  A copy of the database has been left in the same folder with an "
    "extension of .bak.";

bool endsWith(const std::string& text, const std::string& end) {
  // The length is compared first because the subtraction is unsigned and would wrap for a text
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(Workstation, AFreshWorkstationGetsItsConfigurationAndARunningDriver) {
  setUp();
  EXPECT_TRUE(registry::Key::exists(HKEY_LOCAL_MACHINE, std::string(kConfigurationKey) + "\\Detector"));
  auto service = registry::Key::open(HKEY_LOCAL_MACHINE, kServiceKey);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->readString("ImagePath"), kImage);
  EXPECT_EQ(service->readDword("Start"), 2u);
  EXPECT_EQ(service->readDword("Type"), 1u);
  // The parameters the configurator wrote before the service existed are the driver's.
  EXPECT_EQ(registry::Key::open(HKEY_LOCAL_MACHINE, std::string(kServiceKey) + "\\Acqdrv0\\Parameters")
                ->readString("BufferMemoryType"),
            "Q72");
  EXPECT_EQ(
      registry::Key::open(HKEY_LOCAL_MACHINE, std::string(kServiceKey) + "\\Acqdrv0\\Parameters")->readString("Boards"),
      "simulated");
  EXPECT_TRUE(driverRuns());
  EXPECT_EQ(driverEntries(), 1);
  // Port 644 reads as 0xFFFF when no board answers there.
  EXPECT_NE(READ_PORT_USHORT(640 + 4), 0xFFFF) << "the driver put the simulated boards on the bus";

  auto config = configuration();
  EXPECT_EQ(config.readString("Signaturefilepath"), (fs::programFolder() / "sig.txt").string());
  for (const char* number : {"HLin", "Dither", "Sig"}) EXPECT_EQ(config.readDword(number), 0u) << number;
  EXPECT_EQ(analysisRuns(), "") << "the first run starts no program";
  EXPECT_TRUE(logged().empty());
}

TEST_F(Workstation, ALaterRunRestartsTheDriverAndWaitsForTheAnalysisProgram) {
  setUp();
  run({});
  // The first run in setUp entered the driver once and this run enters it again, hence 2.
  EXPECT_EQ(driverEntries(), 2);
  EXPECT_TRUE(driverRuns());
  EXPECT_NE(READ_PORT_USHORT(640 + 4), 0xFFFF) << "the restarted driver has its boards";
  // Each run of the analysis program adds the names in the data folder and then "--", so this is
  // one run that saw an empty folder.
  EXPECT_EQ(analysisRuns(), "--\n");
  EXPECT_TRUE(logged().empty());
}

TEST_F(Workstation, ADriverServiceMissingOnALaterRunIsInstalledAndStarted) {
  // Another program's configurator made the "Detector" key; nobody installed the driver.
  auto configurator = com::createObject<ISpectrometerConfigurator>("TarnexController.SpectrometerConfigurator");
  // setUp is not called here. The key the configurator writes is enough to make the next start a
  // later run, so run expects none of the first run's boxes.
  ASSERT_EQ(configurator->WriteToRegistry(), S_OK);
  // The service key itself exists by now, as the configurator's parameters lie below it; the
  // missing ImagePath shows that no driver is installed.
  ASSERT_FALSE(registry::Key::open(HKEY_LOCAL_MACHINE, kServiceKey)->readString("ImagePath"));
  run({});
  EXPECT_EQ(registry::Key::open(HKEY_LOCAL_MACHINE, kServiceKey)->readString("ImagePath"), kImage);
  EXPECT_TRUE(driverRuns());
  EXPECT_EQ(analysisRuns(), "--\n");
}

TEST_F(Workstation, AFailureIsLoggedAndShownWithItsStep) {
  setUp();
  stdfs::remove(settings.executableFolder / "analysis");
  const std::string text =
      "Cannot start " + (settings.executableFolder / "Analysis").string() + ": No such file or directory";
  // The box and the log word the same failure differently: the box appends "-Bootrig lastresp:12"
  // to the text, the log puts "Bootrig vberr:" before it and " lastresp:12" after it. The 1 is the
  // answer OK.
  EXPECT_EQ(run({text}), std::vector<std::string>{"MsgBox \"" + text + "-Bootrig lastresp:12\" -> 1"});
  EXPECT_EQ(logged(), std::vector<std::string>{"Bootrig vberr:" + text + " lastresp:12"});
}

TEST_F(Workstation, TheAnalysisProgramIsFoundWithoutCaseAndExtension) {
  setUp();
  stdfs::rename(settings.executableFolder / "analysis", settings.executableFolder / "ANALYSIS");
  run({});
  EXPECT_EQ(analysisRuns(), "--\n");
}

// Leaves the "copies" folder uncreated, so a test that wants the backup to succeed must create it
// first.
class BackupRequest : public Workstation {
 protected:
  // SetUp is GoogleTest's hook and setUp the fixture's first run; they differ only in case. The
  // first run must come before the project is made, so that the test's own run is a later one.
  void SetUp() override {
    setUp();
    database = project(data() / "a.mdb");
    copy = (data() / "copies" / "a-copy.mdb").string();
  }
  std::string database;
  std::string copy;
};

TEST_F(BackupRequest, IsCopiedAfterTheAnalysisProgramEndedAndTheRequestDeleted) {
  stdfs::create_directories(data() / "copies");
  request("Backup", database);
  request("BackupDest", copy);
  run({"The database was successfully Backed up."});
  EXPECT_EQ(contents(copy), contents(database));
  EXPECT_EQ(analysisRuns(), "a.mdb\ncopies\n--\n");
  EXPECT_EQ(contents(data() / "copies" / "a-copy.mdb"), contents(database));
  EXPECT_EQ(stdfs::directory_iterator(data() / "copies")->path().filename(), "a-copy.mdb") << "no temporary file left";
  EXPECT_FALSE(requested("Backup"));
  EXPECT_FALSE(requested("BackupDest"));
  EXPECT_TRUE(logged().empty());
}

TEST_F(BackupRequest, ReplacesAnOlderCopy) {
  stdfs::create_directories(data() / "copies");
  // The old copy is plain text, so replacing it must not depend on its being a readable database.
  std::ofstream(copy) << "old copy";
  request("Backup", database);
  request("BackupDest", copy);
  run({"The database was successfully Backed up."});
  EXPECT_EQ(contents(copy), contents(database));
}

TEST_F(BackupRequest, ReplacesAnOlderCopyThatAProgramLeftOpenWhenItEnded) {
  stdfs::create_directories(data() / "copies");
  project(copy, 20);
  {
    ::testing::PeerProcess peer("BootrigDatabasePeer", {copy, "write"});
    // The peer answers "ready" only after its insert, so waiting for the answer makes sure that
    // the row was written before the kill.
    ASSERT_EQ(peer.answer(), "ready");
    peer.kill();
  }
  // The killed peer never closed its database, so its write-ahead log stays beside the old copy.
  // Left next to the new copy, that log would belong to a different database.
  ASSERT_TRUE(stdfs::exists(copy + "-wal"));
  request("Backup", database);
  request("BackupDest", copy);
  run({"The database was successfully Backed up."});
  EXPECT_EQ(integrity(copy), "ok");
  // The old copy was made with 20 rows and the database with the default 200, so equal counts
  // cannot come from the old content.
  EXPECT_EQ(rowsOf(copy), rowsOf(database));
}

TEST_F(BackupRequest, OverACopyAProgramHasOpenFailsAndKeepsItsRequest) {
  stdfs::create_directories(data() / "copies");
  project(copy, 20);
  const std::string before = contents(copy);
  ::testing::PeerProcess peer("BootrigDatabasePeer", {copy});
  // Unlike the killed peer above, this one has no block of its own and holds the copy open until
  // the test ends, through the whole run.
  ASSERT_EQ(peer.answer(), "ready");
  request("Backup", database);
  request("BackupDest", copy);
  // The trailing "-" is where the box goes on with "Bootrig lastresp:14"; the log line has a space
  // there instead.
  run({"Could not use '" + copy + "'; file already in use.-"});
  EXPECT_EQ(requested("Backup"), database);
  EXPECT_EQ(requested("BackupDest"), copy);
  EXPECT_EQ(contents(copy), before);
  EXPECT_EQ(logged(),
            std::vector<std::string>{"Bootrig vberr:Could not use '" + copy + "'; file already in use. lastresp:14"});
}

// Covers the ways a backup can fail one after another on the same workstation. "A.mdb" differs
// from the source only in case and must still count as the same file.
TEST_F(BackupRequest, ThatFailsKeepsItsRequest) {
  std::ofstream(data() / "notes.txt") << "not a database";
  stdfs::create_directories(data() / "copies");
  struct Case {
    const char* name;
    std::string source;
    std::string destination;
  } cases[] = {
      {"destination folder missing", database, (data() / "missing" / "a.mdb").string()},
      {"destination is the database", database, (data() / "A.mdb").string()},
      {"no destination", database, ""},
      {"source missing", (data() / "gone.mdb").string(), copy},
      {"source a text file", (data() / "notes.txt").string(), copy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = contents(database);
    request("Backup", c.source);
    // An empty destination beside a named source is a failure that keeps both values, while an
    // empty "Backup" is no request at all.
    request("BackupDest", c.destination);
    // The log grows from case to case, so each case checks for exactly one entry more than before.
    const auto entries = logged().size();
    run({"-Bootrig lastresp:14"});
    EXPECT_EQ(requested("Backup"), c.source);
    EXPECT_EQ(requested("BackupDest"), c.destination);
    ASSERT_EQ(logged().size(), entries + 1);
    EXPECT_TRUE(endsWith(logged().back(), " lastresp:14")) << logged().back();
    // Searching backwards from position 0 can only match at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(logged().back().rfind("Bootrig vberr:", 0), 0u);
    EXPECT_EQ(contents(database), before);
    // Not even a partly written copy may remain, or the next case would start with it.
    EXPECT_TRUE(stdfs::is_empty(data() / "copies"));
  }
}

class CompactionRequest : public Workstation {
 protected:
  void SetUp() override {
    setUp();
    database = project(data() / "a.mdb");
    // Bytes and row count are taken before any request, as the reference for the backup file and
    // the compacted file.
    original = contents(database);
    rows = rowsOf(database);
  }
  // The request failed at compaction: its message and the failure's, the request and the file kept.
  void expectRefused(const std::string& named, const std::string& why) {
    request("Compact", named);
    const auto entries = logged().size();
    // A refused compaction shows two boxes: its own message with the reason in quotes, then the
    // general failure box that begins with the same reason.
    run({kCompactionFailed + why + "'", why + "-"});
    EXPECT_EQ(requested("Compact"), named);
    // Stops the helper before back() is called on a log that might be empty.
    ASSERT_EQ(logged().size(), entries + 1);
    EXPECT_EQ(logged().back(), "Bootrig vberr:" + why + " lastresp:18");
    EXPECT_FALSE(stdfs::exists(named + ".cmp"));
    EXPECT_FALSE(stdfs::exists(named + ".bak"));
  }
  std::string database;
  std::string original;
  long rows = 0;
};

TEST_F(CompactionRequest, ReplacesTheOldBackupAndPutsTheCompactedFileInPlace) {
  std::ofstream(database + ".bak") << "an older backup";
  request("Compact", database);
  run({kCompacted});
  std::set<std::string> files;
  // Directory order is unspecified, so the names go into a set. Comparing the whole set also
  // catches leftovers nobody thought to name.
  for (const auto& entry : stdfs::directory_iterator(data())) files.insert(entry.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"a.mdb", "a.mdb.bak"})) << "nothing else is left behind";
  EXPECT_EQ(contents(database + ".bak"), original);
  // Half of the project's rows were deleted again, so compaction has space to give back.
  EXPECT_LT(contents(database).size(), original.size());
  EXPECT_EQ(integrity(database), "ok");
  EXPECT_EQ(rowsOf(database), rows);
  EXPECT_FALSE(requested("Compact"));
  EXPECT_TRUE(logged().empty());
}

TEST_F(CompactionRequest, EmptyRequestsAreNone) {
  for (const char* name : {"Compact", "Backup", "BackupDest"}) request(name, "");
  run({});
  EXPECT_EQ(contents(database), original);
  // An empty "Compact" stays as it is, whereas an empty "Backup" is deleted.
  EXPECT_EQ(requested("Compact"), "");
  EXPECT_FALSE(requested("Backup")) << "an empty request is deleted without a message";
}

TEST_F(CompactionRequest, OfAMissingFileFailsAndStays) {
  expectRefused((data() / "missing.mdb").string(), "File not found: '" + (data() / "missing.mdb").string() + "'");
}

TEST_F(CompactionRequest, OfWhatIsNoProjectDatabaseFileIsRefusedAndTouchesNothing) {
  const auto text = data() / "notes.txt";
  std::ofstream(text) << "not a database";
  const auto elsewhere = machineRootPath() / "elsewhere";
  stdfs::create_directories(elsewhere);
  const std::string outside = project(elsewhere / "b.mdb");
  const auto link = data() / "link.mdb";
  // The link leads to a genuine project database, so being a link is the only ground for refusing
  // it.
  stdfs::create_symlink(outside, link);
  const auto folder = data() / "folder.mdb";
  stdfs::create_directories(folder);
  const std::string otherDb = (data() / "other.mdb").string();
  {
    auto db = dao::DBEngine::instance().CreateDatabase(otherDb);
    dao::runDdl(*db, "CREATE TABLE Notes (ID COUNTER PRIMARY KEY);");
    // Closed before the run, so that the refusal comes from the tables inside and not from the
    // file being in use.
    db->Close();
  }
  const std::string outsideBytes = contents(outside);

  expectRefused(text.string(), "'" + text.string() + "' is not a project database");
  EXPECT_EQ(contents(text), "not a database");
  expectRefused(link.string(), "'" + link.string() + "' is a link, not a database file");
  EXPECT_EQ(contents(outside), outsideBytes);
  // expectRefused looks for leftovers beside the link only, so the folder of its target is checked
  // here.
  EXPECT_FALSE(stdfs::exists(outside + ".bak"));
  expectRefused(folder.string(), "'" + folder.string() + "' is not a file");
  expectRefused(otherDb, "'" + otherDb + "' is not a project database");
}

TEST_F(CompactionRequest, OfADatabaseAPeerHoldsOpenIsRefused) {
  ::testing::PeerProcess peer("BootrigDatabasePeer", {database});
  ASSERT_EQ(peer.answer(), "ready");
  expectRefused(database, "Could not use '" + database + "'; file already in use.");
  // The peer waits for one line of input; any line lets it close the database and exit.
  peer.send("end");
  EXPECT_EQ(contents(database), original);
}

TEST_F(CompactionRequest, WhoseRenamingFailsKeepsTheOriginalAndStays) {
  settings.rename = [&](const stdfs::path& from, const stdfs::path& to) {
    // Only the step that gives the compacted file the database's name fails; any other renaming
    // goes through.
    if (to == database) throw std::runtime_error("renaming refused");
    bootrig::renameFile(from, to);
  };
  request("Compact", database);
  // A failure at this step shows the general box alone, without the message that the database
  // could not be compacted.
  run({"renaming refused-Bootrig lastresp:20"});
  EXPECT_EQ(contents(database), original);
  EXPECT_FALSE(stdfs::exists(database + ".cmp"));
  EXPECT_EQ(requested("Compact"), database);
  EXPECT_EQ(logged(), std::vector<std::string>{"Bootrig vberr:renaming refused lastresp:20"});
}

TEST_F(CompactionRequest, NoOtherProgramOpensTheOriginalUntilTheCopyHasItsName) {
  std::vector<std::string> peers;
  settings.rename = [&](const stdfs::path& from, const stdfs::path& to) {
    // Tries both names just before the renaming. Each peer ends with its turn of the loop, so none
    // is still running when the file is renamed.
    for (const std::string& name : {database, database + ".bak"}) {
      ::testing::PeerProcess peer("BootrigDatabasePeer", {name});
      peers.push_back(peer.answer());
    }
    bootrig::renameFile(from, to);
  };
  request("Compact", database);
  run({kCompacted});
  // Two names for one renaming: the hook is called exactly once in a successful compaction.
  ASSERT_EQ(peers.size(), 2u);
  for (const std::string& answer : peers)
    EXPECT_NE(answer.find("failed: You attempted to open a database that is already opened exclusively"),
              std::string::npos)
        << answer;
  EXPECT_EQ(contents(database + ".bak"), original);
  EXPECT_EQ(integrity(database), "ok");
}

TEST_F(CompactionRequest, ReplacesTheCopyAnEarlierCompactionLeft) {
  // Stands for a compaction that was cut off; the remains must neither block the new one nor end
  // up in its result.
  std::ofstream(database + ".cmp") << "half a copy";
  request("Compact", database);
  run({kCompacted});
  EXPECT_FALSE(stdfs::exists(database + ".cmp"));
  EXPECT_EQ(contents(database + ".bak"), original);
  EXPECT_EQ(rowsOf(database), rows);
  EXPECT_FALSE(requested("Compact"));
}

TEST_F(CompactionRequest, TheCopiesHoldTheRowsOfAProgramThatEndedWithoutClosingTheDatabase) {
  {
    ::testing::PeerProcess peer("BootrigDatabasePeer", {database, "write"});
    ASSERT_EQ(peer.answer(), "ready");
    peer.kill();
  }
  stdfs::create_directories(data() / "copies");
  const std::string copy = (data() / "copies" / "a.mdb").string();
  request("Backup", database);
  request("BackupDest", copy);
  request("Compact", database);
  run({"The database was successfully Backed up.", kCompacted});
  for (const std::string& file : {copy, database, database + ".bak"}) {
    // rows was counted before the peer's insert, hence one more. A copy of the main file alone
    // could miss that row while it is still in the write-ahead log.
    EXPECT_EQ(rowsOf(file), rows + 1) << file;
    EXPECT_EQ(integrity(file), "ok") << file;
  }
}

TEST_F(CompactionRequest, RunsAfterTheBackupInOneStart) {
  stdfs::create_directories(data() / "copies");
  request("Backup", database);
  request("BackupDest", (data() / "copies" / "a.mdb").string());
  request("Compact", database);
  run({"The database was successfully Backed up.", kCompacted});
  // The analysis program had ended before the requests ran: it saw neither the compaction's files.
  for (const char* file : {"a.mdb.cmp", "a.mdb.bak"}) EXPECT_EQ(analysisRuns().find(file), std::string::npos) << file;
  EXPECT_EQ(contents(data() / "copies" / "a.mdb"), original);
  // The backup ran first and must leave the database's bytes alone, or this file would differ from
  // the original.
  EXPECT_EQ(contents(database + ".bak"), original);
}

// The delivered program, killed at each file operation it makes in turn: the database is under
// its name after every kill, whole, and the next start completes the request.
// The calls of one kind to kill the program at.
struct KilledCalls {
  // A comma-separated list of system calls, handed to strace as it stands.
  const char* names;
  bool everyCall;  // else the 1st, 2nd, 4th, 8th ... call
};

class KilledCompaction : public CompactionRequest, public ::testing::WithParamInterface<KilledCalls> {
 protected:
  void SetUp() override {
    // Has to come first: it makes the first run and the database, which the delivered program then
    // finds on the same machine root.
    CompactionRequest::SetUp();
    const auto program = settings.executableFolder / "Bootrig";
    stdfs::copy_file(stdfs::path(std::getenv("TARNEX_TEST_BIN")) / "Bootrig", program);
    // env replaces itself with the program in the same process, so strace follows it without being
    // told to follow children. Errors join the output because the test searches it for the box
    // texts.
    command = "env -u DISPLAY -u WAYLAND_DISPLAY TARNEX_TRACE=1 '" + program.string() + "' 2>&1";
  }
  // Runs the program with the `count`th call of one of `calls` killed; true when it was.
  bool runKilled(const std::string& calls, int count) {
    const auto log = machineRootPath() / "strace.log";
    ::testing::runCommand("strace -o '" + log.string() + "' -e trace=" + calls + " -e inject=" + calls +
                          ":signal=SIGKILL:when=" + std::to_string(count) + " " + command);
    // With fewer than count such calls nothing is killed and the program runs to its end, so false
    // also means that the request was carried out.
    return contents(log).find("+++ killed by SIGKILL +++") != std::string::npos;
  }
  void expectDatabaseWhole(const std::string& moment) {
    // A failed assertion leaves only this helper; the calling loop has to ask HasFailure itself.
    ASSERT_TRUE(stdfs::exists(database)) << moment;
    EXPECT_EQ(integrity(database), "ok") << moment;
    EXPECT_EQ(rowsOf(database), rows) << moment;
  }
  std::string command;
};

TEST_P(KilledCompaction, LeavesTheDatabaseUnderItsNameAndTheNextStartCompletesTheRequest) {
  const KilledCalls& calls = GetParam();
  int kills = 0;
  int pendingKills = 0;
  // Doubling keeps frequent calls affordable: with 100 writes it kills at 1, 2, 4, 8, 16, 32 and
  // 64, and the run for 128 ends the loop.
  for (int count = 1; count < 100000; count = calls.everyCall ? count + 1 : count * 2) {
    // The round before completed and deleted its request, so each round makes a new one, on the
    // database that round left.
    request("Compact", database);
    const std::string moment = std::string(calls.names) + " #" + std::to_string(count);
    if (!runKilled(calls.names, count)) {
      expectDatabaseWhole(moment);
      break;
    }
    ++kills;
    expectDatabaseWhole(moment + " killed");
    // A kill after the request's deletion leaves nothing to do.
    const bool pending = requested("Compact").has_value();
    const std::string next = ::testing::runCommand(command).second;
    pendingKills += pending;
    if (pending) { EXPECT_NE(next.find(kCompacted), std::string::npos) << moment << "\n" << next; }
    EXPECT_FALSE(requested("Compact")) << moment;
    EXPECT_FALSE(stdfs::exists(database + ".cmp")) << moment;
    EXPECT_EQ(rowsOf(database + ".bak"), rows) << moment;
    expectDatabaseWhole(moment + ", next start");
    // Later rounds would start from a damaged state and only repeat the failure.
    if (HasFailure()) return;
  }
  // Without this the test would pass unnoticed if the program made none of the listed calls.
  EXPECT_GT(kills, 0) << "the compaction makes these calls";
  std::printf("%d kills of a compaction at %s, %d while it was pending\n", kills, calls.names, pendingKills);
}

INSTANTIATE_TEST_SUITE_P(EveryFileOperation, KilledCompaction,
                         ::testing::Values(KilledCalls{"rename,renameat,renameat2", true},
                                           KilledCalls{"link,linkat", true}, KilledCalls{"unlink,unlinkat", true},
                                           KilledCalls{"fsync,fdatasync", true}, KilledCalls{"write,pwrite64", false},
                                           KilledCalls{"ftruncate", true}),
                         [](const auto& info) {
                           // Test names may hold no commas, so the first call names the group:
                           // "rename,renameat,renameat2" becomes "rename". "ftruncate" has no
                           // comma, and substr then keeps all of it.
                           std::string name = info.param.names;
                           return name.substr(0, name.find(','));
                         });

}  // namespace
}  // namespace bootrig_test
