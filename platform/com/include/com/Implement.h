#pragma once
// Support for the generated implementation bases (IFooImpl<Derived>): each member of an
// interface checks its returned-value pointer, runs the class's own member with plain C++
// types inside the error boundary, and hands the value out.
#include <string_view>
#include <utility>

#include "com/ComError.h"
#include "com/Dispatch.h"

namespace com::impl {

// Runs a member body under the error boundary of class D: its static
// `errorBoundary(iid, body)` when it declares one, else the plain boundary with no source.
template <class D, class Body>
HRESULT boundary(REFIID iid, Body&& body) noexcept {
  if constexpr (requires { D::errorBoundary(iid, body); }) {
    return D::errorBoundary(iid, std::forward<Body>(body));
  } else {
    return com::boundary(iid, {}, std::forward<Body>(body));
  }
}

inline void store(VARIANT* out, Variant value) {
  VariantClear(out);
  *out = value.Detach();
}
inline void store(BSTR* out, Bstr value) { *out = value.Detach(); }
template <class I>
void store(I** out, ComPtr<I> value) {
  *out = value.detach();
}
inline void storeFlag(VARIANT_BOOL* out, bool value) { *out = value ? VARIANT_TRUE : VARIANT_FALSE; }
template <class T>
void store(T* out, T value) {
  *out = value;
}

// Passes on the failure of a call that reported its own error information.
inline void passOn(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  if (auto info = takeErrorInfo()) throw ComError(hr, info->description, info->source, info->iid);
  fail(hr);
}

}  // namespace com::impl
