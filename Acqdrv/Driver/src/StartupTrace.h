#pragma once
// The trace lines of the device's start: each goes to the debugger and, while a
// start-up log is open, is appended to it unchanged.
#include <fstream>
#include <string>

class StartupTrace {
 public:
  // Opens (creating it when missing) the file for appending; without success there is no log.
  void OpenLog(const std::string& path);
  void Line(const char* text);

 private:
  std::ofstream log_;
};
