/*
 * Manages the composition groups of one spectrum dataset. Add takes a group in together with its
 * ownership and then fits its interval to the dataset's spectrum, while AddGroup only enters it in
 * the list and leaves owner and interval to the caller. Remove and RemoveGroup are the matching
 * ways out, the latter settling the reference counts between group and owner itself. Lookups hand
 * out references that the caller must release.
 */
#include "CmpGrpCollectionImpl.h"

#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace {

template <class Body>
HRESULT guardedCollection(Body&& body) {
  return spectrel::guarded(IID_ICompositionGroupCollection, CLSID_CompositionGroupCollection, std::forward<Body>(body));
}

constexpr spectrel::CollectionKinds kinds{"composition group", "spectrum dataset"};

}  // namespace

void TCompositionGroupCollectionImpl::FinalRelease() {
  // There is no HRESULT to return from here, so a standard exception is traced instead of leaving
  // the final release.
  try {
    m_List.releaseAll();
  } catch (const std::exception& e) {
    trace::printf("TCompositionGroupCollectionImpl final release: %s", e.what());
  }
}

HRESULT TCompositionGroupCollectionImpl::get_Count(LONG* pVal) {
  return guardedCollection([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = m_List.count();
    return S_OK;
  });
}

HRESULT TCompositionGroupCollectionImpl::get_Item(VARIANT Index, ICompositionGroup** pItem) {
  return guardedCollection([&]() -> HRESULT {
    // Only 16-bit and 32-bit integer variants are accepted, and the caller's pointer must already
    // be null, so a forgotten earlier reference is not overwritten.
    if ((Index.vt != VT_I2 && Index.vt != VT_I4) || !pItem || *pItem) return E_INVALIDARG;
    ICompositionGroup* group = m_List.at(Index.vt == VT_I4 ? Index.lVal : Index.iVal);
    if (!group) return E_FAIL;
    group->AddRef();
    *pItem = group;
    return S_OK;
  });
}

HRESULT TCompositionGroupCollectionImpl::get__NewEnum(IUnknown** pVal) {
  return guardedCollection([&]() -> HRESULT { return m_List.newEnum(pVal); });
}

HRESULT TCompositionGroupCollectionImpl::get_ItemByID(LONG ID, ICompositionGroup** Value) {
  return guardedCollection([&]() -> HRESULT {
    if (!Value || *Value) return E_INVALIDARG;
    for (const auto& group : m_List.items()) {
      LONG id = 0;
      // IDs can be reassigned, so duplicates are possible and the first match in list order wins.
      // A group that fails to report its ID is skipped.
      if (SUCCEEDED(group->get_ID(&id)) && id == ID) return group.copyTo(Value);
    }
    return E_FAIL;
  });
}

HRESULT TCompositionGroupCollectionImpl::Add(ICompositionGroup* Value) {
  return guardedCollection([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    SPECTREL_CHECK(m_Owner != nullptr);
    auto* dataset = com::implementationOf<TSpectrumDatasetImpl>(m_Owner);
    SPECTREL_CHECK(dataset != nullptr);
    m_List.add(Value, m_Owner, kinds);
    auto* group = com::implementationOf<spectrel::DatasetBoundGroup>(Value);
    SPECTREL_CHECK(group != nullptr);
    try {
      // Runs after acceptance and throws when the group's indices do not fit: with 100 points, a
      // LowBEIndex of 100 is rejected and the group is taken out again.
      if (group && dataset) group->SetInterval(*dataset);
    } catch (const std::exception& e) {
      // Undo the acceptance too, so that the group is top-level again.
      m_List.remove(Value, m_Owner);
      // The exception ends here and never reaches the guard, so the code is chosen by type: bad
      // arguments give E_INVALIDARG, other failures E_FAIL.
      return dynamic_cast<const SpectrelArgumentError*>(&e) ? E_INVALIDARG : E_FAIL;
    }
    return S_OK;
  });
}

HRESULT TCompositionGroupCollectionImpl::Remove(ICompositionGroup* Value) {
  return guardedCollection([&]() -> HRESULT {
    m_List.remove(Value, m_Owner);
    return S_OK;
  });
}

HRESULT TCompositionGroupCollectionImpl::AddGroup(ICompositionGroup* group) {
  return guardedCollection([&]() -> HRESULT {
    if (!group) return E_POINTER;
    if (m_List.contains(group)) throw SpectrelError("Composition Group is already a member of this collection");
    m_List.mutableItems().emplace_back(group);
    return S_OK;
  });
}

HRESULT TCompositionGroupCollectionImpl::RemoveGroup(ICompositionGroup* group) {
  return guardedCollection([&]() -> HRESULT {
    if (!group || !m_List.contains(group)) throw SpectrelError("Composition Group is not a member of this collection");
    spectrel::OwnedObjectBase* owned = spectrel::ownedObjectOf(group);
    if (IUnknown* owner = owned ? owned->owner() : nullptr) {
      // The owner carries one reference for each holder of the group besides the list. With a
      // group count of 3, two references are given back below.
      ULONG groupRefs = owned->ownRefCount();
      // This extra reference keeps the owner alive until the link to it is cleared; the last
      // Release balances it.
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
