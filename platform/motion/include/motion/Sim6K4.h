#pragma once
// A simulated 6K4 motion controller: the command language the system sends, four axes
// moving in trapezoids on the kernel clock, the fast-status block, and faults to inject.
// Safe from any thread; connections (sessions) each keep a log of their commands.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "motion/Wire.h"

namespace motion {

class SimController;

// What a simulated controller does wrong, as a test sets it.
struct SimFaults {
  enum class Refusal { None, Prompt, TextAndPrompt };
  bool refuseConnections = false;
  bool silence = false;                // lines get no answer at all
  bool splitReplies = false;           // answers come in two pieces, kSplitGap apart
  std::uint32_t replyDelay = 0;        // milliseconds before an answer is due
  std::size_t shortBlock = 0;          // non-zero: status blocks of this length
  Refusal refusal = Refusal::None;     // every line answered with the error prompt
  std::string refusedLine;             // non-empty: the refusal is for this line alone
  std::uint32_t systemStatusBits = 0;  // set in the status words besides the controller's own
  std::uint32_t errorStatusBits = 0;
};

enum class AxisFault { Stall, DriveFault, Shutdown };

// One connection to the controller.
class SimSession {
 public:
  explicit SimSession(std::shared_ptr<SimController> controller);
  ~SimSession();
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  // Takes command bytes; the answers to whole lines become due on the kernel clock.
  void receive(std::string_view bytes);
  // The answer text due by now.
  std::string takeDue();
  // When the next piece of answer is due, if one waits.
  std::optional<std::uint64_t> nextDue() const;
  // True once the controller dropped this connection.
  bool closed() const;
  // The commands received, one entry each, in order (the last kMaxLogLines).
  std::vector<std::string> log() const;

 private:
  friend class Sim6K4;
  struct Piece {
    std::uint64_t due;
    std::string text;
  };
  void queue(std::uint64_t due, const std::string& text);

  std::shared_ptr<SimController> controller_;
  std::string line_;
  bool lineTooLong_ = false;
  bool lastWasCr_ = false;
  std::vector<Piece> pending_;
  std::size_t pendingBytes_ = 0;  // of the pieces' text
  std::deque<std::string> log_;
  bool closed_ = false;
};

class Sim6K4 {
 public:
  Sim6K4();
  ~Sim6K4();
  Sim6K4(const Sim6K4&) = delete;
  Sim6K4& operator=(const Sim6K4&) = delete;

  // A new connection, or null while connections are refused.
  std::shared_ptr<SimSession> connect();
  // The fast-status block as of now.
  std::vector<std::uint8_t> statusBlock();

  void setFaults(const SimFaults& faults);
  SimFaults faults() const;
  // Stops the axis (0-based) at once and sets its fault bit; DRIVE1 clears it.
  void injectAxisFault(int axis, AxisFault fault);
  // Travel limits in steps: crossing one stops the axis and sets bit 14 or 15.
  void setTravelLimits(int axis, std::int32_t negative, std::int32_t positive);
  // Closes every connection open now.
  void dropConnections();

  // Readings as of now.
  std::int32_t position(int axis);
  std::int32_t speed(int axis);  // signed, steps per second
  std::uint32_t axisStatus(int axis);
  // The logs of the connections open now, in connection order.
  std::vector<std::vector<std::string>> logs() const;
  // Lines received while another connection's answer was still outstanding.
  int interleavedLines() const;

 private:
  std::shared_ptr<SimController> controller_;
};

}  // namespace motion
