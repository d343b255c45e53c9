/*
 * Opens mailslots and devices by name and carries reads, writes, control requests and their
 * results between handles and the objects behind them. Each call looks its handle up first, and
 * the shared pointer it gets keeps the object alive for the length of the call even if the handle
 * is closed meanwhile. Error codes returned by the objects become the thread's last error and a
 * FALSE result.
 */
#include "kernel/File.h"

#include <optional>
#include <string>

#include "DeviceFile.h"
#include "Event.h"
#include "FileObject.h"
#include "HandleTable.h"
#include "MailslotClient.h"
#include "MailslotName.h"
#include "Wait.h"
#include "kernel/NtStatus.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"

using namespace kernel::detail;

namespace {

// "\\.\name" gives "name".
std::optional<std::string> deviceName(const std::string& path) {
  const std::string prefix = "\\\\.\\";
  // The prefix alone is refused too, as it leaves an empty name.
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return path.substr(prefix.size());
}

}  // namespace

HANDLE CreateFile(const char* name, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD creationDisposition,
                  DWORD flagsAndAttributes, HANDLE) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FileObject> file;
  DWORD error = ERROR_FILE_NOT_FOUND;
  // Tried before the device form, because a local mailslot path also starts with "\\.\" and would
  // pass for a device name.
  if (auto mailslot = mailslotName(name)) {
    if (creationDisposition != OPEN_EXISTING)
      error = ERROR_INVALID_PARAMETER;
    else
      file = MailslotClient::open(*mailslot, error);
  } else if (auto device = deviceName(name)) {
    if (creationDisposition != OPEN_EXISTING)
      error = ERROR_INVALID_PARAMETER;
    else
      file = DeviceFile::open(*device, (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0, error);
  }
  if (!file) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(0);
  return HandleTable::instance().add(file);
}

namespace {

template <class F>
BOOL transfer(HANDLE handle, DWORD* count, OVERLAPPED* overlapped, F&& f) {
  auto file = objectOf<FileObject>(handle);
  if (!file) return FALSE;
  // Reads and writes are synchronous only; DeviceIoControl is the call that passes an OVERLAPPED
  // on.
  if (overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  DWORD error = f(*file, done);
  // Stored before the error is looked at, so the caller gets the count of a failed transfer too.
  if (count) *count = done;
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead, OVERLAPPED* overlapped) {
  return transfer(file, bytesRead, overlapped, [&](FileObject& f, DWORD& done) { return f.read(buffer, size, done); });
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten, OVERLAPPED* overlapped) {
  return transfer(file, bytesWritten, overlapped,
                  [&](FileObject& f, DWORD& done) { return f.write(buffer, size, done); });
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, const void* input, DWORD inputSize, void* output,
                     DWORD outputSize, DWORD* bytesReturned, OVERLAPPED* overlapped) {
  auto file = objectOf<DeviceFile>(device);
  if (!file) return FALSE;
  DWORD returned = 0;
  DWORD error = file->control(ioControlCode, input, inputSize, output, outputSize, returned, overlapped);
  if (bytesReturned) *bytesReturned = returned;
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait) {
  auto file = objectOf<DeviceFile>(device);
  if (!file) return FALSE;
  if (!overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NTSTATUS status;
  // Each round reads status, count and completion event under one hold of the lock, then waits
  // with it released. The status is read again after the wait, since only it decides whether the
  // request is finished.
  for (;;) {
    std::shared_ptr<Event> done;
    {
      std::lock_guard lock(Engine::instance().mutex());
      // Narrowed through 32 unsigned bits to restore the sign: 0xC0000001 becomes a negative
      // status, which NT_SUCCESS rejects.
      status = static_cast<NTSTATUS>(static_cast<std::uint32_t>(overlapped->Internal));
      if (bytesTransferred) *bytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
      if (status == STATUS_PENDING) done = file->completionOf(overlapped);
    }
    if (status != STATUS_PENDING) break;
    // A pending request without a completion event cannot be waited for, so it is reported as
    // incomplete even when wait is set.
    if (!wait || !done) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    waitForObjects({done}, false, INFINITE);
  }
  if (!NT_SUCCESS(status)) {
    SetLastError(RtlNtStatusToDosError(status));
    return FALSE;
  }
  return TRUE;
}

BOOL CancelIo(HANDLE device) {
  auto file = objectOf<DeviceFile>(device);
  if (!file) return FALSE;
  // Passes the caller's thread id, so the device can tell this thread's requests from those of
  // others.
  file->cancel(GetCurrentThreadId());
  return TRUE;
}
