/*
 * Keeps named variants in a map sorted by name without regard to case. For item and setItem,
 * select turns a client's index into an entry, by position or by name. Positions follow the sorted
 * names, not the order of adding, so adding or removing an entry can shift them.
 */
#include "PropertyListImpl.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace spectrel {

// Names are the same key when neither sorts before the other, so "Start" and "start" collide. Just
// A to Z are folded; other bytes compare as unsigned values.
bool NameLessNoCase::operator()(std::string_view a, std::string_view b) const {
  auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

}  // namespace spectrel

namespace {

// VariantCopyInd follows by-reference variants, so the stored value does not point into the
// caller's memory.
com::Variant copyOf(const VARIANT& value) {
  com::Variant copy;
  if (HRESULT hr = VariantCopyInd(&copy, &value); FAILED(hr)) com::fail(hr);
  return copy;
}

bool isPosition(const VARIANT& index) { return index.vt == VT_I4 || index.vt == VT_I2; }

LONG positionOf(const VARIANT& index) { return index.vt == VT_I4 ? index.lVal : index.iVal; }

}  // namespace

TPropertyListImpl::Entries::iterator TPropertyListImpl::select(const VARIANT& index) {
  if (isPosition(index)) {
    // In a list of three, 0 and 1 select the first entry, 3 the last, and 4 the end.
    LONG n = std::max<LONG>(positionOf(index), 1);
    if (static_cast<std::size_t>(n) > m_Entries.size()) return m_Entries.end();
    return std::next(m_Entries.begin(), n - 1);
  }
  if (index.vt == VT_BSTR) return m_Entries.find(com::view(index.bstrVal));
  return m_Entries.end();
}

LONG TPropertyListImpl::count() { return static_cast<LONG>(m_Entries.size()); }

// A name that is not there, or an index of another type, empties the target; a position does not.
// Missing entries are answered without raising: clients ask for entries that may be absent.
HRESULT TPropertyListImpl::item(VARIANT Index, VARIANT* pItem) {
  if (!pItem) return E_POINTER;
  auto entry = select(Index);
  if (isPosition(Index)) {
    if (entry == m_Entries.end()) return E_FAIL;
    // A position answers with the name, not the value, so clients can list names by number.
    com::impl::store(pItem, entry->first);
    return S_OK;
  }
  VariantClear(pItem);
  if (entry == m_Entries.end()) return E_INVALIDARG;
  com::impl::store(pItem, entry->second);
  return S_OK;
}

void TPropertyListImpl::setItem(const VARIANT& Index, const VARIANT& value) {
  auto entry = select(Index);
  if (entry == m_Entries.end()) com::fail(E_INVALIDARG);
  // The copy is made before the exchange, so a failed copy leaves the old value in place.
  com::Variant previous = std::exchange(entry->second, copyOf(value));  // released after the list is consistent
}

com::ComPtr<IUnknown> TPropertyListImpl::newEnum() {
  std::vector<com::Variant> names;
  names.reserve(m_Entries.size());
  for (const auto& entry : m_Entries) names.emplace_back(entry.first);
  com::ComPtr<IUnknown> enumerator;
  if (HRESULT hr = com::createSnapshotEnum(std::move(names), enumerator.out()); FAILED(hr)) com::fail(hr);
  return enumerator;
}

void TPropertyListImpl::add(std::string_view Name, const VARIANT& Value) {
  if (Name.empty()) com::fail(E_INVALIDARG);
  // emplace would silently keep the old value, so duplicates are caught first.
  if (m_Entries.contains(Name)) throw SpectrelError("PropertyList Add Error: Property already exists?");
  m_Entries.emplace(std::string(Name), copyOf(Value));
}

void TPropertyListImpl::remove(const VARIANT& Item) {
  com::Variant name;
  // The index becomes text here, so the number 2 means an entry named "2", not the second
  // position.
  if (FAILED(VariantChangeType(&name, &Item, 0, VT_BSTR))) com::fail(E_INVALIDARG);
  auto entry = m_Entries.find(com::view(name.bstrVal));
  if (entry == m_Entries.end()) com::fail(E_INVALIDARG);
  com::Variant removed = std::move(entry->second);  // released after the list is consistent
  m_Entries.erase(entry);
}
