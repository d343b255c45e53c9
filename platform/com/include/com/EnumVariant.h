#pragma once
// IEnumVARIANT over a snapshot of items, or over a live collection.
#include <functional>
#include <memory>
#include <vector>

#include "com/Object.h"
#include "com/Variant.h"

namespace com {

// A live source: its current count and item, kept alive by `owner`.
struct LiveItems {
  ComPtr<IUnknown> owner;
  std::function<ULONG()> count;
  std::function<Variant(ULONG index)> at;
};

// The items are copied into a holder that the enumerator (and its clones) keep alive.
HRESULT createSnapshotEnum(std::vector<Variant> items, IUnknown** ppEnum);
HRESULT createLiveEnum(LiveItems source, IUnknown** ppEnum);

}  // namespace com
