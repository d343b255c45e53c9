#pragma once
#include <exception>
#include <memory>
#include <vector>

#include "DatabaseCore.h"

namespace dao {

// The databases a workspace opened and the transaction that spans them: BeginTrans
// begins on each, CommitTrans and Rollback end it on each, and a database opened
// during the transaction joins it. Databases closed meanwhile stay open until it ends.
class WorkspaceCore {
 public:
  void join(const std::shared_ptr<DatabaseCore>& core);
  void begin();
  void commit();
  void rollback();
  // Closes a database now, or when the transaction ends if one is open.
  void close(const std::shared_ptr<DatabaseCore>& core);
  void closeAll();

 private:
  std::vector<std::shared_ptr<DatabaseCore>> live();
  // Rolls each one back; the first failure, if any.
  static std::exception_ptr rollbackEach(const std::vector<std::shared_ptr<DatabaseCore>>& cores);
  void ended();

  std::vector<std::weak_ptr<DatabaseCore>> databases_;
  std::vector<std::shared_ptr<DatabaseCore>> held_;
  std::vector<std::shared_ptr<DatabaseCore>> closing_;
  int depth_ = 0;
};

}  // namespace dao
