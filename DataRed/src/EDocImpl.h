/*
 * Declares the document object, which holds its own fields directly and its collections as
 * separately created children, known here only by forward declaration.
 */
#pragma once
// The document: the spectra of one unit of work with its properties and annotations.
#include "SpectrelModule.h"

class TDatasetCollectionImpl;
class TPropertyListImpl;
class TAnnotationCollectionImpl;

class TEDocImpl : public com::Object<IEDocImpl<TEDocImpl>, com::SupportsErrorInfo<IEDoc>>,
                  public spectrel::OwnedObjectBase,
                  public spectrel::ReportsAs<CLSID_EDoc> {
 public:
  TEDocImpl();
  ~TEDocImpl() override;
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  TARNEX_DECL_IEDOC

 private:
  void releaseChildren();

  // Has no default here: the constructor fills it with the next document serial.
  LONG m_DocID;
  DATE m_DocDate = 0;
  com::Bstr m_DocDescription{""};
  com::Bstr m_DocName{""};
  com::Bstr m_DocPath{""};
  com::Variant m_Tag;
  VARIANT_BOOL m_Visible = VARIANT_TRUE;
  VARIANT_BOOL m_IsDirty = VARIANT_FALSE;
  com::ComPtr<TDatasetCollectionImpl> m_Datasets;
  com::ComPtr<TPropertyListImpl> m_PropList;
  com::ComPtr<TAnnotationCollectionImpl> m_Annotations;
  // Not one of the owned children: releaseChildren leaves it alone, so it stays held until
  // replaced or the document is destroyed.
  com::ComPtr<IDispatch> m_ObjectRef;
};
