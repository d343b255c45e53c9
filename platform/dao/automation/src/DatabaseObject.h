#pragma once
#include "Wrap.h"
#include "dao/Database.h"
#include "interfaces/DAO.h"

namespace daoauto {

// An open database. Its default member is TableDefs(Index).
class DatabaseObject : public Wraps<DatabaseObject, DatabaseImpl, ::Database, dao::Database> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_DATABASE
};

}  // namespace daoauto
