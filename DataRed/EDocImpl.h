/*
 * Declares the document class, which stores its scalar properties directly and keeps each of its
 * three collections in a child object. Children are built in FinalConstruct and dropped in
 * FinalRelease, so they are available between those two calls.
 */
#pragma once
// The document: the spectra of one unit of work with its properties and annotations.
#include "OwnedObject.h"
#include "interfaces/Spectrel.h"

// Forward declarations are enough for the smart pointers below, as long as the constructor and
// destructor are defined where these types are complete.
class TDatasetCollectionImpl;
class TPropertyListImpl;
class TAnnotationCollectionImpl;

class TEDocImpl : public com::Object<com::Dual<IEDoc>, com::SupportsErrorInfo<IEDoc>>,
                  public spectrel::OwnedObjectBase {
 public:
  TEDocImpl();
  ~TEDocImpl() override;
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  HRESULT get_DocName(BSTR* pVal) override;
  HRESULT put_DocName(BSTR newVal) override;
  HRESULT get_DocDate(DATE* pVal) override;
  HRESULT put_DocDate(DATE newVal) override;
  HRESULT get_DocDescription(BSTR* pVal) override;
  HRESULT put_DocDescription(BSTR newVal) override;
  HRESULT ReadRS(IUnknown* RSIn, LONG* RecID) override;
  HRESULT get_Datasets(IDatasetCollection** pVal) override;
  HRESULT WriteRS(IUnknown* Value, LONG* RecID) override;
  HRESULT get_DocID(LONG* pVal) override;
  HRESULT put_DocID(LONG newVal) override;
  HRESULT get_DocPath(BSTR* pVal) override;
  HRESULT put_DocPath(BSTR newVal) override;
  HRESULT get_Tag(VARIANT* pVal) override;
  HRESULT put_Tag(VARIANT newVal) override;
  HRESULT get_Properties(IPropertyList** pVal) override;
  HRESULT get_Visible(VARIANT_BOOL* pVal) override;
  HRESULT put_Visible(VARIANT_BOOL newVal) override;
  HRESULT get_ObjectRef(IDispatch** pVal) override;
  HRESULT put_ObjectRef(IDispatch* newVal) override;
  HRESULT get_Annotations(IAnnotationCollection** pVal) override;
  HRESULT get_IsDirty(VARIANT_BOOL* pVal) override;
  HRESULT put_IsDirty(VARIANT_BOOL newVal) override;

 private:
  // The template's body is in the source file, so it can only be used there.
  template <class Body>
  HRESULT guarded(Body&& body);
  void releaseChildren();

  // Has no initialiser here because the constructor assigns a fresh serial.
  LONG m_DocID;
  DATE m_DocDate = 0;
  com::Bstr m_DocDescription{""};
  com::Bstr m_DocName{""};
  com::Bstr m_DocPath{""};
  com::Variant m_Tag;
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  VARIANT_BOOL m_IsDirty = VARIANT_FALSE;
  // These three are null until FinalConstruct has run and again after releaseChildren.
  com::ComPtr<TDatasetCollectionImpl> m_Datasets;
  com::ComPtr<TPropertyListImpl> m_PropList;
  com::ComPtr<TAnnotationCollectionImpl> m_Annotations;
  // An arbitrary client object, held by a counted reference; it is not one of the children and
  // releaseChildren leaves it alone.
  com::ComPtr<IDispatch> m_ObjectRef;
};
