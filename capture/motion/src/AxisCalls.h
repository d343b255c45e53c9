#pragma once
// The motor control's per-axis members by axis index (0 X, 1 Y, 2 Z, 3 R), checked.
#include "interfaces/TarnexMotorControlLib.h"

namespace vornmotion {

bool axisAvailable(ITarnexMotorControl& motors, int axis);
double axisPosition(ITarnexMotorControl& motors, int axis);
// R moves the shortest way.
void moveAxis(ITarnexMotorControl& motors, int axis, double target);
void setAxisSystem(ITarnexMotorControl& motors, int axis, TxMotorMeasurementSystem system);
void setAxisSlew(ITarnexMotorControl& motors, int axis, double slew);
void homeAxis(ITarnexMotorControl& motors, int axis);
void stopAxis(ITarnexMotorControl& motors, int axis);

}  // namespace vornmotion
