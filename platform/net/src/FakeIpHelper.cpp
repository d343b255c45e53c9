/*
 * Answers from public fields that a test sets, counting table reads and recording the destinations
 * asked about; entries that were added show up in later reads.
 */
#include "net/FakeIpHelper.h"

namespace net {

DWORD FakeIpHelper::bestInterface(IPAddr destination, DWORD& index) {
  asked.push_back(destination);
  if (bestInterfaceResult == ERROR_SUCCESS) index = interfaceIndex;
  return bestInterfaceResult;
}

DWORD FakeIpHelper::table(std::vector<MIB_IPNETROW>& out) {
  ++tableReads;
  if (tableResult != ERROR_SUCCESS) return tableResult;
  // The first read adds address 0x020000C6 and the second 0x030000C6, so a size learned from one
  // read is too small for the next.
  if (tableKeepsGrowing)
    rows.push_back(
        {interfaceIndex, 6, {2, 0, 0, 0, 0, 1}, 0x010000C6u + 0x01000000u * tableReads, MIB_IPNET_TYPE_DYNAMIC});
  out = rows;
  return ERROR_SUCCESS;
}

DWORD FakeIpHelper::createEntry(const MIB_IPNETROW& row) {
  if (createResult != ERROR_SUCCESS) return createResult;
  rows.push_back(row);
  return ERROR_SUCCESS;
}

}  // namespace net
