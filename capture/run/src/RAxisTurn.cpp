/*
 * Turns the R motor through a number of revolutions at a steady speed and puts its measurement
 * system back afterwards. start() saves the system, switches to raw steps, homes the axis and
 * begins the move, while resume() begins a new move from wherever the axis stands. end() must
 * follow start(), as it restores the saved system and lets go of the motor objects.
 */
#include "vornrun/RAxisTurn.h"

#include "com/ComError.h"
#include "vb/Conversions.h"

namespace vornrun {

RAxisTurn::RAxisTurn(RunContext& run) : run_(run) {}

void RAxisTurn::start(long revolutions, long seconds) {
  auto& window = run_.window;
  auto& motors = run_.instrument.motors();
  if (window.MotionInterfaceType() == "HPIB") {
    window.RAxisResolution(25000);
  } else if (window.MotionInterfaceType() == "6K4") {
    LONG resolution = 0;
    COM_CHECK(run_.instrument.glb_IPMotors->get_AxisResolution(IDMotorR, &resolution));
    window.RAxisResolution(resolution);
  }
  COM_CHECK(motors.get_MotorRMS(&savedSystem_));
  // Set only after the old system was read, so end() can't write back an unsaved one.
  armed_ = true;
  COM_CHECK(motors.put_MotorRMS(MMS_RAW));
  COM_CHECK(motors.HomeR());
  window.motorsButtonColour(kMotorsTurning);
  const double resolution = window.RAxisResolution();
  // 25000 steps × 2 revolutions / 10 seconds = 5000 steps a second.
  const double speed = resolution * revolutions / seconds;
  run_.waitFor(500);
  double position = 0;
  COM_CHECK(motors.get_R(&position));
  COM_CHECK(motors.put_MotorRSlew(speed));
  LONG estimated = 0;
  COM_CHECK(motors.MoveR(resolution * revolutions + position, DirPositive, &estimated));
}

void RAxisTurn::resume(long revolutions, long milliseconds) {
  auto& motors = *run_.instrument.glb_Motors;
  const double resolution = run_.window.RAxisResolution();
  double position = 0;
  COM_CHECK(motors.get_R(&position));
  // The steps that finish the revolution under way.
  const double partial = vb::Round((vb::Int(position / resolution) + 1) * resolution - position);
  // At position 60000 with resolution 25000, partial is 3 × 25000 - 60000 = 15000. Two revolutions
  // in 10000 ms then need (50000 + 15000) / 10000 × 1000 = 6500 steps a second.
  COM_CHECK(motors.put_MotorRSlew((resolution * revolutions + partial) / milliseconds * 1000));
  LONG estimated = 0;
  COM_CHECK(motors.MoveR(position + partial + revolutions * resolution, DirPositive, &estimated));
}

void RAxisTurn::stop() { COM_CHECK(run_.instrument.glb_Motors->StopR()); }

void RAxisTurn::end() {
  if (!armed_) return;
  armed_ = false;
  auto& in = run_.instrument;
  if (in.glb_Motors) in.glb_Motors->put_MotorRMS(savedSystem_);
  run_.window.motorsButtonColour(kMotorsIdle);
  in.glb_Motors = nullptr;
  in.glb_IPMotors = nullptr;
}

}  // namespace vornrun
