/*
 * Keeps an ordered list of spectra behind a COM collection, handing lookup, enumeration, adding
 * and removing to the child list, with the owner passed along on the last two.
 */
#include "DatasetCollectionImpl.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "CollectionItem.h"
#include "SpectrumDatasetImpl.h"

namespace {

const TSpectrumDatasetImpl& datasetOf(ISpectrumDataset* p) {
  const auto* impl = com::implementationOf<TSpectrumDatasetImpl>(p);
  if (!impl) throw SpectrelError("Sorting spectra: unbound object");
  return *impl;
}

}  // namespace

void TDatasetCollectionImpl::FinalRelease() { m_List.releaseAll(); }

LONG TDatasetCollectionImpl::count() { return m_List.count(); }

com::ComPtr<ISpectrumDataset> TDatasetCollectionImpl::item(const VARIANT& Index) {
  return spectrel::itemByPositionOrName(m_List, Index);
}

com::ComPtr<IUnknown> TDatasetCollectionImpl::newEnum() { return m_List.newEnum(); }
void TDatasetCollectionImpl::add(ISpectrumDataset* Value) { m_List.add(Value, m_Owner, {"ISpectrumDataset", "IEDoc"}); }
void TDatasetCollectionImpl::remove(ISpectrumDataset* Value) { m_List.remove(Value, m_Owner); }

void TDatasetCollectionImpl::sort() {
  auto& items = m_List.mutableItems();
  std::vector<const TSpectrumDatasetImpl*> datasets;
  // Every member is resolved before anything moves, so one without an implementation behind it
  // throws while the list still has its old order.
  for (const auto& m : items) datasets.push_back(&datasetOf(m.get()));
  // Indices are sorted instead of the pointers. Members C, A, B give the order 1, 2, 0, and each
  // pointer is then moved out exactly once.
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return datasets[a]->sortsBefore(*datasets[b]); });
  std::vector<com::ComPtr<ISpectrumDataset>> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}
