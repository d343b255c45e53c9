/*
 * Turns an axis index into the matching member of the motor control's COM interface, which has
 * separate properties and methods for X, Y, Z and R. Every function switches on the index in the
 * same way and passes the call's result through COM_CHECK. Values 0, 1 and 2 pick X, Y and Z;
 * whatever else comes in falls to R, so a caller must keep the index within 0 to 3. No state is
 * kept between calls.
 */
#include "AxisCalls.h"

#include "com/ComError.h"

namespace vornmotion {

bool axisAvailable(ITarnexMotorControl& motors, int axis) {
  // Starts as false, in the COM boolean type the getters write to; the return line turns it into a
  // C++ bool.
  VARIANT_BOOL available = VARIANT_FALSE;
  switch (axis) {
    case 0: COM_CHECK(motors.get_MotorXAvailable(&available)); break;
    case 1: COM_CHECK(motors.get_MotorYAvailable(&available)); break;
    case 2: COM_CHECK(motors.get_MotorZAvailable(&available)); break;
    default: COM_CHECK(motors.get_MotorRAvailable(&available)); break;
  }
  return available != VARIANT_FALSE;
}

double axisPosition(ITarnexMotorControl& motors, int axis) {
  double position = 0;
  switch (axis) {
    case 0: COM_CHECK(motors.get_X(&position)); break;
    case 1: COM_CHECK(motors.get_Y(&position)); break;
    case 2: COM_CHECK(motors.get_Z(&position)); break;
    default: COM_CHECK(motors.get_R(&position)); break;
  }
  return position;
}

void moveAxis(ITarnexMotorControl& motors, int axis, double target) {
  switch (axis) {
    case 0: COM_CHECK(motors.MoveX(target, nullptr)); break;
    case 1: COM_CHECK(motors.MoveY(target, nullptr)); break;
    case 2: COM_CHECK(motors.MoveZ(target, nullptr)); break;
    // R is the rotary axis, so its move also takes a direction; DirShortest leaves the way round
    // to the control.
    default: COM_CHECK(motors.MoveR(target, DirShortest, nullptr)); break;
  }
}

void setAxisSystem(ITarnexMotorControl& motors, int axis, TxMotorMeasurementSystem system) {
  switch (axis) {
    case 0: COM_CHECK(motors.put_MotorXMS(system)); break;
    case 1: COM_CHECK(motors.put_MotorYMS(system)); break;
    case 2: COM_CHECK(motors.put_MotorZMS(system)); break;
    // An index such as 4 or -1 would also end here and change R's unit.
    default: COM_CHECK(motors.put_MotorRMS(system)); break;
  }
}

void setAxisSlew(ITarnexMotorControl& motors, int axis, double slew) {
  switch (axis) {
    case 0: COM_CHECK(motors.put_MotorXSlew(slew)); break;
    case 1: COM_CHECK(motors.put_MotorYSlew(slew)); break;
    case 2: COM_CHECK(motors.put_MotorZSlew(slew)); break;
    default: COM_CHECK(motors.put_MotorRSlew(slew)); break;
  }
}

void homeAxis(ITarnexMotorControl& motors, int axis) {
  switch (axis) {
    case 0: COM_CHECK(motors.HomeX()); break;
    case 1: COM_CHECK(motors.HomeY()); break;
    case 2: COM_CHECK(motors.HomeZ()); break;
    default: COM_CHECK(motors.HomeR()); break;
  }
}

void stopAxis(ITarnexMotorControl& motors, int axis) {
  switch (axis) {
    case 0: COM_CHECK(motors.StopX()); break;
    case 1: COM_CHECK(motors.StopY()); break;
    case 2: COM_CHECK(motors.StopZ()); break;
    default: COM_CHECK(motors.StopR()); break;
  }
}

}  // namespace vornmotion
