#pragma once
// The annotations of one dataset, peak or document.
#include "ChildCollection.h"
#include "SpectrelModule.h"

class TAnnotationCollectionImpl : public com::Object<IAnnotationCollectionImpl<TAnnotationCollectionImpl>,
                                                     com::SupportsErrorInfo<IAnnotationCollection>>,
                                  public spectrel::OwnedObjectBase,
                                  public spectrel::ReportsAs<CLSID_AnnotationCollection> {
 public:
  void FinalRelease() override;

  TARNEX_DECL_IANNOTATIONCOLLECTION

 private:
  // How the refusals name the owner: "spectrum dataset", "peak" or "IEDoc"; null for any other owner.
  const char* ownerKind() const;

  spectrel::ChildCollection<IAnnotation> m_List;
};
