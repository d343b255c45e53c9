#pragma once
// Veltrane: the workspace "Priv" of the workgroup file "Veltrane.mdw", logged on with the
// installation's workgroup account.
#include <string>
#include <string_view>

#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/Serdalon.h"

namespace serialize {

class VeltraneObject : public com::Object<_VeltraneImpl<VeltraneObject>, com::SupportsErrorInfo<_Veltrane>> {
 public:
  TARNEX_DECL__VELTRANE
};

// The workgroup file two folders above a library: the folder that holds the library's folder.
// Empty for a bare file name.
std::string WorkgroupFileAbove(std::string_view library);

}  // namespace serialize
