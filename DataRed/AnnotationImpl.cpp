/*
 * Keeps the state of one annotation behind COM properties: position, text, font, look, a caller's
 * tag and a reference to a related object. Numeric setters assign their member directly, while
 * setters that build strings, copy variants or swap references run inside guarded, which passes
 * the annotation's interface and class IDs along for error reporting. Values are stored without
 * range checks, and setting one property leaves the others as they were.
 */
#include "AnnotationImpl.h"

#include "Accessors.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"

namespace {

// Nothing here refers to this object by name; constructing it during static initialisation is what
// registers the class.
spectrel::ClassRegistration<TAnnotationImpl> registration(CLSID_Annotation, spectrel::ClassKind::Owned);

}  // namespace

// The ID starts as the next annotation serial, but put_ID can replace it, so two annotations can
// share an ID once callers assign their own.
TAnnotationImpl::TAnnotationImpl() : m_ID(spectrel::nextSerial(spectrel::SerialKind::Annotation)) {}

template <class Body>
HRESULT TAnnotationImpl::guarded(Body&& body) {
  return spectrel::guarded(IID_IAnnotation, CLSID_Annotation, std::forward<Body>(body));
}

HRESULT TAnnotationImpl::get_BeCoord(double* pVal) { return spectrel::getValue(pVal, m_BeCoord, E_POINTER); }
HRESULT TAnnotationImpl::put_BeCoord(double newVal) {
  m_BeCoord = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_Caption(BSTR* pVal) { return spectrel::getText(pVal, m_Caption, E_POINTER); }
HRESULT TAnnotationImpl::put_Caption(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    // The new string is complete before it replaces the old one, so an exception while building it
    // leaves the caption unchanged.
    m_Caption = com::Bstr(com::view(newVal));
    return S_OK;
  });
}

HRESULT TAnnotationImpl::get_FontName(BSTR* pVal) { return spectrel::getText(pVal, m_FontName, E_POINTER); }
HRESULT TAnnotationImpl::put_FontName(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    m_FontName = com::Bstr(com::view(newVal));
    return S_OK;
  });
}

HRESULT TAnnotationImpl::get_FontSize(LONG* pVal) { return spectrel::getValue(pVal, m_FontSize, E_POINTER); }
HRESULT TAnnotationImpl::put_FontSize(LONG newVal) {
  m_FontSize = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_Name(BSTR* pVal) { return spectrel::getText(pVal, m_Name, E_POINTER); }
HRESULT TAnnotationImpl::put_Name(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    m_Name = com::Bstr(com::view(newVal));
    return S_OK;
  });
}

HRESULT TAnnotationImpl::get_Parent(IDispatch** pVal) {
  return guarded([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // An annotation without an owner is a valid state: the caller gets S_OK and a null pointer, so
    // success alone does not prove there is a parent.
    if (!m_Owner) return S_OK;
    return m_Owner->QueryInterface(pVal);
  });
}

HRESULT TAnnotationImpl::get_ParentObjectType(LONG* pVal) {
  return spectrel::getValue(pVal, m_ParentObjectType, E_POINTER);
}
HRESULT TAnnotationImpl::put_ParentObjectType(LONG newVal) {
  // Only the number changes; the owner that get_Parent answers with is not touched.
  m_ParentObjectType = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::ReadRS(IUnknown*, LONG*) { return E_NOTIMPL; }
HRESULT TAnnotationImpl::WriteRS(IUnknown*, LONG*) { return E_NOTIMPL; }

HRESULT TAnnotationImpl::get_Tag(VARIANT* pVal) {
  return guarded([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // VariantCopy first clears its destination, so an uninitialised variant from the caller must
    // be made empty beforehand. Whatever the variant held before is therefore not released here.
    VariantInit(pVal);
    return VariantCopy(pVal, &m_Tag);
  });
}
HRESULT TAnnotationImpl::put_Tag(VARIANT newVal) {
  return guarded([&] { return spectrel::putTag(m_Tag, newVal); });
}

HRESULT TAnnotationImpl::get_YCoord(LONG* pVal) { return spectrel::getValue(pVal, m_YCoord, E_POINTER); }
HRESULT TAnnotationImpl::put_YCoord(LONG newVal) {
  m_YCoord = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_ObjectRef(IDispatch** pVal) {
  return guarded([&] { return spectrel::handOutChild(pVal, m_ObjectRef, E_POINTER); });
}
HRESULT TAnnotationImpl::put_ObjectRef(IDispatch* newVal) {
  return guarded([&]() -> HRESULT {
    m_ObjectRef = newVal;
    return S_OK;
  });
}

HRESULT TAnnotationImpl::get_ID(LONG* pVal) { return spectrel::getValue(pVal, m_ID, E_POINTER); }
HRESULT TAnnotationImpl::put_ID(LONG newVal) {
  m_ID = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_Visible(VARIANT_BOOL* pVal) { return spectrel::getValue(pVal, m_Visible, E_POINTER); }
HRESULT TAnnotationImpl::put_Visible(VARIANT_BOOL newVal) {
  // Kept exactly as passed, not reduced to VARIANT_TRUE or VARIANT_FALSE.
  m_Visible = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_Angle(LONG* pVal) { return spectrel::getValue(pVal, m_Angle, E_POINTER); }
HRESULT TAnnotationImpl::put_Angle(LONG newVal) {
  m_Angle = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_Attribute(LONG* pVal) { return spectrel::getValue(pVal, m_Attribute, E_POINTER); }
HRESULT TAnnotationImpl::put_Attribute(LONG newVal) {
  m_Attribute = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_Color(LONG* pVal) { return spectrel::getValue(pVal, m_Color, E_POINTER); }
HRESULT TAnnotationImpl::put_Color(LONG newVal) {
  m_Color = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_Alignment(LONG* pVal) { return spectrel::getValue(pVal, m_Alignment, E_POINTER); }
HRESULT TAnnotationImpl::put_Alignment(LONG newVal) {
  m_Alignment = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_XOffset(double* pVal) { return spectrel::getValue(pVal, m_XOffset, E_POINTER); }
HRESULT TAnnotationImpl::put_XOffset(double newVal) {
  m_XOffset = newVal;
  return S_OK;
}

HRESULT TAnnotationImpl::get_YOffset(LONG* pVal) { return spectrel::getValue(pVal, m_YOffset, E_POINTER); }
HRESULT TAnnotationImpl::put_YOffset(LONG newVal) {
  m_YOffset = newVal;
  return S_OK;
}
