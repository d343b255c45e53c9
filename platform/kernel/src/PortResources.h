#pragma once
// The ranges of I/O ports that devices have claimed. A device may claim its own
// ports again; a port that another device holds is a conflict.
#include <mutex>
#include <vector>

#include "kernel/NtStatus.h"

class CDevice;

namespace kernel::detail {

class PortResources {
 public:
  static PortResources& instance();

  // STATUS_CONFLICTING_ADDRESSES when another device holds one of the ports.
  NTSTATUS claim(const CDevice& owner, ULONG base, ULONG length);
  void release(const CDevice& owner);

 private:
  PortResources() = default;
  struct Claim {
    const CDevice* owner;
    ULONG base;
    ULONG length;
  };

  std::mutex mutex_;
  std::vector<Claim> claims_;
};

}  // namespace kernel::detail
