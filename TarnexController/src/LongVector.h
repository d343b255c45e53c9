#pragma once
#include <cstdint>
#include <string>

#include "com/ComError.h"
#include "com/Variant.h"

namespace controller {

// A vector of `count` 32-bit integers from `lowerBound`, its elements written by `fill`;
// the errors name `method`.
template <class Fill>
SAFEARRAY* filledLongVector(const char* method, LONG lowerBound, ULONG count, Fill&& fill) {
  com::SafeArray array(SafeArrayCreateVector(VT_I4, lowerBound, count));
  if (!array.get()) com::fail(std::string(method) + ": Memory allocation error");
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array.get(), &data))) com::fail(std::string(method) + ": Memory access error");
  fill(static_cast<std::int32_t*>(data));
  SafeArrayUnaccessData(array.get());
  return array.Detach();
}

}  // namespace controller
