/*
 * Gives COM clients access to the peak search's tuning coefficients. The object holds no values
 * itself: each accessor goes straight to the structure returned by PeakSearchCoeffs(), so two
 * instances read and write the same numbers, and a change made through one shows up in the other.
 * Values travel as double on the interface and are kept as float.
 */
#include "PeakSearchParamsImpl.h"

#include "PeakSearch.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TPeakSearchParamsImpl> registration(CLSID_PeakSearchParams, spectrel::ClassKind::Plain);

HRESULT getCoefficient(double* pVal, float coefficient) {
  if (!pVal) return E_POINTER;
  *pVal = coefficient;
  return S_OK;
}

// The narrowing to float means that a client can read back a slightly different number: 0.1 comes
// back as about 0.1000000015.
HRESULT putCoefficient(float& coefficient, double value) {
  coefficient = static_cast<float>(value);
  return S_OK;
}

}  // namespace

HRESULT TPeakSearchParamsImpl::get_IncCoeff(double* pVal) { return getCoefficient(pVal, PeakSearchCoeffs().IncCoeff); }
HRESULT TPeakSearchParamsImpl::put_IncCoeff(double newVal) { return putCoefficient(PeakSearchCoeffs().IncCoeff, newVal); }
HRESULT TPeakSearchParamsImpl::get_EdgeCoeff(double* pVal) { return getCoefficient(pVal, PeakSearchCoeffs().EdgeCoeff); }

HRESULT TPeakSearchParamsImpl::put_EdgeCoeff(double newVal) {
  return putCoefficient(PeakSearchCoeffs().EdgeCoeff, newVal);
}

HRESULT TPeakSearchParamsImpl::get_MultipletDeltaChCoeff(double* pVal) {
  return getCoefficient(pVal, PeakSearchCoeffs().MultipletDeltaChCoeff);
}

HRESULT TPeakSearchParamsImpl::put_MultipletDeltaChCoeff(double newVal) {
  return putCoefficient(PeakSearchCoeffs().MultipletDeltaChCoeff, newVal);
}

HRESULT TPeakSearchParamsImpl::get_SdCoeff(double* pVal) { return getCoefficient(pVal, PeakSearchCoeffs().SdCoeff); }
HRESULT TPeakSearchParamsImpl::put_SdCoeff(double newVal) { return putCoefficient(PeakSearchCoeffs().SdCoeff, newVal); }

HRESULT TPeakSearchParamsImpl::RestoreDefaults() {
  RestorePeakSearchDefaults();
  return S_OK;
}
