/*
 * Declares a COM object without data members of its own. Its property pairs and RestoreDefaults()
 * act on coefficients kept elsewhere, so creating or releasing an instance leaves the tuning as it
 * was.
 */
#pragma once
// The peak search's tuning coefficients, shared by every search in the process.
#include "com/Com.h"
#include "interfaces/Spectrel.h"

class TPeakSearchParamsImpl
    : public com::Object<com::Dual<IPeakSearchParams>, com::SupportsErrorInfo<IPeakSearchParams>> {
 public:
  HRESULT get_IncCoeff(double* pVal) override;
  HRESULT put_IncCoeff(double newVal) override;
  HRESULT get_EdgeCoeff(double* pVal) override;
  HRESULT put_EdgeCoeff(double newVal) override;
  HRESULT get_MultipletDeltaChCoeff(double* pVal) override;
  HRESULT put_MultipletDeltaChCoeff(double newVal) override;
  HRESULT get_SdCoeff(double* pVal) override;
  HRESULT put_SdCoeff(double newVal) override;
  HRESULT RestoreDefaults() override;
};
