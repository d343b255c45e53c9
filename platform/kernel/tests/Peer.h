#pragma once
// Runs the test peer program as a second process and talks to it over pipes.
#include <sys/types.h>

#include <string>
#include <vector>

class Peer {
 public:
  explicit Peer(const std::vector<std::string>& arguments);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // The peer's next line of output.
  std::string answer();
  // Ends the peer at once, as a crash would.
  void kill();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};
