#pragma once
// Reading members of the data objects in one call.
#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace viewer {

template <class T, class I>
T get(I* object, HRESULT (I::*property)(T*)) {
  T value{};
  COM_CHECK((object->*property)(&value));
  return value;
}

template <class T, class I>
com::ComPtr<T> getObject(I* object, HRESULT (I::*property)(T**)) {
  com::ComPtr<T> value;
  COM_CHECK((object->*property)(value.out()));
  return value;
}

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

}  // namespace viewer
