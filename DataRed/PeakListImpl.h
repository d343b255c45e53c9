#pragma once
// An ordered list of peaks. A composition group's own list is restricted: the group becomes
// the parent of every peak added to it. A list a client creates only holds references.
#include "ChildCollection.h"
#include "interfaces/Spectrel.h"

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

class TPeakListImpl : public com::Object<com::Dual<IPeakList>, com::SupportsErrorInfo<IPeakList>>,
                      public spectrel::OwnedObjectBase {
 public:
  void FinalRelease() override;

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(LONG Index, IPeak** pVal) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_ItemByID(LONG ID, IPeak** pVal) override;
  HRESULT get_IsRestricted(VARIANT_BOOL* pVal) override;
  HRESULT get_Named(BSTR DisplayName, IPeak** pVal) override;
  HRESULT get_ChemID(BSTR DisplayName, IPeak** pVal) override;
  HRESULT get_SSRowID(LONG SSRow, LONG SSID, IPeak** pVal) override;
  HRESULT Add(IPeak* Peak) override;
  HRESULT Remove(IPeak* Peak) override;
  HRESULT SortByName() override;
  HRESULT SortByChemID() override;
  HRESULT SortBySS() override;
  HRESULT SortByBe() override;

  // Called by the owning group right after it created the list; the list stays restricted.
  void MakeRestricted(spectrel::PeakListParent* group);
  // Appends without any check and without touching the peak's parent.
  void AppendPeak(IPeak* peak);
  // Drops every entry of the peak without any check and without touching its parent.
  void RemovePeakEntry(IPeak* peak);

 private:
  // The first entry that matches, handed out; a failed question to a peak ends the walk.
  template <class Matches>
  HRESULT findFirst(IPeak** pVal, Matches matches);

  spectrel::PeakListParent* m_Parent = nullptr;
  spectrel::ChildCollection<IPeak> m_Peaks;
};
