#pragma once
// The annotations of one dataset, peak or document.
#include "ChildCollection.h"
#include "interfaces/Spectrel.h"

class TAnnotationCollectionImpl
    : public com::Object<com::Dual<IAnnotationCollection>, com::SupportsErrorInfo<IAnnotationCollection>>,
      public spectrel::OwnedObjectBase {
 public:
  void FinalRelease() override;

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(VARIANT Index, IAnnotation** pItem) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT Add(IAnnotation* Value) override;
  HRESULT Remove(IAnnotation* Value) override;

 private:
  // How the refusals name the owner: "spectrum dataset", "peak" or "IEDoc"; null for any other owner.
  const char* ownerKind() const;

  spectrel::ChildCollection<IAnnotation> m_List;
};
