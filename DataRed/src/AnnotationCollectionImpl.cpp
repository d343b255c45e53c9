/*
 * Keeps the annotations of one owner in a child list and changes that list only while the owner is
 * of a known kind. Both add and remove ask ownerKind first, and add hands the kind's name on to
 * the list.
 */
#include "AnnotationCollectionImpl.h"

#include "CollectionItem.h"

namespace {

template <class I>
bool answers(IUnknown* object) {
  return static_cast<bool>(com::ComPtr<IUnknown>(object).query<I>());
}

}  // namespace

void TAnnotationCollectionImpl::FinalRelease() { m_List.releaseAll(); }

const char* TAnnotationCollectionImpl::ownerKind() const {
  if (!m_Owner) return nullptr;
  // The interfaces are tried in this order, and the first one the owner answers gives the name.
  if (answers<ISpectrumDataset>(m_Owner)) return "spectrum dataset";
  if (answers<IPeak>(m_Owner)) return "peak";
  if (answers<IEDoc>(m_Owner)) return "IEDoc";
  return nullptr;
}

LONG TAnnotationCollectionImpl::count() { return m_List.count(); }

com::ComPtr<IAnnotation> TAnnotationCollectionImpl::item(const VARIANT& Index) {
  return spectrel::itemByPositionOrName(m_List, Index);
}

com::ComPtr<IUnknown> TAnnotationCollectionImpl::newEnum() { return m_List.newEnum(); }

void TAnnotationCollectionImpl::add(IAnnotation* Value) {
  // Null is ignored without an error, even before the owner is checked.
  if (!Value) return;
  SPECTREL_CHECK(m_Owner != nullptr);
  const char* kind = ownerKind();
  if (!kind) com::fail("Annotation Collection Add: parent type confused", E_FAIL);
  m_List.add(Value, m_Owner, {"annotation", kind});
}

void TAnnotationCollectionImpl::remove(IAnnotation* Value) {
  if (!Value) return;
  SPECTREL_CHECK(m_Owner != nullptr);
  if (!ownerKind()) com::fail("Annotation Collection Remove(): parent type confused", E_FAIL);
  m_List.remove(Value, m_Owner);
}
