#pragma once
// Our wire between the communication server and a 6K controller (real or simulated):
// two TCP connections to one port. The first byte of each names it: kCommandChannel
// carries command text one way and echo, "*" replies and prompts the other;
// kStatusChannel answers each kStatusRequest byte with one fast-status block.
#include <cstddef>
#include <cstdint>
#include <string>

namespace motion {

constexpr int kAxes = 4;
constexpr std::size_t kStatusBlockSize = 280;

constexpr char kCommandChannel = 'C';
constexpr char kStatusChannel = 'S';
constexpr char kStatusRequest = '?';

// The port when TARNEX_6K_PORT does not name one.
constexpr std::uint16_t kDefaultPort = 5002;
std::uint16_t controllerPort();

constexpr const char* kReadyPrompt = "\r\n> ";
constexpr const char* kErrorPrompt = "\r\n? ";

// Longest command line the controller takes; a longer one is refused whole.
constexpr std::size_t kMaxLine = 1024;
// Most answer text a connection holds for its client; answers beyond it are lost.
constexpr std::size_t kMaxPendingAnswer = 64 * 1024;
// Lines a connection's log keeps.
constexpr std::size_t kMaxLogLines = 10000;
// Gap between the two pieces of a split answer, in milliseconds.
constexpr std::uint32_t kSplitGap = 100;

// Offsets in the fast-status block (little-endian 32-bit words, axis i from 0).
constexpr std::size_t commandedPositionOffset(int axis) { return 4 + 4 * axis; }
constexpr std::size_t encoderPositionOffset(int axis) { return 36 + 4 * axis; }
constexpr std::size_t speedOffset(int axis) { return 68 + 4 * axis; }
constexpr std::size_t axisStatusOffset(int axis) { return 100 + 4 * axis; }
constexpr std::size_t kSystemStatusOffset = 132;
constexpr std::size_t kErrorStatusOffset = 136;

// Axis status bits.
enum AxisBit : std::uint32_t {
  kMoving = 1u << 0,
  kNegativeDirection = 1u << 1,
  kAccelerating = 1u << 2,
  kAtVelocity = 1u << 3,
  kAbsoluteMode = 1u << 5,
  kContinuousMode = 1u << 6,
  kStalled = 1u << 11,
  kShutdown = 1u << 12,
  kDriveFault = 1u << 13,
  kPositiveLimit = 1u << 14,
  kNegativeLimit = 1u << 15,
  kInTargetZone = 1u << 23,
};
// System status: bit 0 while any axis moves. Error status: bit 0 after a refused command.
constexpr std::uint32_t kAnyAxisMoving = 1u << 0;
constexpr std::uint32_t kCommandError = 1u << 0;

}  // namespace motion
