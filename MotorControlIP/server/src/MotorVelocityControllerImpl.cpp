/*
 * Turns client velocity requests into calls on this object's own drive, which FinalConstruct must
 * create before the other members use it. Members that take an axis check the index first, so a
 * bad one never reaches the drive.
 */
#include "MotorVelocityControllerImpl.h"

#include <cmath>

#include "MotorAxisStatusImpl.h"

namespace {

// Below this speed (revolutions per second) a velocity request stops the axis.
constexpr double kLeastVelocity = 4e-05;

}  // namespace

TMotorVelocityControllerImpl::TMotorVelocityControllerImpl() {
  addConnectionPoint(DIID_IMotorVelocityControllerEvents, motorcontrol::kSinkLimit);
}

// The drive is created here and not in the constructor, so that an exception can become a failed
// HRESULT with error information.
HRESULT TMotorVelocityControllerImpl::FinalConstruct() {
  try {
    drive_.emplace();
    return S_OK;
  } catch (const std::exception& e) {
    return com::reportError(E_FAIL, e.what(), IMotorVelocityController::iid, motorcontrol::kVelocityControllerProgId);
  }
}

com::ComPtr<IMotorAxisStatus> TMotorVelocityControllerImpl::axisStatus(LONG axis) {
  motorcontrol::checkAxisIndex(axis);
  return TMotorAxisStatusImpl::make(drive_->RefreshFastStatus(true), axis);
}

bool TMotorVelocityControllerImpl::controllerEnabled() { return drive_->MayDrive(); }

void TMotorVelocityControllerImpl::setControllerEnabled(bool value) { drive_->SetJoystickEnabled(value); }

double TMotorVelocityControllerImpl::velocity(LONG axis) {
  motorcontrol::checkAxisIndex(axis);
  // GetMotorVelocity fills both flags, but this property returns the speed alone.
  bool moving = false;
  bool inTargetZone = false;
  return drive_->GetMotorVelocity(axis, moving, inTargetZone);
}

void TMotorVelocityControllerImpl::setVelocity(LONG axis, double value) {
  motorcontrol::checkAxisIndex(axis);
  // The magnitude is compared, so -0.5 drives in reverse while 0.00001 and 0 stop the axis. NaN
  // fails the comparison and stops it too.
  if (std::fabs(value) >= kLeastVelocity) {
    drive_->SetMotorVelocity(axis, value);
  } else {
    drive_->StopMotor(axis);
  }
}

double TMotorVelocityControllerImpl::acceleration() { return drive_->acceleration; }

// The sign is dropped: -3 is stored as 3.
void TMotorVelocityControllerImpl::setAcceleration(double value) { drive_->acceleration = std::fabs(value); }
