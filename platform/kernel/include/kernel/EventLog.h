#pragma once
// The event logs of the machine root, in its folder "EventLog": the system log
// ("System.log", written by drivers through CEventLog) and the application log
// ("Application.log", written by programs). Both keep one line per entry: the kernel
// clock's time, the source, the message id and the insertion strings.
#include <cstdint>
#include <string>
#include <vector>

#include "base/WinTypes.h"

namespace kernel {

enum class EventLog { System, Application };

struct EventLogEntry {
  std::uint64_t time;  // kernel clock, ms
  std::string source;
  ULONG messageId;
  std::vector<std::string> strings;
};

// A program's entry in the application log: its name as the source, message id 0 and the
// text as the one insertion string. Entries of several processes
// stay whole; a log that cannot be written loses the entry.
void logApplicationEvent(const std::string& source, const std::string& text);

std::vector<EventLogEntry> readEventLog(EventLog log = EventLog::System);

}  // namespace kernel
