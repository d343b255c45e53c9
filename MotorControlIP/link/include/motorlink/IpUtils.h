#pragma once
// Address parsing and the static address-resolution entry for the controller.
#include <string>
#include <vector>

#include "base/WinTypes.h"
#include "net/IpHelper.h"

// Four numbers joined by "."; each gives one byte, in order. Throws "Invalid ip address".
IPAddr ParseIpAddress(const std::string& text);
// The IP helper's result (0 = success) and the index of the interface that reaches the address.
DWORD BestInterfaceIndex(const std::string& address, DWORD& index);
// The non-empty pieces between separators; none when the separator does not occur. The
// number of separators found.
int SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& parts);
// Hexadecimal bytes joined by "-"; throws "Invalid hardware address" for more than 8.
void ParseHardwareAddress(const std::string& text, std::vector<BYTE>& bytes);
bool ArpRowMatches(const MIB_IPNETROW& row, DWORD index, IPAddr address, DWORD length, const BYTE* bytes);
// Makes sure the table holds a static entry for the address and hardware address on the
// interface. Throws "Error retrieving arp table: %s" and "Error creating arp table entry: %s".
bool AddStaticArpEntry(DWORD index, const std::string& address, const std::string& hardwareAddress);
