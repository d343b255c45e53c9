// Files that are no project database, and a project nobody may write, reached as a script reaches
// them: the project pane and the database index by ProgID. A refused file is refused with the
// analysis program's message; no file is written, switched to another journal mode or left with a
// -wal or -shm beside it.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "BrowserTestSupport.h"
#include "dao/JetError.h"

namespace serialize::test {
namespace {

enum class Kind { Empty, Foreign, ForeignWal, Project };

struct ForeignCase {
  const char* name;
  Kind kind;
  bool readOnly;
};

std::string contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The folder's names with their modes.
std::set<std::string> listing(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    out.insert(entry.path().filename().string() + " " + std::to_string(info.st_mode & 07777));
  }
  return out;
}

// The journal mode SQLite reads from the header: 1 rollback, 2 WAL; 0 for no SQLite file.
int journalMode(const std::string& bytes) {
  return bytes.size() >= 20 && bytes.compare(0, 15, "SQLite format 3") == 0 ? bytes[18] : 0;
}

void foreignDatabase(const std::string& path, const char* mode) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = std::string("PRAGMA journal_mode=") + mode +
                          "; CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('mine');";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class ForeignFileTest : public BrowserTest, public ::testing::WithParamInterface<ForeignCase> {
 protected:
  ~ForeignFileTest() override {
    if (immutable) std::system(("chattr -i '" + file + "'").c_str());
  }

  // A file of this process cannot write: by its mode, or for the superuser made immutable.
  bool makeReadOnly() {
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    if (::access(file.c_str(), W_OK) == 0)
      immutable = std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) == 0;
    return ::access(file.c_str(), W_OK) != 0;
  }

  std::string file;
  bool immutable = false;
};

TEST_P(ForeignFileTest, IsRefusedOrBrowsedAndStaysAsItWasWithNothingBesideIt) {
  const ForeignCase& c = GetParam();
  const std::filesystem::path folder = root.path() / c.name;
  std::filesystem::create_directory(folder);
  file = (folder / "file.mdb").string();
  switch (c.kind) {
    case Kind::Empty: std::ofstream{file}; break;
    case Kind::Foreign: foreignDatabase(file, "DELETE"); break;
    case Kind::ForeignWal: foreignDatabase(file, "WAL"); break;
    case Kind::Project: {
      auto db = newProject(std::string(c.name) + "/file.mdb");
      saveRaw(db, "Alpha", "E1", {"C 1s"});
      db->Close();
      break;
    }
  }
  if (c.readOnly && !makeReadOnly()) GTEST_SKIP() << "the file stays writable";
  const std::string bytes = contents(file);
  const auto before = listing(folder);
  const bool project = c.kind == Kind::Project;
  const std::string refusal =
      dao::jetErrorText(dao::jetInputTableNotFound, {"tbldbdesc"});  // what the analysis program says
  ASSERT_NE(refusal.find("cannot find the input table or query 'tbldbdesc'"), std::string::npos);
  {
    auto pane = com::createObject<IDispatch>("Serdalon.Gproject");
    Variant name(file);
    std::string description;
    try {
      putProperty(pane.get(), "SetCurrentDatabase", Variant::byRef(&name));
    } catch (const com::ComError& e) { description = e.description(); }
    EXPECT_EQ(description, project ? "" : "Error scanning file '" + file + "': " + refusal);
    EXPECT_EQ(listing(folder), before) << "while the pane shows it";

    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    description.clear();
    try {
      callMethod(index.get(), "ScanFile", {Variant(file)});
    } catch (const com::ComError& e) { description = e.description(); }
    EXPECT_EQ(description, project ? "" : refusal);
    if (project) { EXPECT_EQ(getProperty(getProperty(index.get(), "RawDocuments").pdispVal, "Count").toLong(), 1); }
    EXPECT_EQ(listing(folder), before) << "while the index is kept";
  }
  EXPECT_EQ(contents(file), bytes);
  EXPECT_EQ(journalMode(contents(file)), journalMode(bytes));
  EXPECT_EQ(listing(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFileTest,
                         ::testing::Values(ForeignCase{"Empty", Kind::Empty, false},
                                           ForeignCase{"Foreign", Kind::Foreign, false},
                                           ForeignCase{"ForeignWal", Kind::ForeignWal, false},
                                           ForeignCase{"ReadOnlyEmpty", Kind::Empty, true},
                                           ForeignCase{"ReadOnlyForeign", Kind::Foreign, true},
                                           ForeignCase{"ReadOnlyForeignWal", Kind::ForeignWal, true},
                                           ForeignCase{"ReadOnlyProject", Kind::Project, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace serialize::test
