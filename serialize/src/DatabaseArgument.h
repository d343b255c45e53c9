#pragma once
// The open database a client hands to a member, and work that either completes on it or
// leaves it as it was.
#include <memory>

#include "com/ComError.h"
#include "dao/Automation.h"

namespace serialize {

// The engine's database behind the automation value; a type mismatch for any other value.
inline std::shared_ptr<dao::Database> databaseOf(Database* db) {
  auto model = dao::databaseOf(db);
  if (!model) com::fail(DISP_E_TYPEMISMATCH);
  return model;
}

}  // namespace serialize
