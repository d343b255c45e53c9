/*
 * Keeps a plain vector of counted descriptor pointers and presents it as a COM collection. Clients
 * add and remove entries singly, while AddSearchResults turns a whole peak search into descriptors
 * in one step that either completes or is rolled back.
 */
#include "PeakDescriptorCollectionImpl.h"

#include <algorithm>

#include "PeakDescriptorImpl.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TPeakDescriptorCollectionImpl> registration(CLSID_PeakDescriptorCollection,
                                                                        spectrel::ClassKind::Plain);

}  // namespace

HRESULT TPeakDescriptorCollectionImpl::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(m_Descriptors.size());
  return S_OK;
}

HRESULT TPeakDescriptorCollectionImpl::get_Item(VARIANT Index, IPeakDescriptor** pItem) {
  if (!pItem) return E_POINTER;
  com::Variant position;
  // Accepts anything that converts to an integer, so the text "2" selects the second entry.
  if (FAILED(VariantChangeType(&position, &Index, 0, VT_I4))) return E_INVALIDARG;
  // Positions are 1-based and anything below 1 is raised to 1: both 0 and -5 return the first
  // entry. Positions past the end are refused, and so is every position in an empty list.
  const LONG n = std::max<LONG>(position.lVal, 1);
  if (static_cast<std::size_t>(n) > m_Descriptors.size()) return E_INVALIDARG;
  return m_Descriptors[static_cast<std::size_t>(n - 1)].copyTo(pItem);
}

HRESULT TPeakDescriptorCollectionImpl::get__NewEnum(IUnknown** pVal) {
  // The enumerator walks the current entries and keeps the collection alive.
  com::LiveItems live;
  live.owner = identity();
  // Evaluated whenever the enumerator asks, so entries added or removed during a walk are seen.
  // Its indices start at 0, unlike those of get_Item.
  live.count = [this] { return static_cast<ULONG>(m_Descriptors.size()); };
  live.at = [this](ULONG i) { return com::Variant(static_cast<IDispatch*>(m_Descriptors[i].get())); };
  return com::createLiveEnum(std::move(live), pVal);
}

HRESULT TPeakDescriptorCollectionImpl::Add(IPeakDescriptor* Value) {
  // A null descriptor is ignored and still reported as success, so the list never holds null
  // entries from here.
  if (Value) m_Descriptors.emplace_back(Value);
  return S_OK;
}

HRESULT TPeakDescriptorCollectionImpl::Remove(IPeakDescriptor* Value) {
  return spectrel::guarded(IID_IPeakDescriptorCollection, CLSID_PeakDescriptorCollection, [&]() -> HRESULT {
    // Compares pointers and stops at the first match; if a descriptor was added twice, one entry
    // remains.
    auto entry = std::find_if(m_Descriptors.begin(), m_Descriptors.end(),
                              [&](const com::ComPtr<IPeakDescriptor>& d) { return d.get() == Value; });
    if (entry == m_Descriptors.end())
      throw SpectrelError("Removal from Collection: object does not belong to this collection");
    com::ComPtr<IPeakDescriptor> removed = std::move(*entry);  // released after the list is consistent
    m_Descriptors.erase(entry);
    return S_OK;
  });
}

HRESULT TPeakDescriptorCollectionImpl::AddSearchResults(const std::vector<TPeakSearch::PeakDescriptor>& results) {
  // Remembers the old size for rollback. With 4 entries present and a failure on the third new
  // one, both handlers cut the list back to 4.
  const std::size_t before = m_Descriptors.size();
  try {
    m_Descriptors.reserve(before + results.size());
    for (const auto& record : results) {
      com::ComPtr<TPeakDescriptorImpl> descriptor = com::make<TPeakDescriptorImpl>();
      descriptor->SetRecord(record);
      m_Descriptors.emplace_back(descriptor.get());
    }
  } catch (const std::bad_alloc&) {
    m_Descriptors.resize(before);
    return E_OUTOFMEMORY;
  } catch (const com::ComError& e) {
    m_Descriptors.resize(before);
    return e.hr();
  }
  return S_OK;
}
