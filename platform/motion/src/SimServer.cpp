/*
 * Serves a simulated controller over loopback TCP, with one accepting thread and one more thread
 * for each connection. The first byte a client sends chooses between the command loop, which feeds
 * text to a session and sends its answers when they fall due, and the status loop, which returns
 * one block per request byte. The set of open sockets is shared under a lock. Shutdown relies on a
 * pipe that wakes the waiting threads and on shutting down the sockets, before the threads are
 * joined.
 */
#include "motion/SimServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>

#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace motion {

namespace {

// Longest sleep, in ms, while an answer is pending; it bounds how long new input or a closed
// connection goes unnoticed.
constexpr std::uint64_t kDueStep = 5;

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a vanished peer into a
// false result instead of a SIGPIPE that would end the process.
bool sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

// With port 0 the system picks a free port, which getsockname then reads back into the address for
// port_.
SimServer::SimServer(std::shared_ptr<Sim6K4> simulator, std::uint16_t port) : simulator_(std::move(simulator)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      ::pipe2(stop_, O_CLOEXEC) != 0) {
    // Copied before close, which may overwrite errno. The destructor does not run when a
    // constructor throws, so the listener is closed by hand.
    std::string error = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error);
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listener and the stop pipe at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

SimServer::~SimServer() {
  char byte = 0;
  // The byte is never read, so the pipe stays readable and wakes every thread that polls it, now
  // or later.
  [[maybe_unused]] ssize_t written = ::write(stop_[1], &byte, 1);
  // Joined first: after this no thread adds to threads_, so the loop below can walk it without the
  // lock. Holding the lock there would deadlock with serve, which needs it to finish.
  acceptor_.join();
  dropConnections();
  for (auto& thread : threads_) thread.join();
  for (int fd : {listener_, stop_[0], stop_[1]}) ::close(fd);
}

void SimServer::dropConnections() {
  std::lock_guard guard(lock_);
  // Only shuts down; serve still owns the descriptor and closes it once its loop sees the end.
  for (int socket : open_) ::shutdown(socket, SHUT_RDWR);
}

// False means stop, even if the socket is readable too. A hang-up or error on the socket gives
// true, and the caller's next recv reports it.
bool SimServer::waitReadable(int socket) {
  pollfd fds[] = {{socket, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {}
  return !(fds[1].revents & POLLIN);
}

void SimServer::acceptLoop() {
  while (waitReadable(listener_)) {
    int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    std::lock_guard guard(lock_);
    open_.insert(socket);
    threads_.emplace_back([this, socket] { serve(socket); });
  }
}

void SimServer::serve(int socket) {
  char kind = 0;
  if (waitReadable(socket) && ::recv(socket, &kind, 1, 0) == 1) {
    if (kind == kCommandChannel) serveCommands(socket);
    if (kind == kStatusChannel) serveStatus(socket);
  }
  // Erasing and closing under one lock keeps dropConnections from shutting down a number that the
  // system has already given to another socket.
  std::lock_guard guard(lock_);
  open_.erase(socket);
  ::close(socket);
}

void SimServer::serveCommands(int socket) {
  auto session = simulator_->connect();
  if (!session) return;
  char buffer[4096];
  for (;;) {
    if (auto due = session->nextDue()) {
      std::uint64_t now = GetTickCount64();
      // An answer due in 300 ms is reached in sleeps of at most 5 ms, with a look at the socket
      // after each.
      if (*due > now) Sleep(static_cast<DWORD>(std::min(*due - now, kDueStep)));
      if (!sendAll(socket, session->takeDue())) return;
      ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
      // This branch does not poll the stop pipe; a socket shut down by dropConnections gives 0
      // here and ends the loop.
      if (got == 0 || (got < 0 && errno != EAGAIN)) return;
      if (got > 0) session->receive({buffer, static_cast<std::size_t>(got)});
      continue;
    }
    // With nothing due there is no deadline, so the thread can block until input or stop.
    if (session->closed() || !waitReadable(socket)) return;
    ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    session->receive({buffer, static_cast<std::size_t>(got)});
  }
}

void SimServer::serveStatus(int socket) {
  char request = 0;
  while (waitReadable(socket) && ::recv(socket, &request, 1, 0) == 1) {
    if (request != kStatusRequest) return;
    auto block = simulator_->statusBlock();
    // The block goes out without a length, so a shortened one can be told only by the bytes that
    // fail to come.
    if (!sendAll(socket, {reinterpret_cast<const char*>(block.data()), block.size()})) return;
  }
}

}  // namespace motion
