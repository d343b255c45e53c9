#pragma once
// The system event log: entries with a message id and insertion strings, kept
// under the machine root for every process. A device's entries name the device,
// which the message texts use as %1; the insertion strings are %2 onwards.
#include <cstdint>
#include <string>
#include <vector>

#include "base/WinTypes.h"

class CDevice;

class CEventLog {
 public:
  explicit CEventLog(const CDevice& device);
  void LogError(ULONG messageId, ULONG count, const char* const* strings);

 private:
  std::string source_;
};

namespace kernel {

struct EventLogEntry {
  std::uint64_t time;  // kernel clock, ms
  std::string source;
  ULONG messageId;
  std::vector<std::string> strings;
};

std::vector<EventLogEntry> readEventLog();

}  // namespace kernel
