#pragma once
// A plain ordered list of datasets, made for a reload whose caller handed none.
#include <vector>

#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class DatasetListObject
    : public com::Object<_DatasetListImpl<DatasetListObject>, com::SupportsErrorInfo<_DatasetList>> {
 public:
  TARNEX_DECL__DATASETLIST

 private:
  std::size_t position(const VARIANT& index) const;
  std::vector<com::Variant> items_;
};

}  // namespace viewer
