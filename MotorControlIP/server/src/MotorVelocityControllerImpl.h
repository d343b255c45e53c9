#pragma once
// Drives the four axes in velocity mode and switches joystick driving, through its own
// velocity drive on the shared controller connection.
#include <optional>

#include "MotorControlModule.h"
#include "motorlink/MotorJoystick.h"
#include "com/ConnectionPoint.h"

class TMotorVelocityControllerImpl
    : public com::Object<IMotorVelocityControllerImpl<TMotorVelocityControllerImpl>,
                         com::SupportsErrorInfo<IMotorVelocityController>, com::ConnectionPointContainer>,
      public motorcontrol::ReportsAs<motorcontrol::kVelocityControllerProgId> {
 public:
  TARNEX_DECL_IMOTORVELOCITYCONTROLLER

  TMotorVelocityControllerImpl();
  // Joins the controller connection; a drive that cannot start fails the creation with E_FAIL.
  HRESULT FinalConstruct();

 private:
  std::optional<TMotorJoystick> drive_;
};
