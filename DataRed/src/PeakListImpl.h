#pragma once
// An ordered list of peaks. A composition group's own list is restricted: the group becomes
// the parent of every peak added to it. A list a client creates only holds references.
#include "ChildCollection.h"
#include "SpectrelModule.h"

namespace spectrel {

// The composition group behind a restricted list: it takes each added peak as its child
// and gives each removed one back its independence (throwing SpectrelError on failure).
class PeakListParent {
 public:
  virtual void AcceptPeak(IPeak* peak, ULONG childRefCount) = 0;
  virtual void DetachPeak(IPeak* peak, ULONG childRefCount) = 0;

 protected:
  ~PeakListParent() = default;
};

}  // namespace spectrel

class TPeakListImpl : public com::Object<IPeakListImpl<TPeakListImpl>, com::SupportsErrorInfo<IPeakList>>,
                      public spectrel::OwnedObjectBase,
                      public spectrel::ReportsAs<CLSID_PeakList> {
 public:
  void FinalRelease() override;

  TARNEX_DECL_IPEAKLIST

  // Called by the owning group right after it created the list; the list stays restricted.
  void MakeRestricted(spectrel::PeakListParent* group);
  // Appends without any check and without touching the peak's parent.
  void AppendPeak(IPeak* peak);
  // Drops every entry of the peak without any check and without touching its parent.
  void RemovePeakEntry(IPeak* peak);

 private:
  // The first entry that matches; a failed question to a peak ends the walk with its failure.
  template <class Matches>
  com::ComPtr<IPeak> findFirst(Matches matches);

  spectrel::PeakListParent* m_Parent = nullptr;
  spectrel::ChildCollection<IPeak> m_Peaks;
};
