/*
 * Connects to a mailslot's datagram socket and sends each write as one message. open learns from
 * the lock file whether a reader is alive and how large a message it takes, and write enforces
 * that limit. Once the runtime folder is known, a failure to open is reported as
 * ERROR_FILE_NOT_FOUND.
 */
#include "MailslotClient.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "MailslotName.h"
#include "RuntimeFolder.h"

namespace kernel::detail {

std::shared_ptr<MailslotClient> MailslotClient::open(const std::string& name, DWORD& error) {
  auto path = runtimeFolder(error);
  if (!path) return nullptr;
  error = ERROR_FILE_NOT_FOUND;
  int folder = ::open(path->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return nullptr;
  int lock = ::openat(folder, mailslotLockFile(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Being refused a shared lock is the sign of a reader; if it is granted there is none, and
  // closing the descriptor gives it up.
  DWORD maxMessageSize = 0;
  // The reader holds the lock file exclusively for as long as it lives.
  bool hasReader = lock >= 0 && ::flock(lock, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
                   ::pread(lock, &maxMessageSize, sizeof maxMessageSize, 0) == sizeof maxMessageSize;
  int socket = -1;
  if (hasReader) {
    socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The address goes through the folder's descriptor, which therefore stays open until after
    // connect.
    auto address = mailslotAddress(folder, name);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(socket);
      socket = -1;
    }
  }
  if (lock >= 0) ::close(lock);
  ::close(folder);
  if (socket < 0) return nullptr;
  return std::shared_ptr<MailslotClient>(new MailslotClient(socket, maxMessageSize));
}

MailslotClient::~MailslotClient() { ::close(socket_); }

DWORD MailslotClient::write(const void* buffer, DWORD size, DWORD& bytesWritten) {
  if (size > maxMessageSize_) return ERROR_INVALID_PARAMETER;
  for (;;) {
    if (::send(socket_, buffer, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size)) {
      bytesWritten = size;
      return 0;
    }
    // An interrupted send has queued nothing, so repeating it cannot deliver the message twice.
    if (errno != EINTR) return ERROR_FILE_NOT_FOUND;
  }
}

}  // namespace kernel::detail
