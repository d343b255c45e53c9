/*
 * Keeps the ordered list of groups that belong to a dataset, on top of the shared child list
 * m_List. Groups are found by position or by ID. The add and remove pair moves ownership along
 * with membership, and add also binds the new group to the dataset's counts. AddGroup and
 * RemoveGroup work on the same list for callers that manage the owner themselves, so a listed
 * group may briefly have no owner.
 */
#include "CmpGrpCollectionImpl.h"

#include "SpectrumDatasetImpl.h"

namespace {

constexpr spectrel::CollectionKinds kinds{"composition group", "spectrum dataset"};

}  // namespace

// An exception is traced and goes no further, because a final release has no result through which
// to report it.
void TCompositionGroupCollectionImpl::FinalRelease() {
  try {
    m_List.releaseAll();
  } catch (const std::exception& e) { trace::printf("TCompositionGroupCollectionImpl final release: %s", e.what()); }
}

LONG TCompositionGroupCollectionImpl::count() { return m_List.count(); }

// With three groups, Index 0 or 1 gives the first, 3 the last, and 4 fails with E_FAIL.
com::ComPtr<ICompositionGroup> TCompositionGroupCollectionImpl::item(const VARIANT& Index) {
  if (Index.vt != VT_I2 && Index.vt != VT_I4) com::fail(E_INVALIDARG);
  ICompositionGroup* group = m_List.at(Index.vt == VT_I4 ? Index.lVal : Index.iVal);
  if (!group) com::fail(E_FAIL);
  return group;
}

com::ComPtr<IUnknown> TCompositionGroupCollectionImpl::newEnum() { return m_List.newEnum(); }

// IDs can be changed and need not be unique: the first match in list order wins, and a group whose
// get_ID fails is passed over.
com::ComPtr<ICompositionGroup> TCompositionGroupCollectionImpl::itemByID(LONG ID) {
  for (const auto& group : m_List.items()) {
    LONG id = 0;
    if (SUCCEEDED(group->get_ID(&id)) && id == ID) return group;
  }
  com::fail(E_FAIL);
}

void TCompositionGroupCollectionImpl::add(ICompositionGroup* Value) {
  if (!Value) com::fail(E_POINTER);
  SPECTREL_CHECK(m_Owner != nullptr);
  auto* dataset = com::implementationOf<TSpectrumDatasetImpl>(m_Owner);
  SPECTREL_CHECK(dataset != nullptr);
  // Acceptance comes before SetInterval, so a failure to bind has to be undone below.
  m_List.add(Value, m_Owner, kinds);
  auto* group = com::implementationOf<spectrel::DatasetBoundGroup>(Value);
  SPECTREL_CHECK(group != nullptr);
  try {
    if (group && dataset) group->SetInterval(*dataset);
  } catch (const std::exception& e) {
    // Undo the acceptance too, so that the group is top-level again.
    m_List.remove(Value, m_Owner);
    // Only an interval outside the counts is reported as a bad argument.
    com::fail(dynamic_cast<const SpectrelArgumentError*>(&e) ? E_INVALIDARG : E_FAIL);
  }
}

void TCompositionGroupCollectionImpl::remove(ICompositionGroup* Value) { m_List.remove(Value, m_Owner); }

HRESULT TCompositionGroupCollectionImpl::AddGroup(ICompositionGroup* group) {
  return errorBoundary(IID_ICompositionGroupCollection, [&]() -> HRESULT {
    if (!group) return E_POINTER;
    if (m_List.contains(group)) throw SpectrelError("Composition Group is already a member of this collection");
    m_List.mutableItems().emplace_back(group);
    return S_OK;
  });
}

HRESULT TCompositionGroupCollectionImpl::RemoveGroup(ICompositionGroup* group) {
  return errorBoundary(IID_ICompositionGroupCollection, [&]() -> HRESULT {
    if (!group || !m_List.contains(group)) throw SpectrelError("Composition Group is not a member of this collection");
    spectrel::OwnedObjectBase* owned = spectrel::ownedObjectOf(group);
    // The owner carries a reference for each holder of the group beyond the list itself. With
    // groupRefs 3 the loop releases the owner twice. The extra AddRef keeps the owner alive until
    // the group's owner pointer has been cleared, and is released last.
    if (IUnknown* owner = owned ? owned->owner() : nullptr) {
      ULONG groupRefs = owned->ownRefCount();
      ULONG ownerRefs = owner->AddRef();
      SPECTREL_CHECK(ownerRefs > groupRefs - 1);
      for (ULONG i = 1; i < groupRefs; ++i) owner->Release();
      owned->setOwner(nullptr);
      owner->Release();
    }
    com::ComPtr<ICompositionGroup> removed(group);  // destroyed, if at all, once the list is consistent
    std::erase_if(m_List.mutableItems(), [&](const com::ComPtr<ICompositionGroup>& g) { return g.get() == group; });
    return S_OK;
  });
}
