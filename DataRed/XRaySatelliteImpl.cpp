/*
 * Serves one stored satellite through COM getters: Create wraps a copy of it in a new object, and
 * each getter turns a null output pointer into E_POINTER before writing anything.
 */
#include "XRaySatelliteImpl.h"

#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TXRaySatelliteImpl> registration(CLSID_XRaySatellite, spectrel::ClassKind::Plain);

template <class Body>
HRESULT guardedSatellite(Body&& body) {
  return spectrel::guarded(IID_IXraySatellite, CLSID_XRaySatellite, std::forward<Body>(body));
}

}  // namespace

com::ComPtr<IXraySatellite> TXRaySatelliteImpl::Create(const spectrel::TSatellite& satellite) {
  return com::make<TXRaySatelliteImpl>(satellite);
}

HRESULT TXRaySatelliteImpl::get_Name(BSTR* pVal) {
  return guardedSatellite([&]() -> HRESULT {
    // Detach gives the new string to the caller, who must free it.
    if (!pVal) return E_POINTER;
    *pVal = com::Bstr(m_Satellite.Name).Detach();
    return S_OK;
  });
}

HRESULT TXRaySatelliteImpl::get_Separation(double* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_Satellite.Separation;
  return S_OK;
}

HRESULT TXRaySatelliteImpl::get_IntensityPct(double* pVal) {
  // Intensity is scaled from a fraction, so 0.05 reads as 5.
  if (!pVal) return E_POINTER;
  *pVal = m_Satellite.Intensity * 100.0;
  return S_OK;
}
