#pragma once
// Reading members of the data objects in one call.
#include "com/Com.h"
#include "com/Properties.h"
#include "interfaces/Spectrel.h"

namespace viewer {

using com::get;
using com::getObject;

// Item n (from 1) of a collection.
template <class T, class C>
com::ComPtr<T> itemOf(C* collection, LONG n) {
  com::ComPtr<T> item;
  if constexpr (requires(T * *out) { collection->get_Item(n, out); })
    COM_CHECK(collection->get_Item(n, item.out()));
  else
    COM_CHECK(collection->get_Item(com::Variant(n), item.out()));
  return item;
}

template <class C>
LONG countOf(C* collection) {
  return get(collection, &C::get_Count);
}

// The object a Variant holds, by reference or by value, or null.
inline IUnknown* objectIn(const VARIANT* value) {
  while (value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
  if (value->vt == (VT_BYREF | VT_DISPATCH)) return *value->ppdispVal;
  return value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
}

// The binding object a data object holds in its ObjectRef, or null.
template <class T>
com::ComPtr<IDispatch> bindingOf(T* object) {
  return getObject(object, &T::get_ObjectRef);
}

inline bool flag(VARIANT_BOOL value) { return value != VARIANT_FALSE; }

// Runs one step of a routine that skips its failing steps; the error is left behind.
template <class Step>
void skipFailure(Step&& body) {
  try {
    body();
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

// Calls `visit` with each dataset of the document, in order; a dataset that cannot be read
// or a visit that fails is skipped.
template <class Visit>
void forEachDataset(IEDoc* doc, Visit&& visit) {
  com::ComPtr<IDatasetCollection> datasets;
  skipFailure([&] { datasets = getObject(doc, &IEDoc::get_Datasets); });
  LONG count = 0;
  skipFailure([&] { count = datasets ? countOf(datasets.get()) : 0; });
  for (LONG d = 1; d <= count; ++d) skipFailure([&] { visit(itemOf<ISpectrumDataset>(datasets.get(), d)); });
}

}  // namespace viewer
