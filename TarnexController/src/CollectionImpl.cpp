/*
 * Implements the automation collection: a vector of owned variants that clients address from 1.
 * Values are copied in through ownedCopy, and index checks go through position(), which throws on
 * a bad index. Lookup by value uses sameItem, which compares without converting types. The
 * read-only flag and the change notification concern only a client's setItem; the owner's append
 * bypasses both.
 */
#include "CollectionImpl.h"

#include <cstring>
#include <utility>

namespace {

// A static object, so the class is registered while the library loads.
controller::ClassRegistration registration(CLSID_Collection, com::aggregatableCreator<TCollectionImpl>());

// Items are owned copies: a by-reference value is copied as the value it refers to.
com::Variant ownedCopy(const VARIANT& value) {
  com::Variant copy;
  if (HRESULT hr = VariantCopyInd(&copy, &value); FAILED(hr)) com::fail(hr);
  return copy;
}

// The first test also covers two null strings; a null string matches no other.
bool sameText(BSTR a, BSTR b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return com::view(a) == com::view(b);
}

}  // namespace

namespace controller {

// Types must agree exactly: a VT_I2 of 5 does not match a VT_I4 of 5. Arrays, references and types
// without a case, such as objects, match nothing, not even themselves.
bool sameItem(const VARIANT& item, const VARIANT& value) {
  const auto unusable = VT_BYREF | VT_ARRAY;
  if ((item.vt & unusable) || (value.vt & unusable) || item.vt != value.vt) return false;
  switch (item.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I2: return item.iVal == value.iVal;
    case VT_I4: return item.lVal == value.lVal;
    case VT_R4: return item.fltVal == value.fltVal;
    case VT_R8: return item.dblVal == value.dblVal;
    case VT_CY: return item.cyVal.int64 == value.cyVal.int64;
    case VT_DATE: return item.date == value.date;
    case VT_BSTR: return sameText(item.bstrVal, value.bstrVal);
    // Any nonzero value counts as true, so 1 matches VARIANT_TRUE, which is -1.
    case VT_BOOL: return (item.boolVal != VARIANT_FALSE) == (value.boolVal != VARIANT_FALSE);
    default: return false;
  }
}

}  // namespace controller

// A null pointer adds nothing and is no error.
void TCollectionImpl::append(const VARIANT* value) {
  if (value) m_Items.push_back(ownedCopy(*value));
}

std::size_t TCollectionImpl::position(LONG Index) const {
  // The test for less than 1 comes first, so a negative index does not turn into a huge unsigned
  // one. With three items, 1 to 3 give positions 0 to 2.
  if (Index < 1 || static_cast<std::size_t>(Index) > m_Items.size()) com::fail(E_INVALIDARG);
  return static_cast<std::size_t>(Index - 1);
}

LONG TCollectionImpl::count() { return static_cast<LONG>(m_Items.size()); }

com::ComPtr<IUnknown> TCollectionImpl::newEnum() {
  com::ComPtr<IUnknown> enumerator;
  if (HRESULT hr = com::createSnapshotEnum(m_Items, enumerator.out()); FAILED(hr)) com::fail(hr);
  return enumerator;
}

com::Variant TCollectionImpl::item(LONG Index) { return m_Items[position(Index)]; }

void TCollectionImpl::setItem(LONG Index, const VARIANT& newVal) {
  if (m_ReadOnly) com::fail("Collection is read only");
  // Index check and copy may both throw, and do so before the exchange, leaving the list
  // unchanged. The old value is held until the function ends, so it is released after the
  // notification.
  com::Variant replaced = std::exchange(m_Items[position(Index)], ownedCopy(newVal));
  if (m_OnChange) m_OnChange();
}

// Finds the first equal item and gives its one-based position, or -1 with S_OK when there is none.
HRESULT TCollectionImpl::indexByValue(VARIANT* Value, LONG* Index) {
  if (!Value || !Index) return E_POINTER;
  return errorBoundary(ICollection::iid, [&]() -> HRESULT {
    com::Variant wanted;
    // References are resolved here because sameItem rejects them.
    if (FAILED(VariantCopyInd(&wanted, Value))) com::fail("Failure converting by reference argument");
    *Index = -1;
    for (std::size_t i = 0; i < m_Items.size(); ++i) {
      if (controller::sameItem(m_Items[i], wanted)) {
        *Index = static_cast<LONG>(i + 1);
        break;
      }
    }
    return S_OK;
  });
}
