/*
 * Plans an axis's motion as a list of constant-acceleration phases and works out position and
 * speed for a given time from it, without stepping through time. A new move or run first takes the
 * state at its start time from the old plan, then replaces the phases. at() is the one evaluator,
 * and ended() and crossing() are built on it.
 */
#include "AxisMotion.h"

#include <algorithm>
#include <cmath>

namespace motion {

void AxisMotion::rest(double time, double position) {
  time_ = time;
  position_ = target_ = position;
  speed_ = 0;
  preset_ = false;
  phases_.clear();
}

void AxisMotion::start(double time) {
  MotionState now = at(time);
  time_ = time;
  position_ = now.position;
  speed_ = now.speed;
  phases_.clear();
}

void AxisMotion::ramp(double accel, double from, double to) {
  if (from != to) phases_.push_back({std::abs(to - from) / accel, to > from ? accel : -accel});
}

void AxisMotion::moveTo(double time, double target, double speed, double accel) {
  start(time);
  preset_ = true;
  target_ = target;
  double position = position_, current = speed_;
  // Moving away from the target, or too fast to stop short of it: stop first.
  double direction = target >= position ? 1 : -1;
  double stopping = current * current / (2 * accel);
  if (current * direction < 0 || std::abs(target - position) < stopping) {
    ramp(accel, current, 0);
    // The stopping distance keeps the sign of the speed: at -200 steps per second and accel 100
    // the axis ends 200 steps further back.
    position += current * std::abs(current) / (2 * accel);
    current = 0;
    direction = target >= position ? 1 : -1;
  }
  double distance = std::abs(target - position), u = std::abs(current);
  if (distance == 0) return;
  // Highest speed that still leaves room to brake: from rest over 100 steps at accel 100 it is
  // 100, with 50 steps up and 50 down. A top speed of 50 instead leaves 75 steps of cruise.
  double peak = std::min(speed, std::sqrt((2 * accel * distance + u * u) / 2));
  if (u > peak) peak = u;
  ramp(accel, current, direction * peak);
  double rampDistance = std::abs(peak * peak - u * u) / (2 * accel);
  double cruise = distance - rampDistance - peak * peak / (2 * accel);
  if (cruise > 0 && peak > 0) phases_.push_back({cruise / peak, 0});
  ramp(accel, direction * peak, 0);
}

void AxisMotion::runAt(double time, double speed, double accel) {
  start(time);
  preset_ = false;
  ramp(accel, speed_, speed);
}

MotionState AxisMotion::at(double time) const {
  double left = std::max(0.0, time - time_) / 1000;
  MotionState state{position_, speed_};
  for (const Phase& phase : phases_) {
    double t = std::min(left, phase.seconds);
    state.position += state.speed * t + phase.accel * t * t / 2;
    state.speed += phase.accel * t;
    left -= t;
    if (left <= 0 && t < phase.seconds) {
      state.accelerating = phase.accel != 0;
      state.cruising = phase.accel == 0;
      return state;
    }
  }
  // A finished preset move reports the exact target, so rounding in the summed phases doesn't
  // show.
  if (preset_) return {target_, 0};
  state.position += state.speed * left;
  state.cruising = state.speed != 0;
  return state;
}

bool AxisMotion::ended(double time) const {
  MotionState state = at(time);
  return !state.accelerating && !state.cruising;
}

bool AxisMotion::crossing(double from, double to, double limit, bool upward, double& when) const {
  auto reached = [&](double t) { return upward ? at(t).position >= limit : at(t).position <= limit; };
  if (!reached(to)) return false;
  double low = from, high = to;
  // The limit is reached at `high` throughout, so the result is at or just past it; a 16 ms span
  // takes 14 halvings.
  while (high - low > 1e-3) {
    double middle = (low + high) / 2;
    (reached(middle) ? high : low) = middle;
  }
  when = high;
  return true;
}

}  // namespace motion
