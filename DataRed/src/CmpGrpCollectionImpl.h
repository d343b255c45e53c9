#pragma once
// The composition groups of one spectrum dataset.
#include "ChildCollection.h"
#include "SpectrelModule.h"

class TSpectrumDatasetImpl;

namespace spectrel {

// A composition group of this library: bound to the counts of the dataset whose collection
// has just accepted it. Throws SpectrelArgumentError when its interval lies outside the counts.
class DatasetBoundGroup {
 public:
  virtual void SetInterval(const TSpectrumDatasetImpl& dataset) = 0;

 protected:
  ~DatasetBoundGroup() = default;
};

}  // namespace spectrel

class TCompositionGroupCollectionImpl
    : public com::Object<ICompositionGroupCollectionImpl<TCompositionGroupCollectionImpl>,
                         com::SupportsErrorInfo<ICompositionGroupCollection>>,
      public spectrel::OwnedObjectBase,
      public spectrel::ReportsAs<CLSID_CompositionGroupCollection> {
 public:
  void FinalRelease() override;

  TARNEX_DECL_ICOMPOSITIONGROUPCOLLECTION

  // Appends a group whose owner the caller sets itself.
  HRESULT AddGroup(ICompositionGroup* group);
  // Takes a group out, handing its references back from its owner to itself first.
  HRESULT RemoveGroup(ICompositionGroup* group);

 private:
  spectrel::ChildCollection<ICompositionGroup> m_List;
};
