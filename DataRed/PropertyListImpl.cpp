/*
 * Keeps a sorted map from names to VARIANT values and serves it to COM clients. Reading and
 * assigning go through select(), which takes a position or a name, while Remove() works by name
 * alone. Positions follow the sorted order of the names, so they can shift whenever an entry is
 * added or removed.
 */
#include "PropertyListImpl.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "SpectrelModule.h"

namespace spectrel {

// Only the 26 ASCII letters are folded, whatever the locale. The comparison uses unsigned char, so
// bytes above 127 sort after ASCII even where char is signed. Names that differ only in case are
// the same key.
bool NameLessNoCase::operator()(std::string_view a, std::string_view b) const {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c); };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

}  // namespace spectrel

namespace {

template <class Body>
HRESULT guardedList(Body&& body) {
  return spectrel::guarded(IID_IPropertyList, CLSID_PropertyList, std::forward<Body>(body));
}

// Other integer types, such as VT_UI4, do not count as positions, and select() finds nothing for
// them.
bool isPosition(const VARIANT& index) { return index.vt == VT_I4 || index.vt == VT_I2; }

LONG positionOf(const VARIANT& index) { return index.vt == VT_I4 ? index.lVal : index.iVal; }

}  // namespace

TPropertyListImpl::Entries::iterator TPropertyListImpl::select(const VARIANT& index) {
  if (isPosition(index)) {
    // With three entries, 3 gives the last one and 4 gives end(). Raising the number to 1 first
    // keeps the cast below from turning a negative position into a huge one.
    LONG n = std::max<LONG>(positionOf(index), 1);
    if (static_cast<std::size_t>(n) > m_Entries.size()) return m_Entries.end();
    return std::next(m_Entries.begin(), n - 1);
  }
  if (index.vt == VT_BSTR) return m_Entries.find(com::view(index.bstrVal));
  return m_Entries.end();
}

HRESULT TPropertyListImpl::get_Count(LONG* Value) {
  return guardedList([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    *Value = static_cast<LONG>(m_Entries.size());
    return S_OK;
  });
}

HRESULT TPropertyListImpl::get_Item(VARIANT Index, VARIANT* pItem) {
  return guardedList([&]() -> HRESULT {
    if (!pItem) return E_POINTER;
    auto entry = select(Index);
    // A read has two meanings: a position yields the entry's name, a name yields its value. A
    // client can thus walk positions 1 to Count for the names and then ask for each value.
    if (isPosition(Index)) {
      if (entry == m_Entries.end()) return E_FAIL;
      VariantClear(pItem);
      *pItem = com::Variant(entry->first).Detach();
      return S_OK;
    }
    // A name that is not found leaves the result empty, whereas a position past the end leaves it
    // untouched.
    VariantClear(pItem);
    if (entry == m_Entries.end()) return E_INVALIDARG;
    return entry->second.copyTo(pItem);
  });
}

HRESULT TPropertyListImpl::put_Item(VARIANT Index, VARIANT value) {
  return guardedList([&]() -> HRESULT {
    // Only an existing entry can be assigned; a new name has to go through Add(). A position
    // replaces the entry's value here, although reading by position gives its name.
    auto entry = select(Index);
    if (entry == m_Entries.end()) return E_INVALIDARG;
    com::Variant copy;
    // VariantCopyInd follows a VT_BYREF variant, so the list keeps a value and not a pointer into
    // the caller's memory.
    if (HRESULT hr = VariantCopyInd(&copy, &value); FAILED(hr)) return hr;
    com::Variant previous = std::exchange(entry->second, std::move(copy));  // released after the list is consistent
    return S_OK;
  });
}

HRESULT TPropertyListImpl::get__NewEnum(IUnknown** Value) {
  return guardedList([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    *Value = nullptr;
    std::vector<com::Variant> names;
    names.reserve(m_Entries.size());
    for (const auto& entry : m_Entries) names.emplace_back(entry.first);
    return com::createSnapshotEnum(std::move(names), Value);
  });
}

HRESULT TPropertyListImpl::Add(BSTR Name, VARIANT Value) {
  return guardedList([&]() -> HRESULT {
    std::string_view name = com::view(Name);
    if (name.empty()) return E_INVALIDARG;
    // emplace() would silently keep the old value for a known name, hence the explicit test.
    if (m_Entries.contains(name)) throw SpectrelError("PropertyList Add Error: Property already exists?");
    com::Variant copy;
    if (HRESULT hr = VariantCopyInd(&copy, &Value); FAILED(hr)) return hr;
    m_Entries.emplace(std::string(name), std::move(copy));
    return S_OK;
  });
}

HRESULT TPropertyListImpl::Remove(VARIANT Item) {
  return guardedList([&]() -> HRESULT {
    com::Variant name;
    // A number is converted to text and taken as a name, not as a position: removing 2 looks for
    // the entry called "2".
    if (FAILED(VariantChangeType(&name, &Item, 0, VT_BSTR))) return E_INVALIDARG;
    auto entry = m_Entries.find(com::view(name.bstrVal));
    if (entry == m_Entries.end()) return E_INVALIDARG;
    com::Variant removed = std::move(entry->second);  // released after the list is consistent
    m_Entries.erase(entry);
    return S_OK;
  });
}
