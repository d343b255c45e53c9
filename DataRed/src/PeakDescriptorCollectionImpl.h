#pragma once
// Peak descriptors in insertion order; one descriptor may appear more than once.
#include <vector>

#include "spectrelcore/PeakSearch.h"
#include "SpectrelModule.h"

class TPeakDescriptorCollectionImpl : public com::Object<IPeakDescriptorCollectionImpl<TPeakDescriptorCollectionImpl>,
                                                         com::SupportsErrorInfo<IPeakDescriptorCollection>>,
                                      public spectrel::ReportsAs<CLSID_PeakDescriptorCollection> {
 public:
  TARNEX_DECL_IPEAKDESCRIPTORCOLLECTION

  // Appends one new descriptor per search result, in order; on failure none is kept.
  HRESULT AddSearchResults(const std::vector<TPeakSearch::PeakDescriptor>& results);

 private:
  std::vector<com::ComPtr<IPeakDescriptor>> m_Descriptors;
};
