/*
 * Turns address texts into binary form and pins an IP address to a hardware address in the
 * system's ARP table. AddStaticArpEntry parses both texts, looks for a row that already matches,
 * and creates a static one only if it finds none. It either returns true or throws, whereas
 * BestInterfaceIndex hands the system's error code back to its caller.
 */
#include "motorlink/IpUtils.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/ErrorText.h"

namespace {

constexpr ULONG kFirstTableSize = 2048;
constexpr int kTableCalls = 5;

}  // namespace

IPAddr ParseIpAddress(const std::string& text) {
  int numbers[4];
  if (std::sscanf(text.c_str(), "%d.%d.%d.%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]) < 4)
    throw std::runtime_error("Invalid ip address");
  BYTE bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(numbers[i]);
  IPAddr address;
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

DWORD BestInterfaceIndex(const std::string& address, DWORD& index) {
  return GetBestInterface(ParseIpAddress(address), &index);
}

// Returns the number of separators, not of parts, and drops empty pieces: "a--b" split at "-"
// returns 2 and appends "a" and "b". Text without the separator appends nothing.
int SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& parts) {
  int found = 0;
  std::size_t from = 0;
  for (std::size_t at; !separator.empty() && (at = text.find(separator, from)) != std::string::npos;
       from = at + separator.size()) {
    ++found;
    if (at > from) parts.push_back(text.substr(from, at - from));
  }
  if (found > 0 && from < text.size()) parts.push_back(text.substr(from));
  return found;
}

void ParseHardwareAddress(const std::string& text, std::vector<BYTE>& bytes) {
  std::vector<std::string> parts;
  SplitText(text, "-", parts);
  for (const std::string& part : parts) {
    unsigned value = 0;
    if (std::sscanf(part.c_str(), "%x", &value) == 1) bytes.push_back(static_cast<BYTE>(value));
  }
  // This limit also protects the copy into the fixed bPhysAddr array in AddStaticArpEntry.
  if (bytes.size() > MAXLEN_PHYSADDR) throw std::runtime_error("Invalid hardware address");
}

bool ArpRowMatches(const MIB_IPNETROW& row, DWORD index, IPAddr address, DWORD length, const BYTE* bytes) {
  return row.dwPhysAddrLen == length && std::memcmp(row.bPhysAddr, bytes, length) == 0 && row.dwIndex == index &&
         row.dwAddr == address;
}

bool AddStaticArpEntry(DWORD index, const std::string& address, const std::string& hardwareAddress) {
  IPAddr ip = ParseIpAddress(address);
  std::vector<BYTE> bytes;
  ParseHardwareAddress(hardwareAddress, bytes);
  std::vector<std::uint64_t> buffer(kFirstTableSize / sizeof(std::uint64_t));
  auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
  ULONG size = kFirstTableSize;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  for (int call = 0; call < kTableCalls && result == ERROR_INSUFFICIENT_BUFFER; ++call) {
    if (call > 0) {
      // GetIpNetTable has put the needed byte count in size; it is rounded up to whole 8-byte
      // words, so 2049 bytes become 257 words. The table may grow between calls, hence the
      // repeated tries.
      buffer.assign((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
      table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
    }
    result = GetIpNetTable(table, &size, FALSE);
  }
  // An empty table, or one that still does not fit after the last try, is no failure: the search
  // is skipped and the row is created.
  if (result != ERROR_SUCCESS && result != ERROR_NO_DATA && result != ERROR_INSUFFICIENT_BUFFER)
    throw std::runtime_error("Error retrieving arp table: " + base::systemErrorText(result));
  if (result == ERROR_SUCCESS) {
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
      if (ArpRowMatches(table->table[i], index, ip, static_cast<DWORD>(bytes.size()), bytes.data())) return true;
  }
  MIB_IPNETROW row{index, static_cast<DWORD>(bytes.size()), {}, ip, MIB_IPNET_TYPE_STATIC};
  std::memcpy(row.bPhysAddr, bytes.data(), bytes.size());
  if (DWORD created = CreateIpNetEntry(&row); created != ERROR_SUCCESS)
    throw std::runtime_error("Error creating arp table entry: " + base::systemErrorText(created));
  return true;
}
