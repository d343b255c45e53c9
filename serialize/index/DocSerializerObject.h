#pragma once
// EDocSerializer2: saves documents into a project database and loads them back; tells
// whether a project and experiment are stored and removes them.
#include <string_view>

#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/Serdalon.h"

namespace serialize {

class DocSerializerObject
    : public com::Object<_EDocSerializer2Impl<DocSerializerObject>, com::SupportsErrorInfo<_EDocSerializer2>> {
 public:
  TARNEX_DECL__EDOCSERIALIZER2
};

}  // namespace serialize
