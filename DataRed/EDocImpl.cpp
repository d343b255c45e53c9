/*
 * Implements the document object, which holds simple properties and three child objects: datasets,
 * properties and annotations. The children are created in FinalConstruct, handed out by getters
 * while the document lives, and let go together in releaseChildren. The remaining members are
 * mostly getter and setter pairs, run through guarded where text, variants or object pointers are
 * involved.
 */
#include "EDocImpl.h"

#include "Accessors.h"
#include "AnnotationCollectionImpl.h"
#include "DatasetCollectionImpl.h"
#include "PropertyListImpl.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"

namespace {

// Registered as an owned class, unlike the engine, which is registered as plain.
spectrel::ClassRegistration<TEDocImpl> registration(CLSID_EDoc, spectrel::ClassKind::Owned);

}  // namespace

// Each new document starts with the next serial of the EDoc kind; put_DocID can replace it later.
TEDocImpl::TEDocImpl() : m_DocID(spectrel::nextSerial(spectrel::SerialKind::EDoc)) {}

// Defined here because the header only forward-declares the child classes, and destroying their
// smart pointers needs the complete types.
TEDocImpl::~TEDocImpl() = default;

template <class Body>
HRESULT TEDocImpl::guarded(Body&& body) {
  return spectrel::guarded(IID_IEDoc, CLSID_EDoc, std::forward<Body>(body));
}

// Children need the document's identity and reference count, so they are made in this step and not
// in the constructor. The second callback is the cleanup for a creation that fails midway, when
// some members may still be null.
HRESULT TEDocImpl::FinalConstruct() {
  auto makeChildren = [&] {
    m_Datasets = spectrel::createOwnedChild<TDatasetCollectionImpl>(identity(), refCount());
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_Annotations = spectrel::createOwnedChild<TAnnotationCollectionImpl>(identity(), refCount());
  };
  return spectrel::constructChildren(makeChildren, [&] { releaseChildren(); });
}

void TEDocImpl::FinalRelease() { releaseChildren(); }

// Shared by normal release and failed construction, so it has to cope with children that were
// never created.
void TEDocImpl::releaseChildren() {
  spectrel::releaseOwnedChild(m_Datasets);
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_Annotations);
}


HRESULT TEDocImpl::get_DocName(BSTR* pVal) {
  return guarded([&] { return spectrel::getText(pVal, m_DocName, E_INVALIDARG); });
}
HRESULT TEDocImpl::put_DocName(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    // Copies the text into a string the document owns, so the caller keeps and frees its own BSTR.
    m_DocName = com::Bstr(com::view(newVal));
    return S_OK;
  });
}

HRESULT TEDocImpl::get_DocDate(DATE* pVal) { return spectrel::getValue(pVal, m_DocDate, E_INVALIDARG); }
HRESULT TEDocImpl::put_DocDate(DATE newVal) {
  m_DocDate = newVal;
  return S_OK;
}

HRESULT TEDocImpl::get_DocDescription(BSTR* pVal) {
  return guarded([&] { return spectrel::getText(pVal, m_DocDescription, E_INVALIDARG); });
}
HRESULT TEDocImpl::put_DocDescription(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    m_DocDescription = com::Bstr(com::view(newVal));
    return S_OK;
  });
}

HRESULT TEDocImpl::ReadRS(IUnknown*, LONG*) { return E_NOTIMPL; }
HRESULT TEDocImpl::WriteRS(IUnknown*, LONG*) { return E_NOTIMPL; }

HRESULT TEDocImpl::get_Datasets(IDatasetCollection** pVal) {
  return guarded([&] { return spectrel::handOutChild(pVal, m_Datasets, E_INVALIDARG); });
}

HRESULT TEDocImpl::get_DocID(LONG* pVal) { return spectrel::getValue(pVal, m_DocID, E_POINTER); }
HRESULT TEDocImpl::put_DocID(LONG newVal) {
  m_DocID = newVal;
  return S_OK;
}

HRESULT TEDocImpl::get_DocPath(BSTR* pVal) {
  return guarded([&] { return spectrel::getTextIntoEmpty(pVal, m_DocPath, E_POINTER); });
}
HRESULT TEDocImpl::put_DocPath(BSTR newVal) {
  return guarded([&]() -> HRESULT {
    m_DocPath = com::Bstr(com::view(newVal));
    return S_OK;
  });
}

HRESULT TEDocImpl::get_Tag(VARIANT* pVal) {
  return guarded([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // The caller's variant is treated as uninitialised output: it is reset without being cleared,
    // because VariantCopy would otherwise try to free whatever it seemed to contain.
    VariantInit(pVal);
    return VariantCopy(pVal, &m_Tag);
  });
}
HRESULT TEDocImpl::put_Tag(VARIANT newVal) {
  return guarded([&] { return spectrel::putTag(m_Tag, newVal); });
}

HRESULT TEDocImpl::get_Properties(IPropertyList** pVal) {
  return guarded([&] { return spectrel::handOutChild(pVal, m_PropList, E_POINTER); });
}

HRESULT TEDocImpl::get_Visible(VARIANT_BOOL* pVal) { return spectrel::getValue(pVal, m_Visible, E_POINTER); }
HRESULT TEDocImpl::put_Visible(VARIANT_BOOL newVal) {
  m_Visible = newVal;
  return S_OK;
}

HRESULT TEDocImpl::get_ObjectRef(IDispatch** pVal) {
  return guarded([&]() -> HRESULT {
    // The output slot must be null on entry. With no object stored the call still succeeds and the
    // slot stays null, so callers have to test the pointer as well as the result.
    if (!pVal || *pVal) return E_POINTER;
    if (!m_ObjectRef) return S_OK;
    return m_ObjectRef->QueryInterface(pVal);
  });
}
HRESULT TEDocImpl::put_ObjectRef(IDispatch* newVal) {
  return guarded([&]() -> HRESULT {
    // The smart pointer keeps its own reference, so the object lives at least until it is replaced
    // or the document goes; passing null clears it.
    m_ObjectRef = newVal;
    return S_OK;
  });
}

HRESULT TEDocImpl::get_Annotations(IAnnotationCollection** pVal) {
  return guarded([&] { return spectrel::handOutChild(pVal, m_Annotations, E_POINTER); });
}

// No other setter in this class touches the flag, so clients that want it to follow edits must set
// it themselves.
HRESULT TEDocImpl::get_IsDirty(VARIANT_BOOL* pVal) { return spectrel::getValue(pVal, m_IsDirty, E_POINTER); }
HRESULT TEDocImpl::put_IsDirty(VARIANT_BOOL newVal) {
  m_IsDirty = newVal;
  return S_OK;
}
