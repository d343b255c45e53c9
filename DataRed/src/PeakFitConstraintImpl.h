#pragma once
// A tie on one parameter of a peak for the next fit: held fixed, or following a
// parameter of a master peak by a difference or a ratio.
#include <memory>

#include "SpectrelModule.h"

class TPeakFitConstraintImpl
    : public com::Object<IPeakFitConstraintImpl<TPeakFitConstraintImpl>, com::SupportsErrorInfo<IPeakFitConstraint>>,
      public spectrel::OwnedObjectBase,
      public spectrel::ReportsAs<CLSID_PeakFitConstraint> {
 public:
  TPeakFitConstraintImpl();
  void FinalRelease() override;

  TARNEX_DECL_IPEAKFITCONSTRAINT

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
