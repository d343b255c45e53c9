#pragma once
// The joystick button channel: one fixed-size record per message on a mailslot, written
// by the joystick program and read by the motor control server.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ErrorText.h"
#include "kernel/File.h"
#include "kernel/Mailslot.h"

// One button change, 12 bytes, little-endian.
struct TBtnMsg {
  std::int32_t button;
  std::uint8_t down;  // 1 the button went down, 0 it went up
  std::uint8_t reserved[3];
  std::uint32_t time;  // the writer's tick count
};
static_assert(sizeof(TBtnMsg) == 12);

constexpr const char* kButtonMailslot = "MtrBtnJyPress";
constexpr const char* kButtonEvent = "evtJoyButtonPushed";

// "\\.\mailslot\<name>".
inline std::string MailslotPath(const std::string& shortName) { return "\\\\.\\mailslot\\" + shortName; }

template <class T, int ThrowOnOpenFailure>
class TMailslotBroadcaster {
 public:
  explicit TMailslotBroadcaster(const std::string& shortName)
      : name_(shortName),
        handle_(CreateFile(MailslotPath(shortName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE && ThrowOnOpenFailure)
      throw std::runtime_error("TMailslotBroadcaster constructor failure in CreateFile(" + name_ +
                               "): " + base::systemErrorText(GetLastError()));
  }
  ~TMailslotBroadcaster() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  TMailslotBroadcaster(const TMailslotBroadcaster&) = delete;
  TMailslotBroadcaster& operator=(const TMailslotBroadcaster&) = delete;

  // -1 without a mailslot; 0, or the system error code of a failed write.
  int write(const T& record) {
    if (handle_ == INVALID_HANDLE_VALUE) return -1;
    DWORD written = 0;
    return WriteFile(handle_, &record, sizeof(T), &written, nullptr) ? 0 : static_cast<int>(GetLastError());
  }

 private:
  std::string name_;
  HANDLE handle_;
};

template <class T>
class TMailslotReader {
 public:
  explicit TMailslotReader(const std::string& shortName)
      : name_(shortName), handle_(CreateMailslot(MailslotPath(shortName).c_str(), sizeof(T), 0, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE)
      throw std::runtime_error("TMailslotReader constructor failure in CreateFile(" + name_ +
                               "): " + base::systemErrorText(GetLastError()));
  }
  ~TMailslotReader() { CloseHandle(handle_); }
  TMailslotReader(const TMailslotReader&) = delete;
  TMailslotReader& operator=(const TMailslotReader&) = delete;

  // 1 with a record, 0 when none waits, -1 with `error` set when the read fails. A message
  // of another size is dropped with ERROR_INVALID_DATA.
  int read(T& record, int& error) {
    DWORD next = 0, count = 0;
    if (!GetMailslotInfo(handle_, nullptr, &next, &count, nullptr)) {
      error = static_cast<int>(GetLastError());
      return -1;
    }
    if (count == 0 || next == MAILSLOT_NO_MESSAGE) return 0;
    std::vector<char> message(next);
    DWORD got = 0;
    if (!ReadFile(handle_, message.data(), next, &got, nullptr)) {
      error = static_cast<int>(GetLastError());
      return -1;
    }
    if (got != sizeof(T)) {
      error = ERROR_INVALID_DATA;
      return -1;
    }
    std::memcpy(&record, message.data(), sizeof(T));
    return 1;
  }

 private:
  std::string name_;
  HANDLE handle_;
};
