#pragma once
// An address-resolution table in memory, with results a test sets.
#include <vector>

#include "net/IpHelper.h"

namespace net {

class FakeIpHelper : public IpHelper {
 public:
  DWORD bestInterface(IPAddr destination, DWORD& index) override;
  DWORD table(std::vector<MIB_IPNETROW>& rows) override;
  DWORD createEntry(const MIB_IPNETROW& row) override;

  DWORD bestInterfaceResult = 0;
  DWORD interfaceIndex = 1;
  DWORD tableResult = 0;           // a failure here is answered instead of the rows
  DWORD createResult = 0;          // a failure here refuses every new entry
  bool tableKeepsGrowing = false;  // each read finds one more row than the last
  std::vector<MIB_IPNETROW> rows;
  std::vector<IPAddr> asked;
  int tableReads = 0;
};

}  // namespace net
