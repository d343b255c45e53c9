#pragma once
// EDocSerializer2: saves documents into a project database and loads them back; tells
// whether a project and experiment are stored and removes them.
#include <memory>
#include <string_view>

#include "DocumentLoader.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/Serdalon.h"

namespace serialize {

class DocSerializerObject
    : public com::Object<_EDocSerializer2Impl<DocSerializerObject>, com::SupportsErrorInfo<_EDocSerializer2>,
                         com::ConnectionPointContainer> {
 public:
  DocSerializerObject();
  TARNEX_DECL__EDOCSERIALIZER2

 private:
  com::ComPtr<IEDoc> load(Database* db, bool raw, LONG id, const VARIANT& spectrumId);

  // The latest load, whose kind and prepared queries LoadSpectrum goes on with.
  std::unique_ptr<DocumentLoader> loader_;
  com::ConnectionPoint* events_;
};

}  // namespace serialize
