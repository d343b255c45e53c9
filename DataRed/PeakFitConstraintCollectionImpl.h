#pragma once
// The constraints of one peak, in the order they were added; the peak owns each member.
#include "ChildCollection.h"
#include "interfaces/Spectrel.h"

class TPeakFitConstraintCollectionImpl
    : public com::Object<com::Dual<IPeakFitConstraintCollection>, com::SupportsErrorInfo<IPeakFitConstraintCollection>>,
      public spectrel::OwnedObjectBase {
 public:
  void FinalRelease() override;

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(VARIANT Index, IPeakFitConstraint** pVal) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_ItemByID(LONG ID, IPeakFitConstraint** pVal) override;
  HRESULT Add(IPeakFitConstraint* Value) override;
  HRESULT Remove(IPeakFitConstraint* Value) override;

 private:
  spectrel::ChildCollection<IPeakFitConstraint> m_Constraints;
};
