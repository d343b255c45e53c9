#pragma once
// A tie on one parameter of a peak for the next fit: held fixed, or following a
// parameter of a master peak by a difference or a ratio.
#include <memory>

#include "OwnedObject.h"
#include "interfaces/Spectrel.h"

class TPeakFitConstraintImpl
    : public com::Object<com::Dual<IPeakFitConstraint>, com::SupportsErrorInfo<IPeakFitConstraint>>,
      public spectrel::OwnedObjectBase {
 public:
  TPeakFitConstraintImpl();
  void FinalRelease() override;

  HRESULT get_ConstValue(double* pVal) override;
  HRESULT put_ConstValue(double newVal) override;
  HRESULT get_ID(LONG* pVal) override;
  HRESULT put_ID(LONG newVal) override;
  HRESULT get_IsFixed(VARIANT_BOOL* pVal) override;
  HRESULT put_IsFixed(VARIANT_BOOL newVal) override;
  HRESULT get_MasterPeak(IPeak** pVal) override;
  HRESULT put_MasterPeak(IPeak* newVal) override;
  HRESULT get_MasterPeakParam(EnumPkParamTypes* pVal) override;
  HRESULT put_MasterPeakParam(EnumPkParamTypes newVal) override;
  HRESULT get_Parent(IPeak** pVal) override;
  HRESULT get_PkParam(EnumPkParamTypes* pVal) override;
  HRESULT put_PkParam(EnumPkParamTypes newVal) override;
  HRESULT ReadRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_RelationType(EnumPkConstraintTypes* pVal) override;
  HRESULT put_RelationType(EnumPkConstraintTypes newVal) override;
  HRESULT get_Tag(VARIANT* pVal) override;
  HRESULT put_Tag(VARIANT newVal) override;
  HRESULT WriteRS(IUnknown* Value, LONG* RecID) override;

 private:
  com::Variant m_Tag;
  double m_ConstValue = 0.0;
  LONG m_ID;
  bool m_IsFixed = false;
  // Not counted, so the master's group and dataset are not kept alive; empty once the master is gone.
  std::weak_ptr<IPeak* const> m_MasterPeak;
  EnumPkParamTypes m_MasterPeakParam = PkHt;
  EnumPkParamTypes m_PkParam = PkHt;
  EnumPkConstraintTypes m_RelationType = PkPrmDifference;
};
