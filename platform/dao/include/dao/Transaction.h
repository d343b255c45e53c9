#pragma once
// Runs `work` in one transaction of the database's workspace: committed when it returns, rolled
// back when it throws. The caller gets the failure's own error: a commit that fails has undone
// the transaction itself, and a rollback that fails after the work did (the engine may have
// undone it already, as on a full disk) does not hide the work's error.
#include "dao/Database.h"

namespace dao {

template <class Work>
void inTransaction(Database& db, Work&& work) {
  db.BeginTrans();
  try {
    work();
  } catch (...) {
    try {
      db.Rollback();
    } catch (...) {}
    throw;
  }
  db.CommitTrans();
}

}  // namespace dao
