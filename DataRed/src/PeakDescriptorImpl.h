#pragma once
// One peak found by the peak search, as a plain record that clients read and fill.
#include "spectrelcore/PeakSearch.h"
#include "SpectrelModule.h"

class TPeakDescriptorImpl
    : public com::Object<IPeakDescriptorImpl<TPeakDescriptorImpl>, com::SupportsErrorInfo<IPeakDescriptor>>,
      public spectrel::ReportsAs<CLSID_PeakDescriptor> {
 public:
  TARNEX_DECL_IPEAKDESCRIPTOR

  const TPeakSearch::PeakDescriptor& Record() const { return m_Record; }
  void SetRecord(const TPeakSearch::PeakDescriptor& record) { m_Record = record; }

 private:
  TPeakSearch::PeakDescriptor m_Record;
};
