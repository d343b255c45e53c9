/*
 * Implements the COM collection of annotations that belongs to a spectrum dataset, a peak or an
 * IEDoc. m_List holds the items, while the methods here check arguments and the owner before
 * passing a call on. Add and Remove need m_Owner to be set and of a known kind.
 */
#include "AnnotationCollectionImpl.h"

#include "CollectionItem.h"
#include "SpectrelModule.h"

namespace {

template <class Body>
HRESULT guarded(Body&& body) {
  return spectrel::guarded(IID_IAnnotationCollection, CLSID_AnnotationCollection, std::forward<Body>(body));
}

// The queried pointer is a temporary, so only the yes or no outlives the call.
template <class I>
bool answers(IUnknown* object) {
  return static_cast<bool>(com::ComPtr<IUnknown>(object).query<I>());
}

}  // namespace

void TAnnotationCollectionImpl::FinalRelease() { m_List.releaseAll(); }

// Asks in a fixed order, so an owner that answers several interfaces counts as the first match.
// Null means no owner or an unknown kind.
const char* TAnnotationCollectionImpl::ownerKind() const {
  if (!m_Owner) return nullptr;
  if (answers<ISpectrumDataset>(m_Owner)) return "spectrum dataset";
  if (answers<IPeak>(m_Owner)) return "peak";
  if (answers<IEDoc>(m_Owner)) return "IEDoc";
  return nullptr;
}

HRESULT TAnnotationCollectionImpl::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_List.count();
  return S_OK;
}

HRESULT TAnnotationCollectionImpl::get_Item(VARIANT Index, IAnnotation** pItem) {
  return guarded([&] { return spectrel::itemByPositionOrName(m_List, Index, pItem); });
}

HRESULT TAnnotationCollectionImpl::get__NewEnum(IUnknown** pVal) {
  return guarded([&] { return m_List.newEnum(pVal); });
}

HRESULT TAnnotationCollectionImpl::Add(IAnnotation* Value) {
  return guarded([&]() -> HRESULT {
    // A null annotation succeeds without effect, even when there is no owner, because this test
    // comes first.
    if (!Value) return S_OK;
    SPECTREL_CHECK(m_Owner != nullptr);
    const char* kind = ownerKind();
    if (!kind) com::fail("Annotation Collection Add: parent type confused", E_FAIL);
    m_List.add(Value, m_Owner, {"annotation", kind});
    return S_OK;
  });
}

HRESULT TAnnotationCollectionImpl::Remove(IAnnotation* Value) {
  return guarded([&]() -> HRESULT {
    if (!Value) return S_OK;
    SPECTREL_CHECK(m_Owner != nullptr);
    // The kind serves only as a check here; removing does not use its text.
    if (!ownerKind()) com::fail("Annotation Collection Remove(): parent type confused", E_FAIL);
    m_List.remove(Value, m_Owner);
    return S_OK;
  });
}
