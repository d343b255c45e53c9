// A second process for the tests of named objects and mailslots. It runs one
// command, prints its answer on a line, and stays until its input is closed.
#include <cstdio>
#include <cstring>
#include <string>

#include "EchoDriver.h"
#include "kernel/File.h"
#include "kernel/Synch.h"

namespace {

void answer(const std::string& text) {
  std::printf("%s\n", text.c_str());
  // Output to a pipe is buffered in blocks. Without the flush the answer would stay here while
  // main waits for its input to close, and the test would wait for the answer.
  std::fflush(stdout);
}

// Must directly follow the create call, because any later call may replace the last error.
std::string existed() { return GetLastError() == ERROR_ALREADY_EXISTS ? "existed" : "created"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  // Opening a device may need the driver's entry point in this process too, so it is registered
  // before any command runs.
  kernel::registerDriverImage("echo.sys", echo::DriverEntry);
  const std::string command = argv[1];
  const char* name = argv[2];
  if (command == "hold-mutex") {
    HANDLE mutex = CreateMutex(nullptr, TRUE, name);
    answer(mutex ? existed() : "failed");
  } else if (command == "set-event") {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, name);
    SetEvent(event);
    answer(event ? "set" : "failed");
  } else if (command == "event-state") {
    // Asks for a set event, so "created set" means that none was there, while "existed clear"
    // shows another process's state.
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, name);
    std::string how = existed();
    answer(how + (WaitForSingleObject(event, 0) == WAIT_OBJECT_0 ? " set" : " clear"));
  } else if (command == "write-mailslot") {
    HANDLE slot = CreateFile((std::string("\\\\.\\mailslot\\") + name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    int written = 0;
    // Each argument after the name is sent as a message of its own, without its terminator.
    for (int i = 3; i < argc && slot != INVALID_HANDLE_VALUE; ++i) {
      DWORD count = 0;
      written += WriteFile(slot, argv[i], static_cast<DWORD>(std::strlen(argv[i])), &count, nullptr) ? 1 : 0;
    }
    answer("written " + std::to_string(written));
  } else if (command == "open-device") {
    HANDLE device = CreateFile((std::string("\\\\.\\") + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    answer(device != INVALID_HANDLE_VALUE ? "opened" : "error " + std::to_string(GetLastError()));
  } else {
    return 2;
  }
  // Keeps the handles open, and with them the named objects, until the test closes the pipe.
  while (std::getchar() != EOF) {}
  return 0;
}
