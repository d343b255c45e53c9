/*
 * Wraps one satellite in a COM object whose getters read the stored copy; the intensity is scaled
 * by 100, so a stored 0.08 is answered as 8.
 */
#include "XRaySatelliteImpl.h"

namespace {

spectrel::ClassRegistration<TXRaySatelliteImpl> registration(CLSID_XRaySatellite, spectrel::ClassKind::Plain);

}  // namespace

com::ComPtr<IXraySatellite> TXRaySatelliteImpl::Create(const spectrel::TSatellite& satellite) {
  return com::make<TXRaySatelliteImpl>(satellite);
}

com::Bstr TXRaySatelliteImpl::name() { return m_Satellite.Name; }
double TXRaySatelliteImpl::separation() { return m_Satellite.Separation; }
double TXRaySatelliteImpl::intensityPct() { return m_Satellite.Intensity * 100.0; }
