/*
 * Sends trace text to the debugger and the optional log, flushing after each line so that none
 * waits in the stream's buffer.
 */
#include "StartupTrace.h"

#include "fs/FindCaseInsensitive.h"
#include "kernel/Debug.h"

void StartupTrace::OpenLog(const std::string& path) {
  log_.open(fs::findCaseInsensitive(path), std::ios::out | std::ios::app | std::ios::binary);
}

void StartupTrace::Line(const char* text) {
  DbgPrint("%s", text);
  if (log_.is_open()) log_ << text << std::flush;
}
