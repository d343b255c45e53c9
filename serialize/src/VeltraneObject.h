#pragma once
// Veltrane: the workspace "Priv" of the installation's workgroup file, logged on with the
// installation's workgroup account.
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/Serdalon.h"

namespace serialize {

class VeltraneObject : public com::Object<_VeltraneImpl<VeltraneObject>, com::SupportsErrorInfo<_Veltrane>> {
 public:
  TARNEX_DECL__VELTRANE
};

}  // namespace serialize
