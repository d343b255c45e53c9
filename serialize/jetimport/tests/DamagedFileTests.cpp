// Damaged copies of the real files, refused by the command and by a program's open within the
// reader's bounds; the reader's process crashed or stopped; work files of ended conversions.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "JetImportTestSupport.h"
#include "dao/DBEngine.h"
#include "dao/ForeignDatabase.h"
#include "dao/JetError.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "jetimport/JetConversion.h"
#include "jetimport/WindowsDatabases.h"
#include "process/Worker.h"

namespace serialize::test {
namespace {

// The pages of a Jet 3 file, as a damage is made in them.
class JetPages {
 public:
  explicit JetPages(std::string bytes) : bytes_(std::move(bytes)) {}
  static constexpr std::size_t page = 2048;
  std::size_t pages() const { return bytes_.size() / page; }
  unsigned u16(std::size_t at) const { return uc(at) | uc(at + 1) << 8; }
  std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }
  void set16(std::size_t at, unsigned v) {
    bytes_[at] = static_cast<char>(v);
    bytes_[at + 1] = static_cast<char>(v >> 8);
  }
  void set32(std::size_t at, std::uint32_t v) {
    set16(at, v & 0xffff);
    set16(at + 2, v >> 16);
  }
  unsigned rows(std::size_t p) const { return u16(p * page + 8); }
  std::size_t entry(std::size_t p, unsigned r) const { return p * page + 10 + 2 * r; }
  std::size_t start(std::size_t p, unsigned r) const { return u16(entry(p, r)) & 0x1fff; }
  std::size_t end(std::size_t p, unsigned r) const { return r == 0 ? page : start(p, r - 1); }
  bool isLongValuePage(std::size_t p) const {
    return bytes_[p * page] == 1 && bytes_.compare(p * page + 4, 4, "LVAL") == 0;
  }
  bool holds(std::size_t p, std::string_view text) const {
    return std::string_view(bytes_).substr(p * page, page).find(text) != std::string_view::npos;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  unsigned uc(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::string bytes_;
};

// The definition of table Shippers: of three columns, one "ShipperID".
std::size_t shippersDefinition(const JetPages& pages) {
  for (std::size_t p = 3; p < pages.pages(); ++p)
    if (pages.bytes()[p * JetPages::page] == 2 && pages.u16(p * JetPages::page + 25) == 3 &&
        pages.holds(p, "ShipperID"))
      return p * JetPages::page;
  ADD_FAILURE() << "no definition of Shippers";
  return 0;
}

// The usage map of table Shippers pointed at a row of no bytes, which libmdb keeps as no map.
std::string usageMapOnAnEmptyRow(const std::string& nwind) {
  JetPages pages(nwind);
  const std::size_t definition = shippersDefinition(pages);
  // Row 1 of the map's page made empty (row 0 cannot be: it would start at the page's end).
  const std::size_t mapPage = pages.u32(definition + 35) >> 8;
  pages.set32(definition + 35, static_cast<std::uint32_t>(mapPage << 8 | 1));
  pages.set16(pages.entry(mapPage, 1), static_cast<unsigned>(pages.start(mapPage, 0)));
  return pages.bytes();
}

// Column CompanyName of table Shippers (its second column) declared 3 characters long, shorter than
// its values.
std::string textLongerThanItsColumn(const std::string& nwind) {
  JetPages pages(nwind);
  const std::size_t definition = shippersDefinition(pages);
  const std::size_t columns = definition + 43 + 8 * pages.u32(definition + 31);
  pages.set16(columns + 18 + 16, 3);
  return pages.bytes();
}

// A row of a long value's chain of pages that names itself as the next.
std::string longValueChainThatLoops(const std::string& nwind) {
  JetPages pages(nwind);
  for (std::size_t p = 3; p < pages.pages(); ++p) {
    if (!pages.isLongValuePage(p)) continue;
    for (unsigned r = 0; r < pages.rows(p); ++r) {
      const std::uint32_t next = pages.u32(p * JetPages::page + pages.start(p, r));
      const std::size_t to = next >> 8;
      if (next == 0 || to >= pages.pages() || !pages.isLongValuePage(to) || (next & 0xff) >= pages.rows(to)) continue;
      pages.set32(p * JetPages::page + pages.start(p, r), static_cast<std::uint32_t>(p << 8 | r));
      return pages.bytes();
    }
  }
  ADD_FAILURE() << "no chain of long value pages";
  return nwind;
}

// A table's name with a control character in it, wherever the file holds it.
std::string controlCharacterInAName(std::string nwind) {
  for (std::size_t at; (at = nwind.find("Shippers")) != std::string::npos;) nwind[at + 2] = '\x01';
  return nwind;
}

struct Damage {
  const char* name;
  std::string (*make)(const std::string&);
  const char* detail;  // within "the file is damaged (…)"
};

const Damage damages[] = {
    {"UsageMapOnAnEmptyRow", usageMapOnAnEmptyRow, "table \"Shippers\": the map of its pages is damaged"},
    {"TextLongerThanItsColumn", textLongerThanItsColumn, "table \"Shippers\": what it holds does not fit its columns"},
    {"LongValueChainThatLoops", longValueChainThatLoops, "cannot be read whole"},
    {"ControlCharacterInAName", [](const std::string& b) { return controlCharacterInAName(b); },
     "table \"Sh?ppers\": its name is damaged"},
    {"CutAtAPage", [](const std::string& b) { return b.substr(0, b.size() / 2048 / 2 * 2048); }, "table \""},
    {"CutInsideAPage", [](const std::string& b) { return b.substr(0, b.size() / 2 + 100); }, "cut short"},
};

const std::string refusal = "This database was made on Windows and could not be converted: the file is damaged (";

class DamagedFileTest : public JetImportTest, public ::testing::WithParamInterface<Damage> {
 protected:
  stdfs::path damaged() {
    const std::string whole = contents(fixture("nwind.mdb"));
    stdfs::remove(file("nwind.mdb"));
    const stdfs::path path = file("Damaged.mdb");
    std::ofstream(path, std::ios::binary) << GetParam().make(whole);
    return path;
  }
};

TEST_P(DamagedFileTest, MdbconvertRefusesItAndLeavesNothing) {
  const stdfs::path source = damaged();
  const std::uint64_t before = checksum(source);
  const auto names = folderNames();
  CommandResult r = run(std::string(TARNEX_MDBCONVERT) + " " + quoted(source.string()) + " " +
                        quoted(file("new.mdb").string()) + " 2>&1 >/dev/null | grep '^mdbconvert: '");
  const std::string line = "mdbconvert: " + refusal;
  EXPECT_EQ(r.output.rfind(line, 0), 0u) << r.output;
  EXPECT_NE(r.output.find(GetParam().detail), std::string::npos) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_TRUE(std::ranges::all_of(r.output, [](unsigned char c) { return c >= 0x20 || c == '\n'; })) << r.output;
  EXPECT_EQ(checksum(source), before);
  EXPECT_EQ(folderNames(), names);
}

TEST_P(DamagedFileTest, AProgramsOpenRefusesItAndGoesOn) {
  const stdfs::path source = damaged();
  const std::uint64_t before = checksum(source);
  const auto names = folderNames();
  installWindowsDatabaseConversion();
  {
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox(conversionQuestion(source), ui::vbYes);
    dialogs.expectMsgBox(source.string() + "\n\n" + refusal, ui::vbOK);
    try {
      dao::DBEngine::instance().OpenDatabase(source.string())->Close();
      ADD_FAILURE() << "opened";
    } catch (const std::exception& e) { EXPECT_EQ(dao::jetErrorNumber(e), dao::jetUnrecognizedFormat) << e.what(); }
    EXPECT_EQ(dialogs.pending(), 0u);
    ASSERT_EQ(dialogs.transcript().size(), 2u);
    EXPECT_NE(dialogs.transcript()[1].find(GetParam().detail), std::string::npos) << dialogs.transcript()[1];
  }
  dao::setForeignDatabaseHandler({});
  EXPECT_EQ(checksum(source), before);
  EXPECT_EQ(folderNames(), names);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFileTest, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash of the reader's process refuses the file as damaged, naming the table it was at.
TEST_F(JetImportTest, ACrashOfTheReaderIsARefusalNamingTheTable) {
  const stdfs::path original = fixture("nwind.mdb");
  const auto names = folderNames();
  long reader = 0;
  try {
    convertJetDatabase(original, file("converted.mdb"), templateFile(), [&](const std::string&, int index, int, long) {
      if (index == 2 && !reader && (reader = readerProcess())) ::kill(static_cast<pid_t>(reader), SIGSEGV);
      return true;
    });
    ADD_FAILURE() << "converted";
  } catch (const DamagedWindowsDatabase& e) {
    EXPECT_EQ(std::string(e.what()).rfind(refusal + "table \"", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("\" cannot be read)"), std::string::npos) << e.what();
  }
  EXPECT_GT(reader, 0);
  EXPECT_FALSE(process::processRuns(reader));
  EXPECT_EQ(folderNames(), names);
}

// A stop ends the reader's process at once, and nothing is left.
TEST_F(JetImportTest, AStopEndsTheReaderAtOnce) {
  const stdfs::path original = fixture("nwind.mdb");
  const auto names = folderNames();
  long reader = 0;
  EXPECT_THROW(convertJetDatabase(original, file("converted.mdb"), templateFile(),
                                  [&](const std::string&, int index, int, long) {
                                    if (!reader) reader = readerProcess();
                                    return index < 1;
                                  }),
               ConversionStopped);
  EXPECT_GT(reader, 0);
  EXPECT_FALSE(process::processRuns(reader));
  EXPECT_EQ(folderNames(), names);
}

// A process that has ended, by its number.
long endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(JetImportTest, WorkFilesOfEndedConversionsAreRemovedByTheNext) {
  const stdfs::path original = fixture("DateTestDatabase.mdb");
  const std::string dead = std::to_string(endedProcess()), alive = std::to_string(::getppid());
  const std::vector<std::string> left{
      "~converted.mdb." + dead + ".converting", "~converted.mdb." + dead + ".converting-wal",
      "~~Demo.mdb." + dead + ".windows." + dead + ".converting-journal", "~Demo.mdb." + dead + ".windows"};
  const std::vector<std::string> kept{"~converted.mdb." + alive + ".converting", "~Demo.mdb." + alive + ".windows",
                                      "~notes.txt.x.converting"};
  for (const auto& name : left) std::ofstream(file(name)) << "left";
  for (const auto& name : kept) std::ofstream(file(name)) << "kept";
  convertJetDatabase(original, file("converted.mdb"), templateFile());
  std::vector<std::string> expected{"DateTestDatabase.mdb", "converted.mdb"};
  expected.insert(expected.end(), kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderNames(), expected);
}

// mdbconvert killed while its reader works: the reader ends with it, and the next conversion
// removes the work files they left and converts.
TEST_F(JetImportTest, MdbconvertKilledTakesItsReaderAlongAndTheNextConversionCleansUp) {
  const stdfs::path original = fixture("nwind.mdb");
  const auto names = folderNames();
  RunningMdbconvert command(original, file("converted.mdb"));
  ASSERT_GT(command.pid(), 0);
  command.readUntil("table 2 of 9");
  const long reader = readerProcess(command.pid());
  ::kill(command.pid(), SIGKILL);
  command.wait();
  ASSERT_GT(reader, 0) << command.output();
  // The reader is ended by the system once its parent is gone.
  while (!ended(reader)) ::usleep(10000);
  EXPECT_NE(folderNames(), names) << "the work file is left";
  EXPECT_FALSE(stdfs::exists(file("converted.mdb")));
  CommandResult again = run(std::string(TARNEX_MDBCONVERT) + " " + quoted(original.string()) + " " +
                            quoted(file("converted.mdb").string()) + " 2>&1");
  EXPECT_EQ(again.status, 0) << again.output;
  std::vector<std::string> expected = names;
  expected.push_back("converted.mdb");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderNames(), expected);
}

// The command on a machine root without the template: it takes the one delivered beside it.
TEST_F(JetImportTest, MdbconvertOnAFreshRootTakesTheDeliveredTemplate) {
  const stdfs::path original = fixture("DateTestDatabase.mdb");
  const stdfs::path fresh = machineRootPath() / "fresh";
  stdfs::create_directories(fresh);
  CommandResult r = run("TARNEX_ROOT=" + quoted(fresh.string()) + " " + TARNEX_MDBCONVERT + " " +
                        quoted(original.string()) + " " + quoted(file("converted.mdb").string()) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "table 1 of 1: DateTest\n");
  auto db = dao::DBEngine::instance().OpenDatabase(file("converted.mdb").string());
  EXPECT_TRUE(db->TableDefs().find("RawtblDoc"));
  EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM DateTest", dao::dbOpenSnapshot)->Fields(0L)->Value().toLong(), 6);
  db->Close();
}

}  // namespace
}  // namespace serialize::test
