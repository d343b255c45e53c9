#pragma once
// Turning the stage's R axis by whole revolutions while the ion gun etches.
#include "vornrun/RunContext.h"

namespace vornrun {

class RAxisTurn {
 public:
  explicit RAxisTurn(RunContext& run);

  // Puts the axis into raw steps made zero here and starts `revolutions` turns over `seconds`;
  // the motion panel's motors button shows yellow meanwhile.
  void start(long revolutions, long seconds);
  // Starts `revolutions` more turns after the one under way, over `milliseconds`.
  void resume(long revolutions, long milliseconds);
  void stop();
  // Gives the axis its measurement system back and lets the motors go; never throws.
  void end();
  bool armed() const { return armed_; }

 private:
  RunContext& run_;
  bool armed_ = false;
  TxMotorMeasurementSystem savedSystem_ = MMS_RAW;
};

}  // namespace vornrun
