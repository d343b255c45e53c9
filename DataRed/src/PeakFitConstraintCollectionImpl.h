#pragma once
// The constraints of one peak, in the order they were added; the peak owns each member.
#include "ChildCollection.h"
#include "SpectrelModule.h"

class TPeakFitConstraintCollectionImpl
    : public com::Object<IPeakFitConstraintCollectionImpl<TPeakFitConstraintCollectionImpl>,
                         com::SupportsErrorInfo<IPeakFitConstraintCollection>>,
      public spectrel::OwnedObjectBase,
      public spectrel::ReportsAs<CLSID_PeakFitConstraintCollection> {
 public:
  void FinalRelease() override;

  TARNEX_DECL_IPEAKFITCONSTRAINTCOLLECTION

 private:
  spectrel::ChildCollection<IPeakFitConstraint> m_Constraints;
};
