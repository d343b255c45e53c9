/*
 * Keeps a list of counted descriptor pointers that clients index from 1, enumerate, extend and
 * shorten. Entries are matched by pointer, not by content, and a null is never stored, so the
 * other methods use entries without testing them. Search results arrive as plain records, and each
 * is copied into a descriptor of its own before it joins the list.
 */
#include "PeakDescriptorCollectionImpl.h"

#include <algorithm>

#include "PeakDescriptorImpl.h"

namespace {

spectrel::ClassRegistration<TPeakDescriptorCollectionImpl> registration(CLSID_PeakDescriptorCollection,
                                                                        spectrel::ClassKind::Plain);

}  // namespace

LONG TPeakDescriptorCollectionImpl::count() { return static_cast<LONG>(m_Descriptors.size()); }

com::ComPtr<IPeakDescriptor> TPeakDescriptorCollectionImpl::item(const VARIANT& Index) {
  com::Variant position;
  if (FAILED(VariantChangeType(&position, &Index, 0, VT_I4))) com::fail(E_INVALIDARG);
  // Positions below 1 are raised to 1, so 0 and -5 both give the first entry. With two entries, 3
  // is refused; an empty list refuses every position.
  const LONG n = std::max<LONG>(position.lVal, 1);
  if (static_cast<std::size_t>(n) > m_Descriptors.size()) com::fail(E_INVALIDARG);
  return m_Descriptors[static_cast<std::size_t>(n - 1)];
}

com::ComPtr<IUnknown> TPeakDescriptorCollectionImpl::newEnum() {
  // The enumerator walks the current entries and keeps the collection alive.
  com::LiveItems live;
  live.owner = identity();
  // The callbacks hold a bare this, which stays valid only because live.owner is set along with
  // them.
  live.count = [this] { return static_cast<ULONG>(m_Descriptors.size()); };
  live.at = [this](ULONG i) { return com::Variant(static_cast<IDispatch*>(m_Descriptors[i].get())); };
  com::ComPtr<IUnknown> enumerator;
  if (HRESULT hr = com::createLiveEnum(std::move(live), enumerator.out()); FAILED(hr)) com::fail(hr);
  return enumerator;
}

void TPeakDescriptorCollectionImpl::add(IPeakDescriptor* Value) {
  if (Value) m_Descriptors.emplace_back(Value);
}

void TPeakDescriptorCollectionImpl::remove(IPeakDescriptor* Value) {
  // Takes out the first match only, so a descriptor added twice stays in the list once. A null
  // matches nothing and ends in the error below.
  auto entry = std::find_if(m_Descriptors.begin(), m_Descriptors.end(),
                            [&](const com::ComPtr<IPeakDescriptor>& d) { return d.get() == Value; });
  if (entry == m_Descriptors.end())
    throw SpectrelError("Removal from Collection: object does not belong to this collection");
  com::ComPtr<IPeakDescriptor> removed = std::move(*entry);  // released after the list is consistent
  m_Descriptors.erase(entry);
}

HRESULT TPeakDescriptorCollectionImpl::AddSearchResults(const std::vector<TPeakSearch::PeakDescriptor>& results) {
  const std::size_t before = m_Descriptors.size();
  try {
    // Reserving first means the appends below do not reallocate. If making a descriptor fails
    // midway, the list is cut back to its old length: with 3 entries before, it returns to those
    // 3.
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
