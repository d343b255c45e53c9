/*
 * Drives the controller's axes at joystick speed over one connection. SetMotorVelocity compares
 * the wanted speed with the last status, stops the axis through StopMotor before a reversal, and
 * then sends the new motion. Both do nothing unless MayDrive allows it. Axes count from 0 here and
 * from 1 in the commands.
 */
#include "motorlink/MotorJoystick.h"

#include <cmath>
#include <cstdio>

#include "kernel/Debug.h"
#include "kernel/Synch.h"

namespace {

constexpr std::uint32_t kHaltBits = IsStalled | IsShutdown | IsFaulted;
constexpr int kStopPolls = 20;
constexpr DWORD kStopPollPause = 200;

}  // namespace

TMotorJoystick::TMotorJoystick() {
  std::vector<std::string> messages;
  HRESULT status = S_OK;
  bool reset = false;
  Get6KConnection(connection_, status, reset, nullptr, nullptr, &messages);
  if (!connection_ || FAILED(status)) {
    std::string text;
    for (const std::string& line : messages) text += line + "\r\n";
    throw std::runtime_error("Failure connecting to 6K controller " + text);
  }
  QueryDriveResolutions(resolutions_);
}

TMotorJoystick::~TMotorJoystick() {
  for (int axis = 0; axis < 4; ++axis) {
    // Caught for each axis, so a failure on one does not keep the others from being stopped, and
    // no exception leaves the destructor.
    try {
      StopMotor(axis);
    } catch (const std::exception&) {}
  }
}

bool TMotorJoystick::QueryDriveResolutions(int resolutions[4]) {
  try {
    std::string reply;
    if (Send6KCommand(connection_, "TMotorJoystick::QueryDriveResolutions", "!@DRES\n", reply)) return false;
    // A reply such as "DRES25000,25000,25000,36000" fills all four; fewer numbers count as
    // failure.
    return std::sscanf(reply.c_str(), "DRES%d,%d,%d,%d", &resolutions[0], &resolutions[1], &resolutions[2],
                       &resolutions[3]) == 4;
  } catch (const std::exception&) { return false; }
}

const FastStatusStruct& TMotorJoystick::RefreshFastStatus(bool fresh) {
  try {
    // A failed read, ComSrvException included, leaves the previous record in status_, and callers
    // go on with that.
    ReadFastStatus(connection_, status_, fresh);
  } catch (const std::runtime_error&) {}
  return status_;
}

unsigned TMotorJoystick::GetMotorVelocity(int axis, bool& moving, bool& inTargetZone) {
  const FastStatusStruct& status = RefreshFastStatus(false);
  moving = status.AxisStatus[axis] & IsMoving;
  inTargetZone = status.AxisStatus[axis] & InTargetZone;
  return status.Velocity[axis];
}

void TMotorJoystick::SetMotorVelocity(int axis, double velocity) {
  if (!MayDrive()) return;
  // Signed steps, cut to a whole number: 25000 times -1.5 gives -37500. The status holds speed and
  // direction apart, so the current value gets its sign from the NegativeDirection bit before the
  // two are compared.
  long target = static_cast<long>(resolutions_[axis] * velocity);
  std::uint32_t bits = RefreshFastStatus(false).AxisStatus[axis];
  if (bits & kHaltBits) return;
  long current = static_cast<long>(status_.Velocity[axis]);
  if (bits & NegativeDirection) current = -current;
  if (target == current) return;
  if ((target >= 0 && current < 0) || (target <= 0 && current > 0) || target == 0) StopMotor(axis);
  if (target == 0) return;
  char command[256];
  int n = axis + 1;
  // The sign goes into D and the size into V. Colons join the parts, so they travel as one
  // exchange.
  std::snprintf(command, sizeof command, "!%dMC1:!%dMA1:!%dV%f:!%dA%f:!%dD%d:!%dGO\n", n, n, n, std::fabs(velocity), n,
                acceleration, n, target > 0 ? 1 : -1, n);
  std::string reply;
  if (Send6KCommand(connection_, "TMotorJoystick::SetMotorVelocity", command, reply))
    DbgPrint("TMotorJoystick::SetMotorVelocity cmd '%s' generated error: %s", command, reply.c_str());
}

void TMotorJoystick::StopMotor(int axis) {
  if (!MayDrive()) return;
  char command[32];
  std::snprintf(command, sizeof command, "!%dK\n", axis + 1);
  std::string reply;
  if (Send6KCommand(connection_, "TMotorJoystick::StopMotor", command, reply))
    DbgPrint("TMotorJoystick::StopMotor error: %s", reply.c_str());
  FastStatusCache cache;
  cache.RefreshPeriod = 100;
  // AxisConditionCode asks for fresh status each time. An axis that keeps moving is polled for
  // about 4 seconds, then reported by DbgPrint.
  if (AxisConditionCode(axis, connection_, cache) != AxisMoving) return;
  for (int poll = 0; poll < kStopPolls; ++poll) {
    if (AxisConditionCode(axis, connection_, cache) != AxisMoving) return;
    Sleep(kStopPollPause);
  }
  DbgPrint("TMotorJoystick::StopMotor axis %d still moving after %d polls", axis + 1, kStopPolls);
}
