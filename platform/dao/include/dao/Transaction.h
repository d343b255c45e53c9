#pragma once
// Runs `work` in one transaction of the database's workspace: committed when it returns, rolled
// back when it throws.
#include "dao/Database.h"

namespace dao {

template <class Work>
void inTransaction(Database& db, Work&& work) {
  db.BeginTrans();
  try {
    work();
    db.CommitTrans();
  } catch (...) {
    db.Rollback();
    throw;
  }
}

}  // namespace dao
