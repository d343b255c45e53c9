#pragma once
// A text label placed on a spectrum plot, owned by the dataset, peak or document that holds it.
#include "SpectrelModule.h"

class TAnnotationImpl : public com::Object<IAnnotationImpl<TAnnotationImpl>, com::SupportsErrorInfo<IAnnotation>>,
                        public spectrel::OwnedObjectBase,
                        public spectrel::ReportsAs<CLSID_Annotation> {
 public:
  TAnnotationImpl();

  TARNEX_DECL_IANNOTATION

 private:
  LONG m_ID;
  double m_BeCoord = 0;
  com::Bstr m_Caption{""};
  com::Bstr m_FontName{""};
  com::Bstr m_Name{""};
  LONG m_ParentObjectType = 0;
  com::Variant m_Tag;
  LONG m_YCoord = 0;
  LONG m_FontSize = 10;
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  LONG m_Angle = 0;
  LONG m_Attribute = 0;
  LONG m_Color = 0;
  LONG m_Alignment = 0;
  double m_XOffset = 0;
  LONG m_YOffset = 0;
  com::ComPtr<IDispatch> m_ObjectRef;
};
