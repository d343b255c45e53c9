/*
 * Links children to their owner and mirrors outside references to a child onto that owner, so that
 * someone holding only a child still keeps the owner alive. It also traces failed checks and
 * calls.
 */
#include "OwnedObject.h"

namespace spectrel {

void consistencyFailure(const char* expression, const char* file, int line, HRESULT hr) {
  // S_OK marks a failed condition with no error code to describe.
  if (hr == S_OK) {
    trace::printf("Spectrel consistency check failed: %s (%s:%d)", expression, file, line);
    return;
  }
  std::string text = com::systemMessage(hr);
  if (text.empty()) text = com::hresultHex(hr);
  trace::printf("Spectrel call failed: %s: %s (%s:%d)", expression, text.c_str(), file, line);
}

OwnedObjectBase* ownedObjectOf(IUnknown* p) { return com::implementationOf<OwnedObjectBase>(p); }

void AcceptChild(IUnknown* owner, IUnknown* child, ULONG childRefCount) {
  SPECTREL_CHECK(child != nullptr && childRefCount > 0);
  OwnedObjectBase* owned = ownedObjectOf(child);
  if (!owned) throw SpectrelError("Accept child: object is not owned");
  if (owned->owner()) throw SpectrelError("Accept child: object with parent attempt to accept parent");
  // Counting starts at 1, so one child reference is not mirrored: a count of 3 adds two references
  // to the owner. DetachChild must be given the matching count to take them back.
  for (ULONG i = 1; i < childRefCount; ++i) owner->AddRef();
  owned->setOwner(owner);
}

void DetachChild(IUnknown* owner, IUnknown* child, ULONG childRefCount) {
  OwnedObjectBase* owned = ownedObjectOf(child);
  if (!owned || owned->owner() != owner) throw SpectrelError("DetachChild: attempt to DetachChild who is not a child");
  owned->setOwner(nullptr);
  for (ULONG i = 1; i < childRefCount; ++i) owner->Release();
}

}  // namespace spectrel
