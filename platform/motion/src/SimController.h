#pragma once
// The state of a simulated controller and its command interpreter, behind one lock.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AxisMotion.h"
#include "motion/Sim6K4.h"

namespace motion {

class SimController {
 public:
  std::mutex& lock() { return lock_; }

  // All below with the lock held.
  double now() const;
  // Runs one command line; `answer` receives echo, replies and prompt.
  void runLine(std::string_view line, bool tooLong, std::string& answer);
  std::vector<std::uint8_t> statusBlock();
  void injectAxisFault(int axis, AxisFault fault);
  void setTravelLimits(int axis, std::int32_t negative, std::int32_t positive);
  std::int32_t position(int axis);
  std::int32_t speed(int axis);
  std::uint32_t axisStatus(int axis);

  SimFaults faults;
  std::vector<SimSession*> sessions;  // in connection order
  int interleavedLines = 0;

 private:
  struct Axis {
    AxisMotion motion;
    std::int32_t resolution = 25000;
    bool continuous = false;
    bool absolute = false;
    double velocity = 1;  // revolutions per second
    double accel = 10;    // revolutions per second squared
    std::int64_t distance = 0;
    std::uint32_t faultBits = 0;  // stall, shutdown, fault, limits
    bool inTarget = false;
    bool negative = false;
    std::optional<std::pair<std::int32_t, std::int32_t>> limits;
  };
  struct Command {
    std::string_view text;
    std::optional<int> axis;  // 0-based, from a number before the name
    bool all = false;         // "@"
    std::string_view name;
    std::string_view args;
  };

  void update();
  static std::uint32_t statusBits(const Axis& axis, const MotionState& state);
  void stopAt(Axis& axis, double time);
  bool run(const Command& command, std::string& reply);
  bool parse(std::string_view text, Command& command) const;
  // The axes a command reaches: its own, all with "@", or those its fields name.
  template <class Apply>
  bool perAxis(const Command& command, Apply apply);
  bool go(Axis& axis);
  bool setFields(const Command& command, auto&& set);

  std::mutex lock_;
  std::array<Axis, kAxes> axes_;
  double updated_ = 0;
  std::uint32_t errorStatus_ = 0;
  std::string lastError_;
};

}  // namespace motion
