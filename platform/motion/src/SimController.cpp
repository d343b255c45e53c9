/*
 * Simulates the controller itself: it runs command lines against a fixed set of axes and reports
 * their state as text, bits or a binary block. Nothing moves in the background; update() brings
 * the axes up to the current time and applies travel limits, and the entry points call it before
 * they read or change anything. A line is split into commands, parsed and run, with the answer
 * built along the way. The class takes no lock, so callers hold the one it offers.
 */
#include "SimController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kernel/Clock.h"

namespace motion {

namespace {

// While one of these bits is set, go() starts nothing; DRIVE with 1 clears them.
constexpr std::uint32_t kHaltBits = kStalled | kShutdown | kDriveFault;

// Longest first, so that a name is not taken for the start of a longer one.
constexpr std::string_view kNames[] = {"TCMDER", "NTADDR", "COMEXC", "AXSDEF", "PESET", "DRFEN", "DRIVE",
                                       "SCALE",  "PSET",   "DRES",   "GO",     "LH",    "MC",    "MA",
                                       "K",      "S",      "V",      "A",      "D"};

bool readInteger(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
  // Room enough for a signed 32-bit number, which has at most 11 characters.
  if (text.size() > 12) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool readNumber(std::string_view text, double low, double high, double& value) {
  if (text.empty() || text.size() > 24 || text.front() == '-' || text.front() == '+') return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The whole text must be used up, so 1e3 fails in fixed format at the e. A parsed nan fails the
  // range comparisons.
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool readFlag(std::string_view text, bool& flag) {
  if (text != "0" && text != "1") return false;
  flag = text == "1";
  return true;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    std::size_t at = text.find(separator, from);
    // Empty fields are kept, and there is at least one part: "1,,3" gives three, an empty text
    // gives one empty part.
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::int32_t whole(double value) {
  double rounded = std::round(value);
  // Clamped first because converting a double outside the integer's range is undefined.
  return static_cast<std::int32_t>(std::clamp(rounded, double(std::numeric_limits<std::int32_t>::min()),
                                              double(std::numeric_limits<std::int32_t>::max())));
}

void put32(std::vector<std::uint8_t>& block, std::size_t offset, std::uint32_t value) {
  // Lowest byte first, whatever the host's order: 258 is stored as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

double SimController::now() const { return static_cast<double>(GetTickCount64()); }

// Checks the time since the last update for travel limits passed on the way. It has to run before
// a command replaces a motion, or a limit hit under the old motion would go unnoticed.
void SimController::update() {
  double t = now();
  for (Axis& axis : axes_) {
    MotionState before = axis.motion.at(updated_);
    if (axis.limits && (before.speed != 0 || !axis.motion.ended(updated_))) {
      double when = 0;
      auto [negative, positive] = *axis.limits;
      // crossing() needs a start short of the limit, hence the position test. The axis is put to
      // rest at the moment it got there, exactly on the limit.
      if (before.position < positive && axis.motion.crossing(updated_, t, positive, true, when)) {
        axis.motion.rest(when, positive);
        axis.faultBits |= kPositiveLimit;
      } else if (before.position > negative && axis.motion.crossing(updated_, t, negative, false, when)) {
        axis.motion.rest(when, negative);
        axis.faultBits |= kNegativeLimit;
      }
    }
    MotionState state = axis.motion.at(t);
    // At standstill the last direction is kept, so the status still shows which way the axis went.
    if (state.speed != 0) axis.negative = state.speed < 0;
  }
  updated_ = t;
}

void SimController::stopAt(Axis& axis, double time) {
  axis.motion.rest(time, axis.motion.at(time).position);
  axis.inTarget = false;
}

// Starts a motion from the axis's settings. A start that is held back still returns true: the
// command was valid, and the axis status bits tell why nothing moved.
bool SimController::go(Axis& axis) {
  if (axis.faultBits & kHaltBits) return true;
  double t = now();
  // Velocity and acceleration are scaled to steps by the resolution: velocity 2 at resolution 4000
  // is 8000 steps per second. The distance is already in steps.
  double speed = axis.velocity * axis.resolution, accel = axis.accel * axis.resolution;
  const double position = axis.motion.at(t).position;
  // At position 1000 with distance 500, absolute mode goes back to 500 and relative mode on to
  // 1500.
  const double target = axis.absolute ? double(axis.distance) : position + double(axis.distance);
  const double direction = (axis.continuous ? axis.distance >= 0 : target >= position) ? 1 : -1;
  // A limit bit blocks only further motion toward that limit; starting the other way clears it
  // below.
  if (axis.faultBits & (direction > 0 ? kPositiveLimit : kNegativeLimit)) return true;
  axis.faultBits &= ~(kPositiveLimit | kNegativeLimit);
  axis.inTarget = false;
  if (axis.continuous) {
    axis.motion.runAt(t, direction * speed, accel);
  } else if (speed > 0) {
    // Left out at speed 0: from rest moveTo() would build no phases, and at() would report the
    // target at once, a jump.
    axis.motion.moveTo(t, target, speed, accel);
    axis.inTarget = true;
  }
  return true;
}

// Splits a command into axis, name and arguments: "!2D500" gives axis index 1, name D and
// arguments 500. The arguments are a view into the line, so the line must outlive the command.
// With neither a number nor @ in front, the arguments themselves pick the axes.
bool SimController::parse(std::string_view text, Command& command) const {
  command.text = text;
  if (!text.empty() && text.front() == '!') text.remove_prefix(1);
  if (!text.empty() && text.front() == '@') {
    command.all = true;
    text.remove_prefix(1);
  } else {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits > 0) {
      std::int64_t number = 0;
      if (!readInteger(text.substr(0, digits), 1, kAxes, number)) return false;
      command.axis = static_cast<int>(number - 1);
      text.remove_prefix(digits);
    }
  }
  for (std::string_view name : kNames) {
    if (text.starts_with(name)) {
      command.name = name;
      command.args = text.substr(name.size());
      return true;
    }
  }
  return false;
}

// Applies to the one named axis or, with @, to each in turn. It stops at the first failure, and
// axes already done keep their change.
template <class Apply>
bool SimController::perAxis(const Command& command, Apply apply) {
  if (command.axis) return apply(axes_[*command.axis], command.args);
  if (command.all) {
    for (Axis& axis : axes_)
      if (!apply(axis, command.args)) return false;
    return true;
  }
  return false;
}

// Without an axis prefix, comma fields go to the axes in order and an empty one leaves its axis
// alone: "V1,,3" sets the first and third. Too many fields fail before anything is set, but a bad
// field leaves the earlier ones applied.
bool SimController::setFields(const Command& command, auto&& set) {
  if (command.axis || command.all) return perAxis(command, set);
  auto fields = split(command.args, ',');
  if (fields.size() > kAxes) return false;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].empty() && !set(axes_[i], fields[i])) return false;
  return true;
}

// Runs one parsed command and returns whether it was accepted; `reply` is filled only by queries.
bool SimController::run(const Command& command, std::string& reply) {
  const std::string_view name = command.name, args = command.args;
  char text[96];
  auto flagOf = [](bool Axis::*member) {
    return [member](Axis& axis, std::string_view value) { return readFlag(value, axis.*member); };
  };
  // For commands that act rather than set: GO110 acts on the first two axes, and GO alone on all.
  // 0 and X both skip an axis. With a prefix or @ a mask isn't accepted.
  auto mask = [&](auto act) {
    if (command.axis || command.all)
      return args.empty() && perAxis(command, [&](Axis& axis, auto) { return act(axis); });
    if (args.empty()) {
      for (Axis& axis : axes_) act(axis);
      return true;
    }
    if (args.size() > kAxes) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == '1')
        act(axes_[i]);
      else if (args[i] != '0' && args[i] != 'X')
        return false;
    }
    return true;
  };
  if (name == "K") return mask([&](Axis& axis) { return stopAt(axis, now()), true; });
  if (name == "S")
    return mask([&](Axis& axis) {
      // Unlike K, which halts on the spot, this ramps down at the axis's own acceleration.
      if (!axis.motion.ended(now())) axis.motion.runAt(now(), 0, axis.accel * axis.resolution);
      axis.inTarget = false;
      return true;
    });
  if (name == "GO") return mask([&](Axis& axis) { return go(axis); });
  if (name == "V")
    return setFields(command, [](Axis& axis, std::string_view v) { return readNumber(v, 0, 200, axis.velocity); });
  if (name == "A")
    return setFields(command, [](Axis& axis, std::string_view v) { return readNumber(v, 1e-3, 1e5, axis.accel); });
  if (name == "D")
    return setFields(command, [](Axis& axis, std::string_view v) {
      return readInteger(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                         axis.distance);
    });
  if (name == "MC") return setFields(command, flagOf(&Axis::continuous));
  if (name == "MA") return setFields(command, flagOf(&Axis::absolute));
  if (name == "PSET" || name == "PESET")
    return setFields(command, [&](Axis& axis, std::string_view v) {
      std::int64_t position = 0;
      if (!readInteger(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), position))
        return false;
      // Renames the current position without travel; a motion under way ends here.
      axis.motion.rest(now(), double(position));
      return true;
    });
  if (name == "DRIVE")
    return setFields(command, [&](Axis& axis, std::string_view v) {
      bool on = false;
      if (!readFlag(v, on)) return false;
      if (on) {
        // Clears the halt bits but not the limit bits, and doesn't resume the interrupted motion.
        axis.faultBits &= ~kHaltBits;
      } else {
        axis.faultBits |= kShutdown;
        stopAt(axis, now());
      }
      return true;
    });
  if (name == "DRES") {
    if (!args.empty())
      return setFields(command, [](Axis& axis, std::string_view v) {
        std::int64_t steps = 0;
        if (!readInteger(v, 1, 1024000, steps)) return false;
        axis.resolution = static_cast<std::int32_t>(steps);
        return true;
      });
    // Without arguments this is a query. Axis numbers count from 1 outside, so index 1 answers
    // "2DRES" and its value.
    if (command.axis)
      std::snprintf(text, sizeof text, "%dDRES%ld", *command.axis + 1, long(axes_[*command.axis].resolution));
    else
      std::snprintf(text, sizeof text, "DRES%d,%d,%d,%d", axes_[0].resolution, axes_[1].resolution, axes_[2].resolution,
                    axes_[3].resolution);
    reply = text;
    return true;
  }
  // These are checked for form and range, then accepted without storing anything.
  if (name == "AXSDEF" || name == "DRFEN" || name == "LH")
    return setFields(command, [](Axis&, std::string_view v) {
      std::int64_t value = 0;
      return readInteger(v, 0, 3, value);
    });
  if (name == "SCALE" || name == "COMEXC") {
    bool flag = false;
    return !command.axis && !command.all && readFlag(args, flag);
  }
  if (name == "TCMDER") {
    if (!args.empty() || command.axis || command.all) return false;
    reply = "TCMDER" + lastError_;
    // Reading the failed command clears the error bit, but its text stays for another query.
    errorStatus_ &= ~kCommandError;
    return true;
  }
  if (name == "NTADDR") {
    if (!args.empty() || command.axis || command.all) return false;
    reply = "NTADDR127,0,0,1";
    return true;
  }
  return false;
}

// Answers one line: its echo, then a reply line per query, then the prompt. update() comes first
// so that the commands act on current positions.
void SimController::runLine(std::string_view line, bool tooLong, std::string& answer) {
  update();
  if (!tooLong) answer += line;
  // A refused line is echoed but not run. With no particular line set, this hits each line.
  if (faults.refusal != SimFaults::Refusal::None && (faults.refusedLine.empty() || line == faults.refusedLine)) {
    if (faults.refusal == SimFaults::Refusal::TextAndPrompt) answer += "\r\n*REFUSED";
    answer += kErrorPrompt;
    return;
  }
  bool failed = tooLong;
  if (!tooLong) {
    // A bad command doesn't stop those after it: "V5:FOO:D100" sets velocity and distance,
    // remembers FOO and ends with the error prompt. With several failures the last one is
    // remembered.
    for (std::string_view part : split(line, ':')) {
      std::string_view text = trimmed(part);
      if (text.empty()) continue;
      Command command;
      std::string reply;
      if (!parse(text, command) || !run(command, reply)) {
        failed = true;
        lastError_ = text;
        errorStatus_ |= kCommandError;
      } else if (!reply.empty()) {
        answer += "\r\n*" + reply;
      }
    }
  }
  answer += failed ? kErrorPrompt : kReadyPrompt;
}

std::uint32_t SimController::axisStatus(int index) {
  update();
  return statusBits(axes_[index], axes_[index].motion.at(now()));
}

std::uint32_t SimController::statusBits(const Axis& axis, const MotionState& state) {
  std::uint32_t bits = axis.faultBits;
  if (state.accelerating || state.cruising) bits |= kMoving;
  if (state.accelerating) bits |= kAccelerating;
  if (state.cruising) bits |= kAtVelocity;
  if (axis.negative) bits |= kNegativeDirection;
  if (axis.absolute) bits |= kAbsoluteMode;
  if (axis.continuous) bits |= kContinuousMode;
  // inTarget is set as soon as a preset move starts, so the bit has to wait until the axis has
  // stopped.
  if (axis.inTarget && !(bits & kMoving)) bits |= kInTargetZone;
  return bits;
}

std::int32_t SimController::position(int axis) {
  update();
  return whole(axes_[axis].motion.at(now()).position);
}

std::int32_t SimController::speed(int axis) {
  update();
  return whole(axes_[axis].motion.at(now()).speed);
}

std::vector<std::uint8_t> SimController::statusBlock() {
  update();
  // One time for all axes, so that the block is a consistent snapshot.
  const double t = now();
  std::vector<std::uint8_t> block(kStatusBlockSize);
  std::uint32_t system = 0;
  for (int i = 0; i < kAxes; ++i) {
    const MotionState state = axes_[i].motion.at(t);
    const std::uint32_t bits = statusBits(axes_[i], state);
    // Negative positions go out in two's complement: -1 becomes 0xFFFFFFFF.
    const auto position = static_cast<std::uint32_t>(whole(state.position));
    put32(block, commandedPositionOffset(i), position);
    put32(block, encoderPositionOffset(i), position);
    // Only the magnitude is sent; the sign is in the axis's direction bit.
    put32(block, speedOffset(i), static_cast<std::uint32_t>(std::abs(whole(state.speed))));
    put32(block, axisStatusOffset(i), bits);
    if (bits & kMoving) system |= kAnyAxisMoving;
  }
  put32(block, kSystemStatusOffset, system | faults.systemStatusBits);
  put32(block, kErrorStatusOffset, errorStatus_ | faults.errorStatusBits);
  // 0 means no shortening, and min keeps a larger value from growing the block.
  if (faults.shortBlock) block.resize(std::min(faults.shortBlock, block.size()));
  return block;
}

void SimController::injectAxisFault(int index, AxisFault fault) {
  update();
  Axis& axis = axes_[index];
  // The axis halts where it is, without a ramp, and the bit then holds back GO until the drive is
  // enabled again.
  stopAt(axis, now());
  axis.faultBits |= fault == AxisFault::Stall ? kStalled : fault == AxisFault::Shutdown ? kShutdown : kDriveFault;
}

void SimController::setTravelLimits(int axis, std::int32_t negative, std::int32_t positive) {
  // Settles the travel so far under the former limits, so the new ones count only from here.
  update();
  axes_[axis].limits = {negative, positive};
}

}  // namespace motion
