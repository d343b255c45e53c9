#pragma once
// Runs a test's peer program (beside the test program) as a second process and talks to
// it over pipes: lines in, lines out.
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace testing {

class PeerProcess {
 public:
  PeerProcess(const std::string& program, const std::vector<std::string>& arguments);
  // Closes the peer's input and waits for it to end.
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Writes one line to the peer.
  void send(const std::string& line);
  // The peer's next line of output.
  std::string answer();
  std::string ask(const std::string& line) {
    send(line);
    return answer();
  }
  // Ends the peer at once, as a crash would.
  void kill();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

// Runs a shell command to its end: its exit status and what it wrote to standard output.
std::pair<int, std::string> runCommand(const std::string& command);

}  // namespace testing
