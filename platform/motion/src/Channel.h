#pragma once
// One connection of the communication server to a controller.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "motion/Net.h"

struct in_addr;

namespace motion {

// Most text one read hands out; the rest waits for the next.
constexpr std::size_t kMaxRead = 4096;

class Channel {
 public:
  virtual ~Channel() = default;
  // kNetOk or a negative status.
  virtual short send(std::string_view text) = 0;
  // What has arrived, waiting at most `wait` ms for the first bytes.
  virtual std::string receive(std::uint32_t wait) = 0;
  // Drops what has arrived and not been read.
  virtual void discard() = 0;
  // A fresh fast-status block; empty when none came.
  virtual std::vector<std::uint8_t> fetchStatus() = 0;
  virtual bool down() const = 0;
};

// Null with `status` set when the connection cannot be made.
std::unique_ptr<Channel> openSimChannel(std::shared_ptr<Sim6K4> simulator, short& status);
std::unique_ptr<Channel> openTcpChannel(const in_addr& address, std::uint16_t port, short& status);
// The simulator attached to `address`, if any.
std::shared_ptr<Sim6K4> attachedSimulator(const std::string& address);

}  // namespace motion
