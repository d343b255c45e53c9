/*
 * Declares the COM collection whose entries can be fetched by position or name, enumerated, added,
 * removed and sorted.
 */
#pragma once
// The ordered spectra of one document.
#include "ChildCollection.h"
#include "interfaces/Spectrel.h"

class TDatasetCollectionImpl
    : public com::Object<com::Dual<IDatasetCollection>, com::SupportsErrorInfo<IDatasetCollection>>,
      public spectrel::OwnedObjectBase {
 public:
  void FinalRelease() override;

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(VARIANT Index, ISpectrumDataset** pItem) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT Add(ISpectrumDataset* Value) override;
  HRESULT Remove(ISpectrumDataset* Value) override;
  HRESULT Sort() override;

 private:
  // Sort rearranges this list itself, so the new order lasts; FinalRelease empties it.
  spectrel::ChildCollection<ISpectrumDataset> m_List;
};
