#pragma once
// One axis's motion in closed form: from a start (time, position, speed) through phases
// of constant acceleration; after the last phase the speed stays as it is.
#include <cstdint>
#include <vector>

namespace motion {

struct MotionState {
  double position = 0;  // steps
  double speed = 0;     // steps per second, signed
  bool accelerating = false;
  bool cruising = false;  // moving at a constant speed
};

class AxisMotion {
 public:
  // At rest at `position` from `time` (milliseconds).
  void rest(double time, double position);
  // A preset move to `target` with top speed `speed` and acceleration `accel` (steps,
  // per second, per second squared), from the state at `time`.
  void moveTo(double time, double target, double speed, double accel);
  // Ramps to `speed` (signed) at `accel` and keeps it.
  void runAt(double time, double speed, double accel);

  MotionState at(double time) const;
  // A time in (from, to] at which the position reaches `limit` from below (upward) or
  // above, when it is there by `to`; the position is short of it at `from`.
  bool crossing(double from, double to, double limit, bool upward, double& when) const;
  // Whether the motion has ended by `time` (continuous motion never ends).
  bool ended(double time) const;

 private:
  struct Phase {
    double seconds;
    double accel;
  };
  void start(double time);
  void ramp(double accel, double from, double to);

  double time_ = 0;  // ms
  double position_ = 0;
  double speed_ = 0;
  double target_ = 0;
  bool preset_ = false;
  std::vector<Phase> phases_;
};

}  // namespace motion
