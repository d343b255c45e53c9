/*
 * Opens and creates databases for one session and passes its transactions on. Each file gets a
 * DatabaseCore, which joins the shared WorkspaceCore before a Database is built around it and
 * handed out. The workspace itself remembers its Databases only by weak pointers, so listing them
 * does not keep them alive.
 */
#include "dao/Workspace.h"

#include <filesystem>

#include "DatabaseCore.h"
#include "WorkspaceCore.h"
#include "dao/ForeignDatabase.h"
#include "fs/FindCaseInsensitive.h"

namespace dao {

// A default lock wait stands in when the caller gives none, so the cores are not handed a null
// one.
Workspace::Workspace(std::string name, std::string userName, std::shared_ptr<const LockWait> lockWait)
    : name_(std::move(name)),
      userName_(std::move(userName)),
      core_(std::make_shared<WorkspaceCore>()),
      lockWait_(lockWait ? std::move(lockWait) : std::make_shared<const LockWait>()) {}

Workspace::~Workspace() = default;

namespace {

// The file system would take the name only up to a zero character.
void refuseZeroCharacter(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) throwJetError(jetBadPath, {path});
}

}  // namespace

std::shared_ptr<Database> Workspace::OpenDatabase(std::string_view path, bool exclusive, bool readOnly,
                                                  std::string_view) {
  refuseZeroCharacter(path);
  std::string given(path);
  std::filesystem::path onDisk = fs::findCaseInsensitive(given);
  // Comes before the core is made: if it throws, nothing has joined the workspace.
  handleForeignDatabase(onDisk.string());
  auto core = std::make_shared<DatabaseCore>(given, onDisk.string(), DatabaseCore::Open::Existing, exclusive, readOnly,
                                             lockWait_);
  // Within an open transaction, joining begins on the new core too. If that throws, no Database is
  // recorded or returned.
  core_->join(core);
  auto db = std::make_shared<Database>(core, core_);
  databases_.push_back(db);
  return db;
}

std::shared_ptr<Database> Workspace::CreateDatabase(std::string_view path, std::string_view, long) {
  refuseZeroCharacter(path);
  std::string given(path);
  if (std::filesystem::exists(given)) throwJetError(jetDatabaseExists);
  auto core = std::make_shared<DatabaseCore>(given, given, DatabaseCore::Open::Create, false, false, lockWait_);
  core_->join(core);
  auto db = std::make_shared<Database>(core, core_);
  databases_.push_back(db);
  return db;
}

Collection<Database> Workspace::Databases() {
  Collection<Database> out;
  std::vector<std::weak_ptr<Database>> kept;
  for (const auto& weak : databases_) {
    auto db = weak.lock();
    if (!db) continue;
    try {
      // The answer is not used; the call is a probe, because a closed Database throws from it.
      db->Updatable();
    } catch (const std::exception&) {
      continue;  // closed
    }
    kept.push_back(db);
    out.add(std::move(db));
  }
  // Listing also tidies up: expired and closed entries are gone from here on.
  databases_ = std::move(kept);
  return out;
}

void Workspace::BeginTrans() { core_->begin(); }
void Workspace::CommitTrans(long) { core_->commit(); }
void Workspace::Rollback() { core_->rollback(); }

void Workspace::Close() {
  core_->closeAll();
  databases_.clear();
}

}  // namespace dao
