#pragma once
// The IP helper functions the system uses: the local interface that reaches an address,
// the address-resolution (neighbour) table, and static entries in it. They go to the
// process's IpHelper: netlink unless a scope installs another (a fake in tests).
#include <vector>

#include "base/WinTypes.h"

using IPAddr = DWORD;  // network byte order

constexpr DWORD MAXLEN_PHYSADDR = 8;
constexpr DWORD MIB_IPNET_TYPE_OTHER = 1;
constexpr DWORD MIB_IPNET_TYPE_INVALID = 2;
constexpr DWORD MIB_IPNET_TYPE_DYNAMIC = 3;
constexpr DWORD MIB_IPNET_TYPE_STATIC = 4;
constexpr DWORD ERROR_NO_DATA = 232;
constexpr DWORD ERROR_NETWORK_UNREACHABLE = 1231;

struct MIB_IPNETROW {
  DWORD dwIndex;
  DWORD dwPhysAddrLen;
  BYTE bPhysAddr[MAXLEN_PHYSADDR];
  DWORD dwAddr;
  DWORD dwType;
};

struct MIB_IPNETTABLE {
  DWORD dwNumEntries;
  MIB_IPNETROW table[1];
};

DWORD GetBestInterface(IPAddr destination, DWORD* index);
// ERROR_INSUFFICIENT_BUFFER with the size needed in *size when the table does not fit;
// ERROR_NO_DATA when it is empty.
DWORD GetIpNetTable(MIB_IPNETTABLE* table, ULONG* size, BOOL sorted);
// Needs CAP_NET_ADMIN: ERROR_ACCESS_DENIED without it.
DWORD CreateIpNetEntry(MIB_IPNETROW* row);

namespace net {

class IpHelper {
 public:
  virtual ~IpHelper() = default;
  virtual DWORD bestInterface(IPAddr destination, DWORD& index) = 0;
  // The rows of the table, or a system error code.
  virtual DWORD table(std::vector<MIB_IPNETROW>& rows) = 0;
  virtual DWORD createEntry(const MIB_IPNETROW& row) = 0;
};

// Answers from the kernel's routing and neighbour tables over netlink.
class NetlinkIpHelper : public IpHelper {
 public:
  DWORD bestInterface(IPAddr destination, DWORD& index) override;
  DWORD table(std::vector<MIB_IPNETROW>& rows) override;
  DWORD createEntry(const MIB_IPNETROW& row) override;
};

// Makes `helper` the process's while it lives.
class ScopedIpHelper {
 public:
  explicit ScopedIpHelper(IpHelper& helper);
  ~ScopedIpHelper();
  ScopedIpHelper(const ScopedIpHelper&) = delete;
  ScopedIpHelper& operator=(const ScopedIpHelper&) = delete;

 private:
  IpHelper* previous_;
};

// The system error code for an errno value.
DWORD errorOfErrno(int error);

}  // namespace net
