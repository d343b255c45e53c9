/*
 * Loads a project database and keeps the recent-projects list and menu. Loading upgrades the file,
 * compacts it, opens it and only then publishes it through the shared ProgramDatabases, the script
 * host and the main window, so the steps depend on their order. Compaction works on a temporary
 * copy that replaces the original once it has been checked. ProgramDb must already be open, since
 * the recent list lives there.
 */
#include "vorncore/ProjectLoader.h"

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "ui/DialogService.h"
#include "vorncore/SchemaUpgrade.h"

namespace vorncore {
namespace {

namespace stdfs = std::filesystem;

// The same file, however spelt; false when either is missing.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return stdfs::equivalent(a, b, error);
}

// A project database has the table "tbldbdesc": reading it fails otherwise.
void checkProjectDatabase(dao::Database& db) { db.OpenRecordset("tbldbdesc")->Close(); }

// Modification time and size, compared to tell whether a file was written to in the meantime. A
// size of -1 marks a path that stat could not read.
struct FileState {
  struct timespec modified {};
  off_t size = -1;
  bool operator==(const FileState& other) const {
    return modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec && size == other.size;
  }
};

FileState stateOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {info.st_mtim, info.st_size};
}

void setCurrentFolder(const stdfs::path& folder) {
  std::error_code ignored;
  stdfs::current_path(folder, ignored);
}

}  // namespace

// Folds one document's status into a running one: 0 means nothing found yet, so the current status
// passes through. A negative total stays -1, and a positive total turns to -1 on a negative
// status, else stays 1. For example (0, 1) gives 1 and (-1, 1) gives -1.
long MergeDocExistStatus(long current, long accumulated) {
  if (accumulated == 0) return current;
  if (accumulated < 0) return -1;
  return current < 0 ? -1 : 1;
}

std::string TempPathBeside(const std::string& path) {
  // The temporary file shares the folder of its target, so the later rename stays on one file
  // system and can replace the target in one step.
  stdfs::path folder = stdfs::absolute(path).parent_path();
  std::random_device random;
  for (;;) {
    stdfs::path candidate = folder / ("rad" + std::to_string(random() % 100000000u) + ".tmp");
    if (!stdfs::exists(candidate)) return candidate.string();
  }
}

void CopyBackAndDelete(const std::string& path, const std::string& temporary) {
  if (!stdfs::exists(temporary)) return;
  // The rename brings the temporary file's own mode along, so the original's permissions are
  // copied onto it first.
  stdfs::permissions(temporary, stdfs::status(path).permissions());
  stdfs::rename(temporary, path);
}

bool CompactDatabaseFile(ProgramDatabases& databases, const std::string& path, MainWindowPort& window) {
  window.setBusyPointer(true);
  std::string temporary;
  bool compacted = false;
  try {
    auto& workspace = EnsureSecuredWorkspace(databases);
    // Taken before compacting, so that a write made while the copy is being built shows up as a
    // difference.
    FileState before = stateOf(path);
    temporary = TempPathBeside(path);
    dao::DBEngine::instance().CompactDatabase(path, temporary);
    checkProjectDatabase(*workspace.OpenDatabase(temporary));
    // Nobody may open the file between the check and the rename, nor have changed it since.
    auto held = workspace.OpenDatabase(path, true);
    // If the file has changed, the compacted copy lacks that change; it is dropped and the
    // original stays.
    if (stateOf(path) == before) {
      CopyBackAndDelete(path, temporary);
      compacted = true;
    }
    held->Close();
  } catch (const std::exception&) {}
  std::error_code ignored;
  // The name is still empty when the failure came before one was chosen.
  if (!compacted && !temporary.empty()) stdfs::remove(temporary, ignored);
  window.setBusyPointer(false);
  return compacted;
}

void ProjectLoader::LoadProject(const std::string& path) {
  try {
    setCurrentFolder(fs::programFolder());
    UpgradeDatabases(databases_, path);
    auto recent = databases_.ProgramDb->OpenRecordset("qrytblMostRecent");
    stdfs::path folder = stdfs::absolute(path).parent_path();
    setCurrentFolder(folder);
    // Must run before the project is opened for use, because it needs the file exclusively. Its
    // result is ignored: an uncompacted project still loads.
    CompactDatabaseFile(databases_, path, window_);
    auto db = EnsureSecuredWorkspace(databases_).OpenDatabase(path);
    checkProjectDatabase(*db);
    // Adds the project only when the query is empty or its first row names a different file, so
    // reloading the same one adds no repeat.
    if (recent->Eof() || !sameFile(recent->Fields("ProjectName")->Value().toString(), path)) {
      recent->AddNew();
      recent->Fields("ProjectName")->Value(com::Variant(path));
      recent->Update();
    }
    recent->Close();

    // Shared state changes only after the open and the check have succeeded; an earlier failure
    // leaves the previous project current.
    databases_.CurrentProjectDb = db;
    script_.remoteDb(db);
    databases_.CurrentProjectFolder = folder.string();
    databases_.CurrentProjectDbPath = path;
    documents_.defaultDataDir(path);
    window_.setCaption("Vorn Capture (" + path + ")");
  } catch (const std::exception& e) {
    ui::msgBox(std::string("Failure to load the project. The error was: ") + e.what(), ui::vbOKOnly);
  }
}

void ProjectLoader::RefreshRecentList() {
  auto& program = *databases_.ProgramDb;
  long newest = 0;
  {
    auto list = program.OpenRecordset("qryMostRecent", dao::dbOpenSnapshot);
    if (list->Eof()) return;
    newest = list->Fields("nbrsort")->Value().toLong();
  }
  auto clean = program.QueryDefs("qryMostRecentClean");
  // With 20 as the newest number, the clean query receives 16.
  clean->Parameters("oparm")->Value(com::Variant(newest - 4));
  clean->Execute();

  int count = window_.toolCount(kRecentBand);
  // Tools beyond the fixed ones are the Mnu entries of the last refresh, removed by name before
  // the list is read again and numbered from Mnu1.
  for (int i = 1; i <= count - kFixedRecentBandTools; ++i) window_.removeTool(kRecentBand, "Mnu" + std::to_string(i));
  int i = 0;
  for (auto list = program.OpenRecordset("qryMostRecent", dao::dbOpenSnapshot); !list->Eof(); list->MoveNext()) {
    ++i;
    window_.addTool(kRecentBand, {list->Fields("nbrsort")->Value().toLong(), "Mnu" + std::to_string(i),
                                  list->Fields("ProjectName")->Value().toString(), i == 1});
  }
}

void ProjectLoader::DeleteSavedExperiments(const std::string& project, const std::string& experiment) {
  // Opens its own connection through the path that LoadProject stored, so a project must have been
  // loaded.
  auto db = EnsureSecuredWorkspace(databases_).OpenDatabase(databases_.CurrentProjectDbPath);
  auto query = db->QueryDefs("qryDelSavedExperimentbyProject");
  query->Parameters("pparm")->Value(com::Variant(project));
  query->Parameters("eparm")->Value(com::Variant(experiment));
  query->Execute();
  db->Close();
}

}  // namespace vorncore
