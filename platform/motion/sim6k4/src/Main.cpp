// sim6k4: serves a simulated 6K4 controller on 127.0.0.1 until interrupted.
// usage: sim6k4 [--port N] [--delay MS]   (port: TARNEX_6K_PORT, else the default)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "motion/SimServer.h"

// Options are taken in name and value pairs, so a last name without a value is ignored.
int main(int argc, char** argv) {
  std::uint16_t port = motion::controllerPort();
  motion::SimFaults faults;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) port = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--delay") == 0) faults.replyDelay = static_cast<std::uint32_t>(std::atoi(argv[i + 1]));
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocking comes before the server is built, since threads started later inherit this mask; the
  // signal then stays pending until sigwait takes it instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    auto simulator = std::make_shared<motion::Sim6K4>();
    simulator->setFaults(faults);
    motion::SimServer server(simulator, port);
    std::printf("sim6k4 serving on 127.0.0.1:%u\n", server.port());
    // Needed because main blocks next, and output to a pipe would otherwise sit in the buffer.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sim6k4: %s\n", e.what());
    return 1;
  }
  return 0;
}
