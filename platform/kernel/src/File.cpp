#include "kernel/File.h"

#include <string>

#include "FileObject.h"
#include "HandleTable.h"
#include "MailslotClient.h"
#include "MailslotName.h"

using namespace kernel::detail;

HANDLE CreateFile(const char* name, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD creationDisposition, DWORD,
                  HANDLE) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<FileObject> file;
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (auto mailslot = mailslotName(name)) {
        if (creationDisposition != OPEN_EXISTING)
            error = ERROR_INVALID_PARAMETER;
        else
            file = MailslotClient::open(*mailslot, error);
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
    if (!file)
        return FALSE;
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    DWORD error = f(*file, done);
    if (count)
        *count = done;
    if (error) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead, OVERLAPPED* overlapped) {
    return transfer(file, bytesRead, overlapped,
                    [&](FileObject& f, DWORD& done) { return f.read(buffer, size, done); });
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten, OVERLAPPED* overlapped) {
    return transfer(file, bytesWritten, overlapped,
                    [&](FileObject& f, DWORD& done) { return f.write(buffer, size, done); });
}
