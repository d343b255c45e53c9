/*
 * Checks the callers' pointers and lengths, then forwards to whichever helper is installed, the
 * netlink one by default. A scope swaps that pointer and puts the old one back when it ends, so
 * nested scopes must end in reverse order of their start. The installed helper is borrowed and has
 * to outlive its scope.
 */
#include "net/IpHelper.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace net {
namespace {

// Returned by reference, so that a scope can both read the pointer and replace it.
IpHelper*& installed() {
  static NetlinkIpHelper netlink;
  static IpHelper* helper = &netlink;
  return helper;
}

}  // namespace

ScopedIpHelper::ScopedIpHelper(IpHelper& helper) : previous_(installed()) { installed() = &helper; }

ScopedIpHelper::~ScopedIpHelper() { installed() = previous_; }

DWORD errorOfErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case EPERM:
    case EACCES: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOBUFS: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
    case EAFNOSUPPORT: return ERROR_INVALID_PARAMETER;
    case ENODEV:
    case ENXIO: return ERROR_DEV_NOT_EXIST;
    case ENETUNREACH:
    case EHOSTUNREACH: return ERROR_NETWORK_UNREACHABLE;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace net

DWORD GetBestInterface(IPAddr destination, DWORD* index) {
  if (!index) return ERROR_INVALID_PARAMETER;
  return net::installed()->bestInterface(destination, *index);
}

DWORD GetIpNetTable(MIB_IPNETTABLE* table, ULONG* size, BOOL) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<MIB_IPNETROW> rows;
  if (DWORD result = net::installed()->table(rows); result != ERROR_SUCCESS) return result;
  if (rows.empty()) return ERROR_NO_DATA;
  // One row needs 4 + 24 = 28 bytes, two need 52. The table is read anew on each call, so a size
  // from an earlier call may no longer be enough.
  ULONG needed = static_cast<ULONG>(offsetof(MIB_IPNETTABLE, table) + rows.size() * sizeof(MIB_IPNETROW));
  if (!table || *size < needed) {
    *size = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  table->dwNumEntries = static_cast<DWORD>(rows.size());
  std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IPNETROW));
  return ERROR_SUCCESS;
}

DWORD CreateIpNetEntry(MIB_IPNETROW* row) {
  // The length later decides how many bytes are read from the 8-byte address array, so 9 is
  // refused here.
  if (!row || row->dwPhysAddrLen > MAXLEN_PHYSADDR) return ERROR_INVALID_PARAMETER;
  return net::installed()->createEntry(*row);
}
