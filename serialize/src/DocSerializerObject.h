#pragma once
// EDocSerializer2: saves documents into a project database and loads them back; tells
// whether a project and experiment are stored and removes them.
#include <memory>
#include <set>
#include <string>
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
  class UpdateRelay;

  com::ComPtr<IEDoc> load(Database* db, bool raw, LONG id, const VARIANT& spectrumId);
  // A document without a parent is not saved: the database is indexed (which may ask the
  // host to upgrade it) and, unless the host aborted, the user is told.
  void refuseWithoutParent(Database* db);

  // The latest load, whose kind and prepared queries LoadSpectrum goes on with.
  std::unique_ptr<DocumentLoader> loader_;
  com::ConnectionPoint* events_;
  com::ComPtr<_MdbIndex> m_mdbIndex;
  bool m_abort = false;
  // The files this serializer has brought up to date for an import.
  std::set<std::string> importTargetsUpdated_;
};

}  // namespace serialize
