#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "dao/Collection.h"
#include "dao/DatabaseHold.h"
#include "dao/Workspace.h"

namespace dao {

struct LockWait;

// The database engine: its workgroup file, its workspaces, compaction and repair.
// Programs use the one engine of the process; tests may make engines of their own.
class DBEngine {
 public:
  DBEngine();
  static DBEngine& instance();

  // The workgroup information file against which named workspaces log on.
  const std::string& SystemDB() const { return systemDB_; }
  void SystemDB(std::string_view path);

  // A workspace of an account of the workgroup file; a wrong name or password is refused.
  // The workspace is not added to Workspaces.
  std::shared_ptr<Workspace> CreateWorkspace(std::string_view name, std::string_view userName,
                                             std::string_view password);
  // Workspaces(0) is the default workspace.
  Collection<Workspace>& Workspaces() { return workspaces_; }
  std::shared_ptr<Workspace> Workspaces(long index) { return workspaces_.Item(index); }

  // Through the default workspace.
  std::shared_ptr<Database> OpenDatabase(std::string_view path, bool exclusive = false, bool readOnly = false,
                                         std::string_view connect = {});
  std::shared_ptr<Database> CreateDatabase(std::string_view path, std::string_view locale = dbLangGeneral,
                                           long options = 0);

  // Copies a database into a new file, leaving out free space and repairing damaged
  // indexes. Refused while the source is open by any connection in any process.
  void CompactDatabase(std::string_view source, std::string_view destination, std::string_view locale = {},
                       long options = 0);
  // Compacts the file that the caller holds; it stays held.
  void CompactDatabase(const DatabaseHold& source, std::string_view destination);
  // Repairs a database file in place where it can be repaired (damaged indexes are rebuilt).
  void RepairDatabase(std::string_view path);

  std::string Version() const { return "3.6"; }

  // dbLockRetry (default 20) and dbLockDelay (default 100 ms): a statement that finds the
  // file locked by another user retries for the product of the two, then fails with the
  // engine's locked error.
  void SetOption(long option, const com::Variant& value);

 private:
  std::string systemDB_;
  std::shared_ptr<LockWait> lockWait_;
  Collection<Workspace> workspaces_;
};

}  // namespace dao
