#pragma once
// The client face of the motor engine: every member starts the process's engine on its first
// call and forwards to it; the engine's reports become events on the two outgoing interfaces.
#include "MotorControlModule.h"
#include "com/ConnectionPoint.h"

class TIpMotorControl;

class TTarnexMotorControlImpl : public com::Object<IIPMotorControllerImpl<TTarnexMotorControlImpl>,
                                                   com::SupportsErrorInfo<ITarnexMotorControl, IIPMotorController>,
                                                   com::ConnectionPointContainer>,
                                public motorcontrol::ReportsAs<motorcontrol::kMotorControlProgId> {
 public:
  TARNEX_DECL_IIPMOTORCONTROLLER

  TTarnexMotorControlImpl();
  ~TTarnexMotorControlImpl() override;

 private:
  using MotorEvent = HRESULT (*)(com::ConnectionPoint&, BSTR, TxMotorNotify);

  // The engine, started on the first call; a failed start leaves none, so the next call tries again.
  TIpMotorControl& engine();
  // Raises a motor event on both outgoing interfaces, the control's first.
  void raiseMotorEvent(MotorEvent onControl, MotorEvent onController, const std::string& axisName, int id);
  // Button 1 is the clicked event on both interfaces, others the extra press on the controller's.
  void raiseButtonEvent(int button, DWORD timeStamp);
  HRESULT move(TxMotorID axis, double position, LONG* estimate);
  LONG wait(TxMotorID axis, LONG timeout);

  TIpMotorControl* engine_ = nullptr;
  com::ConnectionPoint& controlEvents_;
  com::ConnectionPoint& controllerEvents_;
};
