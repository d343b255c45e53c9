#pragma once
// A driver's entries in the system event log (kernel/EventLog.h): they name the device,
// which the message texts use as %1; the insertion strings are %2 onwards.
#include <string>

#include "kernel/EventLog.h"

class CDevice;

class CEventLog {
 public:
  explicit CEventLog(const CDevice& device);
  void LogError(ULONG messageId, ULONG count, const char* const* strings);

 private:
  std::string source_;
};
