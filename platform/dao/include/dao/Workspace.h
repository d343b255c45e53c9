#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dao/Collection.h"
#include "dao/Constants.h"
#include "dao/Database.h"

namespace dao {

class WorkspaceCore;
struct LockWait;

// A session of one workgroup account. Its transaction spans every database it opened:
// a rollback leaves all of them as they were at BeginTrans.
class Workspace {
 public:
  // `lockWait`: the engine's lock settings; the defaults when none is given.
  Workspace(std::string name, std::string userName, std::shared_ptr<const LockWait> lockWait = nullptr);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& UserName() const { return userName_; }

  // Opens a database file shared (or exclusively), read and write (or read-only).
  std::shared_ptr<Database> OpenDatabase(std::string_view path, bool exclusive = false, bool readOnly = false,
                                         std::string_view connect = {});
  // Creates a new, empty database file; an existing file is refused.
  std::shared_ptr<Database> CreateDatabase(std::string_view path, std::string_view locale = dbLangGeneral,
                                           long options = 0);
  // The databases of this workspace that are open now.
  Collection<Database> Databases();

  void BeginTrans();
  void CommitTrans(long options = 0);
  void Rollback();
  void Close();

 private:
  std::string name_;
  std::string userName_;
  std::shared_ptr<WorkspaceCore> core_;
  std::shared_ptr<const LockWait> lockWait_;
  std::vector<std::weak_ptr<Database>> databases_;
};

}  // namespace dao
