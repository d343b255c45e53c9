#pragma once
// Runs `work` in a transaction of the database's workspace: committed when it returns, rolled
// back when it throws.
#include "dao/Database.h"

namespace vornscript {

template <class Work>
void inTransaction(dao::Database& db, Work work) {
  db.BeginTrans();
  try {
    work();
  } catch (...) {
    db.Rollback();
    throw;
  }
  db.CommitTrans();
}

}  // namespace vornscript
