/*
 * Answers a system error code with a fixed English message from a table in the program, without
 * asking the operating system, so the text does not vary with platform or locale. The table is
 * built on the first call and only read afterwards, so concurrent callers need no lock of their
 * own. A code missing from it gives an empty string, which callers must be ready for.
 */
#include "base/ErrorText.h"

#include <unordered_map>

namespace base {

// Pass the bare code: 5 finds "Access is denied.", while the HRESULT 0x80070005 matches no entry.
// Success has a text too, so a non-empty answer does not mean failure.
std::string systemErrorText(DWORD code) {
  // Not every constant has an entry; ERROR_NOT_READY and ERROR_TIMEOUT, for example, have none.
  // Keep the keys unique, since a repeated one is dropped without a compile error. Placeholders
  // such as %1 are returned unfilled.
  static const std::unordered_map<LONG, const char*> texts = {
      {ERROR_SUCCESS, "The operation completed successfully."},
      {ERROR_INVALID_FUNCTION, "Incorrect function."},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {ERROR_INVALID_HANDLE, "The handle is invalid."},
      {ERROR_INVALID_DATA, "The data is invalid."},
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
      {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
      {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
      {ERROR_DEV_NOT_EXIST, "The specified network resource or device is no longer available."},
      {ERROR_BUSY, "The requested resource is in use."},
      {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
      {ERROR_MORE_DATA, "More data is available."},
      {ERROR_MR_MID_NOT_FOUND,
       "The system cannot find message text for message number 0x%1 in the message file for %2."},
      {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
      {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
      {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
      {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
      {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
      {ERROR_OPERATION_ABORTED,
       "The I/O operation has been aborted because of either a thread exit or an application request."},
      {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
      {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
      {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service."},
      {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
      {ERROR_SERVICE_DISABLED,
       "The service cannot be started, either because it is disabled or because it has no enabled devices "
       "associated with it."},
      {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
      {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started."},
      {ERROR_SERVICE_MARKED_FOR_DELETE, "The specified service has been marked for deletion."},
      {ERROR_SERVICE_EXISTS, "The specified service already exists."},
      {ERROR_NO_SYSTEM_RESOURCES, "Insufficient system resources exist to complete the requested service."},
      {ERROR_INVALID_USER_BUFFER, "The supplied user buffer is not valid for the requested operation."},
  };
  // The keys are LONG like the constants, so the code is cast to match; values above 0x7FFFFFFF
  // turn negative and find nothing.
  auto it = texts.find(static_cast<LONG>(code));
  // The explicit std::string makes both branches a string, so the caller gets its own copy of the
  // text.
  return it == texts.end() ? std::string() : it->second;
}

}  // namespace base
