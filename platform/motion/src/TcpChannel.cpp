/*
 * Gives the client side of a controller connection over two non-blocking TCP sockets, one for
 * command text and one for status blocks. Opening connects the command socket first, then the
 * status socket, and each announces its kind with one byte. Sends, reads and status fetches then
 * poll their socket against the kernel clock. A failed receive or command write sets a shared flag
 * that marks the whole channel as down and cuts later waits short.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>
#include <mutex>

#include "Channel.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace motion {

namespace {

constexpr DWORD kConnectWait = 2000;
constexpr DWORD kStatusWait = 500;
constexpr DWORD kPollStep = 1;
// Number of Sleep(0) rounds before waitUntil changes to sleeps of kPollStep.
constexpr int kYields = 100;

// A non-blocking socket that closes itself.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept {
    // The swap hands the old descriptor to the source, whose destructor closes it.
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Waits on the kernel clock until `ready` or `limit` ms have passed: it yields a while,
// since answers on loopback come within microseconds, then sleeps a step at a time.
template <class Ready>
bool waitUntil(DWORD limit, Ready ready) {
  std::uint64_t start = GetTickCount64();
  // The condition is tested before the time, so a limit of 0 still gives it one try.
  for (int tries = 0; !ready(); ++tries) {
    if (GetTickCount64() - start >= limit) return false;
    Sleep(tries < kYields ? 0 : kPollStep);
  }
  return true;
}

// kNetOk, kConnectFailed when no answer came in time, or `refused`.
short connectTo(const in_addr& address, std::uint16_t port, char kind, short refused, Socket& out) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return refused;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr = address;
  // A non-blocking connect normally reports EINPROGRESS; the outcome is found by the polling
  // below.
  if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) return refused;
  int error = EINPROGRESS;
  bool done = waitUntil(kConnectWait, [&] {
    socklen_t size = sizeof error;
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    // SO_ERROR is 0 both while connecting and after success, so only getpeername, which fails
    // until there is a peer, can prove the connection. A pending attempt leaves error at 0 and the
    // wait goes on.
    if (::getpeername(s.fd(), reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0) return (error = 0), true;
    ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &size);
    return error != 0 && error != EINPROGRESS;
  });
  if (!done) return kConnectFailed;
  // The kind byte must be the first one sent, as the server reads it to choose its loop.
  if (error != 0 || ::send(s.fd(), &kind, 1, MSG_NOSIGNAL) != 1) return refused;
  out = std::move(s);
  return kNetOk;
}

class TcpChannel : public Channel {
 public:
  TcpChannel(Socket command, Socket status) : command_(std::move(command)), status_(std::move(status)) {}

  short send(std::string_view text) override {
    // Held for the whole text, so that partial sends from two threads cannot mix their commands.
    std::lock_guard guard(writeLock_);
    while (!text.empty()) {
      ssize_t sent = ::send(command_.fd(), text.data(), text.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        text.remove_prefix(static_cast<std::size_t>(sent));
      } else if (errno == EAGAIN) {
        // The socket's send buffer is full; the rest of the text is tried again after a step.
        Sleep(kPollStep);
      } else {
        down_ = true;
        return errno == EPIPE || errno == ECONNRESET ? kConnectionShutDown : kSocketError;
      }
    }
    return kNetOk;
  }

  std::string receive(std::uint32_t wait) override {
    std::string text;
    // Returns after the first receive that gives bytes, so an answer may come in pieces and the
    // caller must join them. The result is empty on timeout or when the channel is down.
    waitUntil(wait, [&] { return take(command_, kMaxRead, text) || down_; });
    return text;
  }

  void discard() override {
    std::string dropped;
    while (take(command_, kMaxRead, dropped)) dropped.clear();
  }

  // Gives a whole block, a shorter one if the rest does not come in time, or nothing if the
  // request cannot be sent. Leftover bytes of a late earlier block are drained first, or they
  // would be taken for the start of this one.
  std::vector<std::uint8_t> fetchStatus() override {
    std::lock_guard guard(statusLock_);
    std::string block;
    while (take(status_, kStatusBlockSize, block)) block.clear();
    if (::send(status_.fd(), &kStatusRequest, 1, MSG_NOSIGNAL) != 1) return {};
    // Each piece starts a new kStatusWait. The size test also keeps take from asking for zero
    // bytes, which recv would answer with 0, the sign of a closed peer.
    while (block.size() < kStatusBlockSize &&
           waitUntil(kStatusWait, [&] { return take(status_, kStatusBlockSize - block.size(), block) || down_; }) &&
           !down_) {}
    return {block.begin(), block.end()};
  }

  bool down() const override { return down_; }

 private:
  // Appends what one receive gives; true when it gave bytes.
  bool take(const Socket& socket, std::size_t most, std::string& text) {
    char buffer[kMaxRead];
    ssize_t got = ::recv(socket.fd(), buffer, std::min(most, sizeof buffer), MSG_DONTWAIT);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    // 0 means that the peer closed; EAGAIN and EINTR only mean nothing yet.
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) down_ = true;
    return false;
  }

  Socket command_;
  Socket status_;
  std::mutex writeLock_;
  std::mutex statusLock_;
  // Atomic because readers and writers set and read it without a common lock. It is never cleared,
  // so a new connection needs a new channel.
  std::atomic<bool> down_ = false;
};

}  // namespace

std::unique_ptr<Channel> openTcpChannel(const in_addr& address, std::uint16_t port, short& status) {
  Socket command, statusSocket;
  status = connectTo(address, port, kCommandChannel, kCommandSocketFailed, command);
  if (status == kNetOk) status = connectTo(address, port, kStatusChannel, kStatusSocketFailed, statusSocket);
  // If only the status connection failed, the command socket closes here as it leaves scope.
  if (status != kNetOk) return nullptr;
  return std::make_unique<TcpChannel>(std::move(command), std::move(statusSocket));
}

}  // namespace motion
