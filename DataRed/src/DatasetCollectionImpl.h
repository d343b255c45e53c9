/*
 * Declares a COM collection that keeps its spectra in one child list: sorting reorders that list,
 * and the final release lets its members go.
 */
#pragma once
// The ordered spectra of one document.
#include "ChildCollection.h"
#include "SpectrelModule.h"

class TDatasetCollectionImpl
    : public com::Object<IDatasetCollectionImpl<TDatasetCollectionImpl>, com::SupportsErrorInfo<IDatasetCollection>>,
      public spectrel::OwnedObjectBase,
      public spectrel::ReportsAs<CLSID_DatasetCollection> {
 public:
  void FinalRelease() override;

  TARNEX_DECL_IDATASETCOLLECTION

 private:
  spectrel::ChildCollection<ISpectrumDataset> m_List;
};
