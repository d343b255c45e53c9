#pragma once
// Velocity (continuous) drive of up to four axes for the joystick, kept away from the axes
// while a position move owns them.
#include "motorlink/CompumotorUtil.h"
#include "motorlink/JoystickContention.h"

class TMotorJoystick {
 public:
  // Joins the process's controller connection and reads the drive resolutions. Throws
  // "Failure connecting to 6K controller %s" with the messages of the attempt.
  TMotorJoystick();
  // Stops the four axes, ignoring failures.
  ~TMotorJoystick();
  TMotorJoystick(const TMotorJoystick&) = delete;
  TMotorJoystick& operator=(const TMotorJoystick&) = delete;

  bool MayDrive() { return contention_.MayMove(); }
  void SetJoystickEnabled(bool enable) { contention_.SetJoystickEnabled(enable); }
  int JoystickState() { return contention_.JoystickState(); }
  // Velocity in revolutions per second, signed; axes 0..3.
  void SetMotorVelocity(int axis, double velocity);
  // The axis's speed in steps per second (a magnitude) from the last block.
  unsigned GetMotorVelocity(int axis, bool& moving, bool& inTargetZone);
  void StopMotor(int axis);
  const FastStatusStruct& RefreshFastStatus(bool fresh);
  bool QueryDriveResolutions(int resolutions[4]);

  double acceleration = 1000.0;

 private:
  TJoystickMotorContention contention_;
  INetPtr connection_;
  int resolutions_[4] = {25000, 25000, 25000, 25000};
  FastStatusStruct status_{};
};
