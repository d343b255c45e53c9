#pragma once
// Runs the kernel's test peer program as a second process.
#include "testing/PeerProcess.h"

class Peer : public testing::PeerProcess {
 public:
  explicit Peer(const std::vector<std::string>& arguments) : PeerProcess("platform_kernel_test_peer", arguments) {}
};
