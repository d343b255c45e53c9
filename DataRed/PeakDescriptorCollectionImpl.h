#pragma once
// Peak descriptors in insertion order; one descriptor may appear more than once.
#include <vector>

#include "PeakSearch.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"

class TPeakDescriptorCollectionImpl
    : public com::Object<com::Dual<IPeakDescriptorCollection>, com::SupportsErrorInfo<IPeakDescriptorCollection>> {
 public:
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(VARIANT Index, IPeakDescriptor** pItem) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT Add(IPeakDescriptor* Value) override;
  HRESULT Remove(IPeakDescriptor* Value) override;

  // Appends one new descriptor per search result, in order; on failure none is kept.
  HRESULT AddSearchResults(const std::vector<TPeakSearch::PeakDescriptor>& results);

 private:
  std::vector<com::ComPtr<IPeakDescriptor>> m_Descriptors;
};
