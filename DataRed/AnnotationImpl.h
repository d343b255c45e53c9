/*
 * Declares the COM object for one annotation: plain property storage with a default for each
 * value, combined with the owner link it gets from OwnedObjectBase. Properties read and write the
 * private members, and the owner is reached through get_Parent, which has no matching setter
 * because ownership is not a property callers assign.
 */
#pragma once
// A text label placed on a spectrum plot, owned by the dataset, peak or document that holds it.
#include "OwnedObject.h"
#include "interfaces/Spectrel.h"

class TAnnotationImpl : public com::Object<com::Dual<IAnnotation>, com::SupportsErrorInfo<IAnnotation>>,
                        public spectrel::OwnedObjectBase {
 public:
  TAnnotationImpl();

  HRESULT get_BeCoord(double* pVal) override;
  HRESULT put_BeCoord(double newVal) override;
  HRESULT get_Caption(BSTR* pVal) override;
  HRESULT put_Caption(BSTR newVal) override;
  HRESULT get_FontName(BSTR* pVal) override;
  HRESULT put_FontName(BSTR newVal) override;
  HRESULT get_FontSize(LONG* pVal) override;
  HRESULT put_FontSize(LONG newVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_Parent(IDispatch** pVal) override;
  HRESULT get_ParentObjectType(LONG* pVal) override;
  HRESULT put_ParentObjectType(LONG newVal) override;
  HRESULT ReadRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_Tag(VARIANT* pVal) override;
  HRESULT put_Tag(VARIANT newVal) override;
  HRESULT WriteRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_YCoord(LONG* pVal) override;
  HRESULT put_YCoord(LONG newVal) override;
  HRESULT get_ObjectRef(IDispatch** pVal) override;
  HRESULT put_ObjectRef(IDispatch* newVal) override;
  HRESULT get_ID(LONG* pVal) override;
  HRESULT put_ID(LONG newVal) override;
  HRESULT get_Visible(VARIANT_BOOL* pVal) override;
  HRESULT put_Visible(VARIANT_BOOL newVal) override;
  HRESULT get_Angle(LONG* pVal) override;
  HRESULT put_Angle(LONG newVal) override;
  HRESULT get_Attribute(LONG* pVal) override;
  HRESULT put_Attribute(LONG newVal) override;
  HRESULT get_Color(LONG* pVal) override;
  HRESULT put_Color(LONG newVal) override;
  HRESULT get_Alignment(LONG* pVal) override;
  HRESULT put_Alignment(LONG newVal) override;
  HRESULT get_XOffset(double* pVal) override;
  HRESULT put_XOffset(double newVal) override;
  HRESULT get_YOffset(LONG* pVal) override;
  HRESULT put_YOffset(LONG newVal) override;

 private:
  // Defined in the .cpp file, so it can only be instantiated there.
  template <class Body>
  HRESULT guarded(Body&& body);

  // Has no default here; the constructor must set it, or get_ID would read an indeterminate value.
  LONG m_ID;
  // The horizontal position is fractional while m_YCoord is a whole number; m_XOffset and
  // m_YOffset are split the same way.
  double m_BeCoord = 0;
  com::Bstr m_Caption{""};
  com::Bstr m_FontName{""};
  com::Bstr m_Name{""};
  // Independent of the actual owner, so it stays 0 until a caller sets it.
  LONG m_ParentObjectType = 0;
  com::Variant m_Tag;
  LONG m_YCoord = 0;
  LONG m_FontSize = 10;
  // New annotations start out visible; VARIANT_TRUE is -1, not 1.
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  LONG m_Angle = 0;
  LONG m_Attribute = 0;
  LONG m_Color = 0;
  LONG m_Alignment = 0;
  double m_XOffset = 0;
  LONG m_YOffset = 0;
  // A counted reference, which can keep the other object alive as long as this annotation holds
  // it.
  com::ComPtr<IDispatch> m_ObjectRef;
};
