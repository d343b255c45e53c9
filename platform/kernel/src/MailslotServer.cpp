/*
 * Owns the reading end of a mailslot: an exclusively locked file marks the name as taken, and a
 * bound datagram socket receives the messages. A receiver thread polls the socket, drains it into
 * a queue under the kernel lock and wakes the waiters. read and info drain as well, so they see
 * messages the thread has not got to yet. The destructor stops the thread through an eventfd. The
 * Win32 functions at the end take the lock around info and lastSender, whereas read takes it
 * itself.
 */
#include "MailslotServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HandleTable.h"
#include "MailslotName.h"
#include "RuntimeFolder.h"
#include "kernel/Clock.h"
#include "kernel/Mailslot.h"
#include "trace/Trace.h"

namespace kernel::detail {

namespace {

constexpr DWORD largestMessage = 65536;

void closeAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace

std::shared_ptr<MailslotServer> MailslotServer::create(const std::string& name, DWORD maxMessageSize, DWORD readTimeout,
                                                       DWORD& error) {
  auto path = runtimeFolder(error);
  if (!path) return nullptr;
  int folder = ::open(path->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int lock = folder < 0
                 ? -1
                 : ::openat(folder, mailslotLockFile(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) {
    closeAll({folder});
    error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  // The lock decides who owns the name, so it comes before anything that touches the socket file.
  // It ends with its descriptor, so a reader that dies frees the name.
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    closeAll({folder, lock});
    error = ERROR_ALREADY_EXISTS;
    return nullptr;
  }
  // Zero asks for the largest size: 0 gives 65536, 400 stays 400 and 100000 is cut to 65536.
  const DWORD limit = maxMessageSize ? std::min(maxMessageSize, largestMessage) : largestMessage;
  // A reader that died leaves its socket file behind, and bind would fail on it. Holding the lock
  // shows that no live reader uses it.
  const std::string socketFile = mailslotSocketFile(name);
  ::unlinkat(folder, socketFile.c_str(), 0);
  int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  auto address = mailslotAddress(folder, name);
  int stop = ::eventfd(0, EFD_CLOEXEC);
  // SO_PASSCRED is on before bind, so messages arrive with their sender's credentials, without
  // which drain drops them.
  if (socket < 0 || stop < 0 || ::setsockopt(socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::ftruncate(lock, 0) != 0 ||
      ::pwrite(lock, &limit, sizeof limit, 0) != sizeof limit) {
    closeAll({folder, lock, socket, stop});
    error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return std::shared_ptr<MailslotServer>(
      new MailslotServer(folder, lock, socket, stop, socketFile, limit, readTimeout));
}

// receiver_ is the last member declared, so the thread starts when the fields it uses have been
// built.
MailslotServer::MailslotServer(int folder, int lock, int socket, int stop, std::string socketFile, DWORD maxMessageSize,
                               DWORD readTimeout)
    : folder_(folder),
      lock_(lock),
      socket_(socket),
      stop_(stop),
      socketFile_(std::move(socketFile)),
      maxMessageSize_(maxMessageSize),
      readTimeout_(readTimeout),
      receiver_([this] { receiveLoop(); }) {}

// Must not run with the kernel lock held: the receiver may be waiting for it, and join would never
// return. The socket file is removed while the file lock is still held, so it cannot be that of a
// later reader.
MailslotServer::~MailslotServer() {
  std::uint64_t one = 1;
  if (::write(stop_, &one, sizeof one) == sizeof one)
    receiver_.join();
  else
    receiver_.detach();
  ::unlinkat(folder_, socketFile_.c_str(), 0);
  closeAll({socket_, stop_, lock_, folder_});  // the lock goes last: the name is free again
}

void MailslotServer::receiveLoop() {
  pollfd fds[] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    // Waits without the kernel lock, and a signal does not end the thread.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (fds[0].revents) {
      std::lock_guard lock(Engine::instance().mutex());
      drain();
      wakeWaiters();
    }
  }
}

void MailslotServer::drain() {
  std::vector<unsigned char> buffer(maxMessageSize_);
  for (;;) {
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    // With MSG_TRUNC the result is the message's full length even if it did not fit: 500 bytes
    // against a limit of 400 return 500 and are dropped below.
    ssize_t length = ::recvmsg(socket_, &header, MSG_DONTWAIT | MSG_TRUNC);
    if (length < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const cmsghdr* credentials = CMSG_FIRSTHDR(&header);
    if (!credentials || credentials->cmsg_type != SCM_CREDENTIALS) continue;
    ucred sender{};
    std::memcpy(&sender, CMSG_DATA(credentials), sizeof sender);
    // Messages from processes of another user are dropped silently.
    if (sender.uid != ::getuid()) continue;
    if (static_cast<std::size_t>(length) > buffer.size()) {
      trace::printf("mailslot: dropped a message of %zd bytes from process %d\n", length, sender.pid);
      continue;
    }
    messages_.push_back({{buffer.begin(), buffer.begin() + length}, static_cast<DWORD>(sender.pid)});
  }
}

// Testing takes no message, so the handle stays signalled until reads have emptied the queue.
bool MailslotServer::signalledFor(DWORD, std::uint32_t) { return !messages_.empty(); }

DWORD MailslotServer::read(void* buffer, DWORD size, DWORD& bytesRead) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  drain();
  // Without a deadline the wait is endless. A timeout of 0 makes the deadline now, so an empty
  // queue gives ERROR_SEM_TIMEOUT without blocking.
  std::optional<std::uint64_t> deadline;
  if (readTimeout_ != MAILSLOT_WAIT_FOREVER) deadline = clock().now() + readTimeout_;
  while (messages_.empty()) {
    if (deadline && clock().now() >= *deadline) return ERROR_SEM_TIMEOUT;
    addWaiter(self);
    // Waking does not promise a message, as another reader may have taken it, so the loop tests
    // the queue again.
    engine.block(lock, self, deadline);
    removeWaiter(self);
    drain();
  }
  const Message& next = messages_.front();
  // The message stays at the head, so the caller can learn its size from GetMailslotInfo and read
  // again with a larger buffer.
  if (next.bytes.size() > size) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, next.bytes.data(), next.bytes.size());
  bytesRead = static_cast<DWORD>(next.bytes.size());
  // Kept for GetMailslotClientProcessId, which gives 0 until a first message has been read.
  lastSender_ = next.sender;
  messages_.pop_front();
  return 0;
}

void MailslotServer::info(DWORD* maxMessageSize, DWORD* nextSize, DWORD* messageCount, DWORD* readTimeout) {
  drain();
  if (maxMessageSize) *maxMessageSize = maxMessageSize_;
  if (nextSize)
    *nextSize = messages_.empty() ? MAILSLOT_NO_MESSAGE : static_cast<DWORD>(messages_.front().bytes.size());
  if (messageCount) *messageCount = static_cast<DWORD>(messages_.size());
  if (readTimeout) *readTimeout = readTimeout_;
}

}  // namespace kernel::detail

using namespace kernel::detail;

HANDLE CreateMailslot(const char* name, DWORD maxMessageSize, DWORD readTimeout, SECURITY_ATTRIBUTES*) {
  auto key = name ? mailslotName(name) : std::nullopt;
  if (!key) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = 0;
  auto server = MailslotServer::create(*key, maxMessageSize, readTimeout, error);
  if (!server) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return HandleTable::instance().add(server);
}

BOOL GetMailslotInfo(HANDLE mailslot, DWORD* maxMessageSize, DWORD* nextSize, DWORD* messageCount, DWORD* readTimeout) {
  auto server = objectOf<MailslotServer>(mailslot);
  if (!server) return FALSE;
  std::lock_guard lock(Engine::instance().mutex());
  server->info(maxMessageSize, nextSize, messageCount, readTimeout);
  return TRUE;
}

BOOL GetMailslotClientProcessId(HANDLE mailslot, DWORD* processId) {
  auto server = objectOf<MailslotServer>(mailslot);
  if (!server || !processId) {
    if (server) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(Engine::instance().mutex());
  *processId = server->lastSender();
  return TRUE;
}
