/*
 * Records which device holds which I/O ports, so that two devices can't claim the same one; the
 * mutex covers both the check and the entry that follows it.
 */
#include "PortResources.h"

#include <algorithm>

namespace kernel::detail {

PortResources& PortResources::instance() {
  static PortResources* resources = new PortResources;  // devices may outlive static destruction
  return *resources;
}

NTSTATUS PortResources::claim(const CDevice& owner, ULONG base, ULONG length) {
  std::lock_guard lock(mutex_);
  const bool taken = std::any_of(claims_.begin(), claims_.end(), [&](const Claim& held) {
    // Ranges exclude their end: 8 ports at 0x300 and 8 at 0x308 don't conflict, since 0x308 <
    // 0x308 is false.
    return held.owner != &owner && base < held.base + held.length && held.base < base + length;
  });
  if (taken) return STATUS_CONFLICTING_ADDRESSES;
  claims_.push_back({&owner, base, length});
  return STATUS_SUCCESS;
}

void PortResources::release(const CDevice& owner) {
  std::lock_guard lock(mutex_);
  // Drops all ranges of the device at once.
  std::erase_if(claims_, [&](const Claim& held) { return held.owner == &owner; });
}

}  // namespace kernel::detail
