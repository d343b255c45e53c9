#pragma once
// Serves a simulated controller over TCP on 127.0.0.1, the wire of motion/Wire.h.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "motion/Sim6K4.h"

namespace motion {

class SimServer {
 public:
  // Port 0 takes any free port. Throws std::runtime_error when it cannot listen.
  SimServer(std::shared_ptr<Sim6K4> simulator, std::uint16_t port);
  // Closes every connection and waits for their threads.
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Cuts every connection open now.
  void dropConnections();

 private:
  void acceptLoop();
  void serve(int socket);
  void serveCommands(int socket);
  void serveStatus(int socket);
  // Waits for input on `socket` or the stop signal; false on stop.
  bool waitReadable(int socket);

  std::shared_ptr<Sim6K4> simulator_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::mutex lock_;
  std::set<int> open_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace motion
