#pragma once
// What a handle from CreateFile names. Each kind answers the calls it serves and
// refuses the rest with ERROR_INVALID_FUNCTION.
#include "Waitable.h"
#include "kernel/File.h"

namespace kernel::detail {

class FileObject : public Waitable {
 public:
  // Each returns 0 or a system error code.
  virtual DWORD read(void*, DWORD, DWORD&) { return ERROR_INVALID_FUNCTION; }
  virtual DWORD write(const void*, DWORD, DWORD&) { return ERROR_INVALID_FUNCTION; }

  bool signalledFor(DWORD, std::uint32_t) override { return false; }
  DWORD take(DWORD, std::uint32_t) override { return 0; }
};

}  // namespace kernel::detail
