#pragma once
#include "Wrap.h"
#include "dao/DBEngine.h"
#include "interfaces/DAO.h"

namespace daoauto {

// A session of a workgroup account.
class WorkspaceObject : public Wraps<WorkspaceObject, WorkspaceImpl, ::Workspace, dao::Workspace> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_WORKSPACE
};

// The process's database engine, created by ProgID.
class EngineObject : public com::Object<_DBEngineImpl<EngineObject>, com::SupportsErrorInfo<_DBEngine>> {
 public:
  TARNEX_DECL__DBENGINE

 private:
  dao::DBEngine& engine_ = dao::DBEngine::instance();
};

}  // namespace daoauto
