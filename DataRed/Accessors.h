#pragma once
// The simple property getters the classes share; each caller names its own refusal.
#include <type_traits>
#include <utility>

#include "com/Com.h"

namespace spectrel {

// Copies a value out; a null target gives ifNull.
template <class T>
HRESULT getValue(T* out, const std::type_identity_t<T>& value, HRESULT ifNull) {
  if (!out) return ifNull;
  *out = value;
  return S_OK;
}

inline HRESULT getFlag(VARIANT_BOOL* out, bool flag, HRESULT ifNull) {
  return getValue(out, flag ? VARIANT_TRUE : VARIANT_FALSE, ifNull);
}

// Copies text out; a null target gives ifNull.
inline HRESULT getText(BSTR* out, const com::Bstr& text, HRESULT ifNull) {
  if (!out) return ifNull;
  *out = text.Copy();
  return S_OK;
}

// Copies text out into a target that must be present and empty, else refusal.
inline HRESULT getTextIntoEmpty(BSTR* out, const com::Bstr& text, HRESULT refusal) {
  if (!out || *out) return refusal;
  *out = text.Copy();
  return S_OK;
}

// Hands out an owned child through interface I into a target that must be present and empty,
// else refusal; without a child the target stays empty.
template <class I, class T>
HRESULT handOutChild(I** out, const com::ComPtr<T>& child, HRESULT refusal) {
  if (!out || *out) return refusal;
  if (child) {
    I* p = child.get();
    p->AddRef();
    *out = p;
  }
  return S_OK;
}

// Copies the tag out; a null target gives E_POINTER.
inline HRESULT getTag(VARIANT* out, const com::Variant& tag) {
  if (!out) return E_POINTER;
  VariantClear(out);
  return tag.copyTo(out);
}

// Keeps the new tag by value: a by-reference tag would outlive what it points at.
inline void putTag(com::Variant& tag, const VARIANT& value) {
  com::Variant copy;
  if (HRESULT hr = VariantCopyInd(&copy, &value); FAILED(hr)) com::fail(hr);
  com::Variant previous = std::exchange(tag, std::move(copy));  // released once the new tag is in place
}

}  // namespace spectrel
