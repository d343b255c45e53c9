#pragma once
// A stand-in composition group for the tests of peaks and peak lists: it owns a restricted
// peak list and takes the peaks added to it as its children, as the real group does.
#include "ForeignObjects.h"
#include "PeakListImpl.h"
#include "SpectrelModule.h"

class FakeCompositionGroup : public CompositionGroupStub,
                             public spectrel::OwnedObjectBase,
                             public spectrel::PeakListParent {
 public:
  HRESULT FinalConstruct() override {
    m_Peaks = spectrel::createOwnedChild<TPeakListImpl>(identity(), refCount());
    m_Peaks->MakeRestricted(this);
    return S_OK;
  }
  void FinalRelease() override { spectrel::releaseOwnedChild(m_Peaks); }

  void AcceptPeak(IPeak* peak, ULONG childRefCount) override {
    if (refuseNextPeak) throw SpectrelError("refused");
    peak->get_Be(&be);
    peak->get_Fwhm(&fwhm);
    spectrel::AcceptChild(identity(), peak, childRefCount);
  }
  void DetachPeak(IPeak* peak, ULONG childRefCount) override { spectrel::DetachChild(identity(), peak, childRefCount); }

  HRESULT get_Area(double* pVal) override {
    *pVal = area;
    return S_OK;
  }
  HRESULT get_Npts(LONG* pVal) override {
    *pVal = npts;
    return S_OK;
  }
  HRESULT get_Peaks(IPeakList** pVal) override {
    return m_Peaks->QueryInterface(IID_IPeakList, reinterpret_cast<void**>(pVal));
  }

  TPeakListImpl& list() { return *m_Peaks; }

  double area = 0.0;
  LONG npts = 0;
  double be = 0.0;
  double fwhm = 0.0;
  bool refuseNextPeak = false;

 private:
  com::ComPtr<TPeakListImpl> m_Peaks;
};
