#pragma once
// Base of every object a handle can name.

namespace kernel::detail {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // The handle that named this object was closed (each handle names its own object
  // or shares it with internal references only).
  virtual void handleClosed() {}
};

}  // namespace kernel::detail
