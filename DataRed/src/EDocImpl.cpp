/*
 * Implements the document as a set of stored fields plus three owned children for datasets,
 * properties and annotations. The children are tied to the document's identity and reference
 * count, so they are made in FinalConstruct and not in the constructor. FinalRelease and a failed
 * construction share one release routine.
 */
#include "EDocImpl.h"

#include "Accessors.h"
#include "AnnotationCollectionImpl.h"
#include "DatasetCollectionImpl.h"
#include "PropertyListImpl.h"
#include "SerialNumbers.h"

namespace {

spectrel::ClassRegistration<TEDocImpl> registration(CLSID_EDoc, spectrel::ClassKind::Owned);

}  // namespace

TEDocImpl::TEDocImpl() : m_DocID(spectrel::nextSerial(spectrel::SerialKind::EDoc)) {}

// Defaulted here because the child classes are complete in this file, as destroying their pointers
// requires.
TEDocImpl::~TEDocImpl() = default;

HRESULT TEDocImpl::FinalConstruct() {
  auto makeChildren = [&] {
    m_Datasets = spectrel::createOwnedChild<TDatasetCollectionImpl>(identity(), refCount());
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_Annotations = spectrel::createOwnedChild<TAnnotationCollectionImpl>(identity(), refCount());
  };
  return spectrel::constructChildren(makeChildren, [&] { releaseChildren(); });
}

void TEDocImpl::FinalRelease() { releaseChildren(); }

// A construction that fails partway also ends here, so some children may still be null.
void TEDocImpl::releaseChildren() {
  spectrel::releaseOwnedChild(m_Datasets);
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_Annotations);
}

com::Bstr TEDocImpl::docName() { return m_DocName; }
void TEDocImpl::setDocName(std::string_view newVal) { m_DocName = newVal; }
DATE TEDocImpl::docDate() { return m_DocDate; }
void TEDocImpl::setDocDate(DATE newVal) { m_DocDate = newVal; }
com::Bstr TEDocImpl::docDescription() { return m_DocDescription; }
void TEDocImpl::setDocDescription(std::string_view newVal) { m_DocDescription = newVal; }
LONG TEDocImpl::readRS(IUnknown*) { com::fail(E_NOTIMPL); }
LONG TEDocImpl::writeRS(IUnknown*) { com::fail(E_NOTIMPL); }
com::ComPtr<IDatasetCollection> TEDocImpl::datasets() { return m_Datasets; }
LONG TEDocImpl::docID() { return m_DocID; }
// Takes any value without checking for duplicates; the depth profile import derives its group ID
// from this number.
void TEDocImpl::setDocID(LONG newVal) { m_DocID = newVal; }
com::Bstr TEDocImpl::docPath() { return m_DocPath; }
void TEDocImpl::setDocPath(std::string_view newVal) { m_DocPath = newVal; }
com::Variant TEDocImpl::tag() { return m_Tag; }
void TEDocImpl::setTag(const VARIANT& newVal) { spectrel::putTag(m_Tag, newVal); }
com::ComPtr<IPropertyList> TEDocImpl::properties() { return m_PropList; }
VARIANT_BOOL TEDocImpl::visible() { return m_Visible; }
void TEDocImpl::setVisible(VARIANT_BOOL newVal) { m_Visible = newVal; }
com::ComPtr<IDispatch> TEDocImpl::objectRef() { return m_ObjectRef; }
void TEDocImpl::setObjectRef(IDispatch* newVal) { m_ObjectRef = newVal; }
com::ComPtr<IAnnotationCollection> TEDocImpl::annotations() { return m_Annotations; }
VARIANT_BOOL TEDocImpl::isDirty() { return m_IsDirty; }
// Nothing else in the class changes this flag: the other setters leave it alone, so whoever edits
// the document has to raise it.
void TEDocImpl::setIsDirty(VARIANT_BOOL newVal) { m_IsDirty = newVal; }
