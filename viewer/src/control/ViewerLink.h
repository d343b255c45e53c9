#pragma once
// How the library's drawing objects reach their viewer control without keeping it alive.
#include <memory>

namespace viewer {

class ViewCtlObject;

using ViewerLink = std::weak_ptr<ViewCtlObject*>;

// The control, or null once it has gone.
inline ViewCtlObject* viewerOf(const ViewerLink& link) {
  auto locked = link.lock();
  return locked ? *locked : nullptr;
}

}  // namespace viewer
