#pragma once
// Reading a property of an early-bound interface in one call; a failure throws ComError.
#include "com/ComError.h"
#include "com/ComPtr.h"

namespace com {

template <class T, class I>
T get(I* object, HRESULT (I::*property)(T*)) {
  T value{};
  COM_CHECK((object->*property)(&value));
  return value;
}

template <class T, class I>
ComPtr<T> getObject(I* object, HRESULT (I::*property)(T**)) {
  ComPtr<T> value;
  COM_CHECK((object->*property)(value.out()));
  return value;
}

}  // namespace com
