/*
 * Exposes a document's child list of spectra as a COM collection. Counting, lookup, enumeration
 * and membership are delegated to m_List, with m_Owner passed along when a spectrum is added or
 * removed. Sort alone works on the stored vector directly, using the ordering that the dataset
 * implementation defines.
 */
#include "DatasetCollectionImpl.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "CollectionItem.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace {

template <class Body>
HRESULT guarded(Body&& body) {
  return spectrel::guarded(IID_IDatasetCollection, CLSID_DatasetCollection, std::forward<Body>(body));
}

const TSpectrumDatasetImpl& datasetOf(ISpectrumDataset* p) {
  const auto* impl = com::implementationOf<TSpectrumDatasetImpl>(p);
  if (!impl) throw SpectrelError("Sorting spectra: unbound object");
  return *impl;
}

}  // namespace

void TDatasetCollectionImpl::FinalRelease() { m_List.releaseAll(); }

HRESULT TDatasetCollectionImpl::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_List.count();
  return S_OK;
}

HRESULT TDatasetCollectionImpl::get_Item(VARIANT Index, ISpectrumDataset** pItem) {
  return guarded([&] { return spectrel::itemByPositionOrName(m_List, Index, pItem); });
}

HRESULT TDatasetCollectionImpl::get__NewEnum(IUnknown** pVal) {
  return guarded([&] { return m_List.newEnum(pVal); });
}

HRESULT TDatasetCollectionImpl::Add(ISpectrumDataset* Value) {
  return guarded([&]() -> HRESULT {
    m_List.add(Value, m_Owner, {"ISpectrumDataset", "IEDoc"});
    return S_OK;
  });
}

HRESULT TDatasetCollectionImpl::Remove(ISpectrumDataset* Value) {
  return guarded([&]() -> HRESULT {
    m_List.remove(Value, m_Owner);
    return S_OK;
  });
}

HRESULT TDatasetCollectionImpl::Sort() {
  return guarded([&]() -> HRESULT {
    auto& items = m_List.mutableItems();
    std::vector<const TSpectrumDatasetImpl*> datasets;
    // Every entry is resolved before anything moves, so a foreign object makes the sort fail with
    // the list unchanged.
    for (const auto& m : items) datasets.push_back(&datasetOf(m.get()));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, not pointers: if C, A, B should become A, B, C, order ends as 1, 2, 0.
    // Stability keeps equal spectra in their previous sequence.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return datasets[a]->sortsBefore(*datasets[b]); });
    std::vector<com::ComPtr<ISpectrumDataset>> sorted;
    // Reserving first means no allocation can fail once entries have begun to leave the old list.
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
    return S_OK;
  });
}
