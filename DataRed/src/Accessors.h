#pragma once
// The tag every class keeps for its clients.
#include <utility>

#include "com/Com.h"

namespace spectrel {

// Keeps the new tag by value: a by-reference tag would outlive what it points at.
inline void putTag(com::Variant& tag, const VARIANT& value) {
  com::Variant copy;
  if (HRESULT hr = VariantCopyInd(&copy, &value); FAILED(hr)) com::fail(hr);
  com::Variant previous = std::exchange(tag, std::move(copy));  // released once the new tag is in place
}

}  // namespace spectrel
