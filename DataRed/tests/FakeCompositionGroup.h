#pragma once
// A stand-in composition group for the tests of peaks and peak lists: it owns a restricted
// peak list and takes the peaks added to it as its children, as the real group does.
#include "PeakListImpl.h"
#include "SpectrelModule.h"

class FakeCompositionGroup : public com::Object<com::Dual<ICompositionGroup>>,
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
  void DetachPeak(IPeak* peak, ULONG childRefCount) override {
    spectrel::DetachChild(identity(), peak, childRefCount);
  }

  HRESULT get_Area(double* pVal) override {
    *pVal = area;
    return S_OK;
  }
  HRESULT get_Npts(LONG* pVal) override {
    *pVal = npts;
    return S_OK;
  }
  HRESULT get_Peaks(IPeakList** pVal) override { return m_Peaks->QueryInterface(IID_IPeakList, reinterpret_cast<void**>(pVal)); }

  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_ID(LONG) override { return E_NOTIMPL; }
  HRESULT put_Area(double) override { return E_NOTIMPL; }
  HRESULT get_BackgroundDataType(EnumDataTypes*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundDataType(EnumDataTypes) override { return E_NOTIMPL; }
  HRESULT get_BackgroundType(EnumBackgroundType*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundType(EnumBackgroundType) override { return E_NOTIMPL; }
  HRESULT get_BackgroundXValues(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundXValues(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_BackgroundYValues(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_BackgroundYValues(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Chisquare(double*) override { return E_NOTIMPL; }
  HRESULT put_Chisquare(double) override { return E_NOTIMPL; }
  HRESULT get_CompositeArray(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_CompositeArray(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_CompositeDataType(EnumDataTypes*) override { return E_NOTIMPL; }
  HRESULT put_CompositeDataType(EnumDataTypes) override { return E_NOTIMPL; }
  HRESULT get_HighBEIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_HighBEIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_LowBEIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LowBEIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_MidBEIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MidBEIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_MultFlag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_MultFlag(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_NumIterations(LONG*) override { return E_NOTIMPL; }
  HRESULT put_NumIterations(LONG) override { return E_NOTIMPL; }
  HRESULT get_Parent(ISpectrumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Properties(IPropertyList**) override { return E_NOTIMPL; }
  HRESULT ReadRS(IUnknown*, LONG*) override { return E_NOTIMPL; }
  HRESULT get_Tag(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Tag(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_WasFitted(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_WasFitted(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT WriteRS(IUnknown*, LONG*) override { return E_NOTIMPL; }
  HRESULT get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ObjectRef(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_ObjectRef(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_Maximum(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Maximum(LONG) override { return E_NOTIMPL; }
  HRESULT get_MaxOffset(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MaxOffset(LONG) override { return E_NOTIMPL; }
  HRESULT get_NumEndPtsAveraged(LONG*) override { return E_NOTIMPL; }
  HRESULT put_NumEndPtsAveraged(LONG) override { return E_NOTIMPL; }

  TPeakListImpl& list() { return *m_Peaks; }

  double area = 0.0;
  LONG npts = 0;
  double be = 0.0;
  double fwhm = 0.0;
  bool refuseNextPeak = false;

 private:
  com::ComPtr<TPeakListImpl> m_Peaks;
};
