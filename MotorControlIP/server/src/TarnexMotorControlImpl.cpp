/*
 * Passes client calls on to the process's shared motor engine and turns the engine's callbacks
 * into COM events. The first call that needs the engine takes a hold on it and registers callbacks
 * with this object as owner; later calls reuse the pointer. Values are converted between COM types
 * and the engine's on the way, and events come back through two raise methods to the two
 * connection points. The destructor must remove the callbacks before it gives up its hold.
 */
#include "TarnexMotorControlImpl.h"

#include "MotorAxisStatusImpl.h"
#include "V2MotorCtl.h"

namespace {

// Bits 1..32 of a status word are its bits 0..31; any other number is beyond them.
std::uint32_t bitNumber(LONG bit) { return static_cast<std::uint32_t>(bit) - 1U; }

// Starts a move, giving the engine a place for its estimate only when the caller gave one.
template <class Start>
HRESULT startMove(LONG* estimate, Start start) {
  // Starts at 0, so an engine call that leaves the estimate unset yields 0 and not a stray value.
  DWORD ms = 0;
  start(estimate ? &ms : nullptr);
  // Reached only when the start did not throw, so a failed move leaves the caller's estimate
  // untouched.
  if (estimate) *estimate = static_cast<LONG>(ms);
  return S_OK;
}

}  // namespace

TTarnexMotorControlImpl::TTarnexMotorControlImpl()
    : controlEvents_(addConnectionPoint(DIID_DIMotorControlXEvents, motorcontrol::kSinkLimit)),
      controllerEvents_(addConnectionPoint(DIID_DI_IPMotorConrolEvents, motorcontrol::kSinkLimit)) {}

TTarnexMotorControlImpl::~TTarnexMotorControlImpl() {
  // An object that never started the engine has no hold to give back; releasing anyway would take
  // away another object's hold.
  if (!engine_) return;
  // The callbacks capture this object, and the engine lives on while others hold it, so they must
  // go before the release.
  engine_->ClearCallbacks(this);
  TIpMotorControl::release();
}

TIpMotorControl& TTarnexMotorControlImpl::engine() {
  if (engine_) return *engine_;
  // When acquire throws, engine_ stays null and no hold was counted, so the destructor has nothing
  // to undo.
  engine_ = TIpMotorControl::acquire("", nullptr);
  // The first argument names the owner that ClearCallbacks later matches. The lambda's captured
  // pointer keeps no reference to this object.
  engine_->MotionCompleteCallback.set(this, [this](const std::string& axis, int id) {
    raiseMotorEvent(&DIMotorControlXEventsFire::OnMotorMotionComplete,
                    &DI_IPMotorConrolEventsFire::OnMotorMotionComplete, axis, id);
  });
  engine_->LimitCallback.set(this, [this](const std::string& axis, int id) {
    raiseMotorEvent(&DIMotorControlXEventsFire::OnMotorLimitSwitchHit,
                    &DI_IPMotorConrolEventsFire::OnMotorLimitSwitchHit, axis, id);
  });
  engine_->ErrorCallback.set(this, [this](const std::string& axis, int id) {
    raiseMotorEvent(&DIMotorControlXEventsFire::OnMotorError, &DI_IPMotorConrolEventsFire::OnMotorError, axis, id);
  });
  // The button callback has its own shape, a number and a time stamp, so it takes a separate path
  // from the three axis events.
  engine_->JoystickCallback.set(this, [this](int button, DWORD timeStamp) { raiseButtonEvent(button, timeStamp); });
  return *engine_;
}

// The caller passes the matching event function for each interface, so one body serves completion,
// limit, error and button events. The results of the two calls are ignored, so a failure reported
// by the first does not hold back the second.
void TTarnexMotorControlImpl::raiseMotorEvent(MotorEvent onControl, MotorEvent onController,
                                              const std::string& axisName, int id) {
  const com::ComPtr<IUnknown> alive(identity());  // a sink may drop the last reference
  // One string serves both calls; it stays owned here and is freed on return.
  com::Bstr name(axisName);
  onControl(controlEvents_, name.get(), static_cast<TxMotorNotify>(id));
  onController(controllerEvents_, name.get(), static_cast<TxMotorNotify>(id));
}

void TTarnexMotorControlImpl::raiseButtonEvent(int button, DWORD timeStamp) {
  if (button == 1) {
    // The clicked event has no place for a time stamp, so the stamp is dropped, and the axis name
    // is always "R".
    raiseMotorEvent(&DIMotorControlXEventsFire::OnJoystickButtonClicked,
                    &DI_IPMotorConrolEventsFire::OnJoystickButtonClicked, "R", MTR_NOTIFY_HIT_JOYSTICK_BUTTON);
  } else {
    // The other branch gets this protection inside raiseMotorEvent; here the event is fired
    // directly, so it needs its own reference.
    const com::ComPtr<IUnknown> alive(identity());
    DI_IPMotorConrolEventsFire::OnExtraButtonPress(controllerEvents_, button, static_cast<LONG>(timeStamp));
  }
}

TxMotorState TTarnexMotorControlImpl::motorXState() { return engine().GetMotorState(IDMotorX); }
TxMotorState TTarnexMotorControlImpl::motorYState() { return engine().GetMotorState(IDMotorY); }
TxMotorState TTarnexMotorControlImpl::motorZState() { return engine().GetMotorState(IDMotorZ); }
TxMotorState TTarnexMotorControlImpl::motorRState() { return engine().GetMotorState(IDMotorR); }

bool TTarnexMotorControlImpl::motorXAvailable() { return engine().GetMotorAvailable(IDMotorX); }
// Setting true rebuilds an axis that is absent or in an error state and leaves a working one
// alone; setting false removes the axis.
void TTarnexMotorControlImpl::setMotorXAvailable(bool value) { engine().SetMotorAvailable(IDMotorX, value); }
bool TTarnexMotorControlImpl::motorYAvailable() { return engine().GetMotorAvailable(IDMotorY); }
void TTarnexMotorControlImpl::setMotorYAvailable(bool value) { engine().SetMotorAvailable(IDMotorY, value); }
bool TTarnexMotorControlImpl::motorZAvailable() { return engine().GetMotorAvailable(IDMotorZ); }
void TTarnexMotorControlImpl::setMotorZAvailable(bool value) { engine().SetMotorAvailable(IDMotorZ, value); }
bool TTarnexMotorControlImpl::motorRAvailable() { return engine().GetMotorAvailable(IDMotorR); }
void TTarnexMotorControlImpl::setMotorRAvailable(bool value) { engine().SetMotorAvailable(IDMotorR, value); }

double TTarnexMotorControlImpl::x() { return engine().GetMotorPosition(IDMotorX); }
double TTarnexMotorControlImpl::y() { return engine().GetMotorPosition(IDMotorY); }
double TTarnexMotorControlImpl::z() { return engine().GetMotorPosition(IDMotorZ); }
// Unlike x, y and z, this uses the rotation call, which folds a position in degrees into 0 up to
// but not including 360.
double TTarnexMotorControlImpl::r() { return engine().GetMotorPositionR(); }

void TTarnexMotorControlImpl::reInitMotor(LONG motorId) { engine().ReInitMotor(motorId); }
void TTarnexMotorControlImpl::rotateContinuous() { engine().RotateContinuous(); }
void TTarnexMotorControlImpl::stopRotation() { engine().StopRotation(); }

void TTarnexMotorControlImpl::homeX() { engine().HomeMotor(IDMotorX); }
void TTarnexMotorControlImpl::homeY() { engine().HomeMotor(IDMotorY); }
void TTarnexMotorControlImpl::homeZ() { engine().HomeMotor(IDMotorZ); }
void TTarnexMotorControlImpl::homeR() { engine().HomeMotor(IDMotorR); }

void TTarnexMotorControlImpl::stopX() { engine().StopMotor(IDMotorX); }
void TTarnexMotorControlImpl::stopY() { engine().StopMotor(IDMotorY); }
void TTarnexMotorControlImpl::stopZ() { engine().StopMotor(IDMotorZ); }
void TTarnexMotorControlImpl::stopR() { engine().StopMotor(IDMotorR); }
// Sends one controller-wide stop and then stops each present axis in turn.
void TTarnexMotorControlImpl::stopAllMotors() { engine().StopAllMotors(); }

HRESULT TTarnexMotorControlImpl::moveX(double position, LONG* estimate) { return move(IDMotorX, position, estimate); }
HRESULT TTarnexMotorControlImpl::moveY(double position, LONG* estimate) { return move(IDMotorY, position, estimate); }
HRESULT TTarnexMotorControlImpl::moveZ(double position, LONG* estimate) { return move(IDMotorZ, position, estimate); }
HRESULT TTarnexMotorControlImpl::moveR(double position, TxMotorDirection direction, LONG* estimate) {
  // The engine is fetched inside the lambda, so a failed start also leaves the estimate unwritten.
  return startMove(estimate, [&](DWORD* ms) { engine().MoveMotorR(direction, position, ms); });
}

// The shared body of moveX, moveY and moveZ. Success is always S_OK; failures leave as exceptions
// from the engine.
HRESULT TTarnexMotorControlImpl::move(TxMotorID axis, double position, LONG* estimate) {
  return startMove(estimate, [&](DWORD* ms) { engine().MoveMotor(axis, position, ms); });
}

double TTarnexMotorControlImpl::motorXSlew() { return engine().GetMotorSlew(IDMotorX); }
void TTarnexMotorControlImpl::setMotorXSlew(double value) { engine().SetMotorSlew(IDMotorX, value); }
double TTarnexMotorControlImpl::motorYSlew() { return engine().GetMotorSlew(IDMotorY); }
void TTarnexMotorControlImpl::setMotorYSlew(double value) { engine().SetMotorSlew(IDMotorY, value); }
double TTarnexMotorControlImpl::motorZSlew() { return engine().GetMotorSlew(IDMotorZ); }
void TTarnexMotorControlImpl::setMotorZSlew(double value) { engine().SetMotorSlew(IDMotorZ, value); }
double TTarnexMotorControlImpl::motorRSlew() { return engine().GetMotorSlew(IDMotorR); }
void TTarnexMotorControlImpl::setMotorRSlew(double value) { engine().SetMotorSlew(IDMotorR, value); }

LONG TTarnexMotorControlImpl::waitForXMotor(LONG timeout) { return wait(IDMotorX, timeout); }
LONG TTarnexMotorControlImpl::waitForYMotor(LONG timeout) { return wait(IDMotorY, timeout); }
LONG TTarnexMotorControlImpl::waitForZMotor(LONG timeout) { return wait(IDMotorZ, timeout); }
LONG TTarnexMotorControlImpl::waitForRMotor(LONG timeout) { return wait(IDMotorR, timeout); }
// Waits until every available axis is done. The engine leaves out absent and failed axes, and with
// none left it returns WAIT_FAILED, which arrives here as -1.
LONG TTarnexMotorControlImpl::waitForAllMotors(LONG timeout) {
  return static_cast<LONG>(engine().WaitForAllMotors(static_cast<DWORD>(timeout)));
}

LONG TTarnexMotorControlImpl::wait(TxMotorID axis, LONG timeout) {
  // The cast makes a timeout of -1 into 0xFFFFFFFF, which is INFINITE. The result is the wait
  // code: 0 when the motion is done, 258 on a timeout.
  return static_cast<LONG>(engine().WaitForMotor(axis, static_cast<DWORD>(timeout)));
}

TxMotorMeasurementSystem TTarnexMotorControlImpl::motorXMS() { return engine().GetMotorMeasurementUnit(IDMotorX); }
void TTarnexMotorControlImpl::setMotorXMS(TxMotorMeasurementSystem value) {
  engine().SetMotorMeasurementUnit(IDMotorX, value);
}
TxMotorMeasurementSystem TTarnexMotorControlImpl::motorYMS() { return engine().GetMotorMeasurementUnit(IDMotorY); }
void TTarnexMotorControlImpl::setMotorYMS(TxMotorMeasurementSystem value) {
  engine().SetMotorMeasurementUnit(IDMotorY, value);
}
TxMotorMeasurementSystem TTarnexMotorControlImpl::motorZMS() { return engine().GetMotorMeasurementUnit(IDMotorZ); }
void TTarnexMotorControlImpl::setMotorZMS(TxMotorMeasurementSystem value) {
  engine().SetMotorMeasurementUnit(IDMotorZ, value);
}
TxMotorMeasurementSystem TTarnexMotorControlImpl::motorRMS() { return engine().GetMotorMeasurementUnit(IDMotorR); }
// With a unit other than degrees, the engine's rotation move ignores the direction and r is no
// longer folded into one turn.
void TTarnexMotorControlImpl::setMotorRMS(TxMotorMeasurementSystem value) {
  engine().SetMotorMeasurementUnit(IDMotorR, value);
}

bool TTarnexMotorControlImpl::joyStickMonitorEnabled() { return engine().GetMonitorStatus(); }
void TTarnexMotorControlImpl::setJoyStickMonitorEnabled(bool value) { engine().SetMonitorStatus(value); }

void TTarnexMotorControlImpl::queryLimitSwitch(TxMotorID motor, VARIANT_BOOL* cwLastMove, VARIANT_BOOL* ccwLastMove,
                                               VARIANT_BOOL* cwCurrentMove, VARIANT_BOOL* ccwCurrentMove) {
  // All four pointers are checked before the engine is asked, so a null one fails the call with
  // nothing written.
  if (!cwLastMove || !ccwLastMove || !cwCurrentMove || !ccwCurrentMove) com::fail(E_POINTER);
  bool flags[4] = {};
  // The answers go to local flags first; if the query throws, the caller's four variables keep
  // their values.
  engine().QueryLimitSwitch(motor, flags[0], flags[1], flags[2], flags[3]);
  com::impl::storeFlag(cwLastMove, flags[0]);
  com::impl::storeFlag(ccwLastMove, flags[1]);
  com::impl::storeFlag(cwCurrentMove, flags[2]);
  com::impl::storeFlag(ccwCurrentMove, flags[3]);
}

com::ComPtr<IMotorAxisStatus> TTarnexMotorControlImpl::axisStatus(TxMotorID motorIndex) {
  // Checked ahead of engine(), so a bad index is refused without starting the engine.
  motorcontrol::checkAxisIndex(motorIndex);
  FastStatusStruct record{};
  // The record is refreshed for this call, and the returned object keeps its own copy of it.
  engine().GetFastStatus(record, true);
  return TMotorAxisStatusImpl::make(record, motorIndex);
}

void TTarnexMotorControlImpl::killMotors(bool disable) { engine().PanicKill(disable); }

HRESULT TTarnexMotorControlImpl::command6K(BSTR commandString, BSTR* response, VARIANT_BOOL* isError) {
  // The engine is started before the pointers are checked, so a failed start is reported ahead of
  // E_POINTER.
  TIpMotorControl& started = engine();
  // A response that already holds a string is refused, because storing the reply would overwrite
  // that pointer and leak the string.
  if (!isError || !response || *response) return E_POINTER;
  std::string reply;
  bool failed = false;
  // An error answered by the controller does not fail the call: its text comes back in response
  // with isError set.
  started.PassThroughCommand(std::string(com::view(commandString)), reply, failed);
  *response = com::Bstr(reply).Detach();
  com::impl::storeFlag(isError, failed);
  return S_OK;
}

void TTarnexMotorControlImpl::reinitialize(bool resetConnection) { engine().ReInitialize(resetConnection); }
void TTarnexMotorControlImpl::sendDRIVE(bool enable) { engine().RelayDRIVECommand(enable); }
// No index check is made here; a bad or absent axis is reported by the engine with its own text.
LONG TTarnexMotorControlImpl::axisResolution(TxMotorID motorIndex) { return engine().GetAxisResolution(motorIndex); }

// A failed engine start counts as not connected and is answered with false. GetConnectionOK runs
// outside the try block, so an exception from it still reaches the caller.
bool TTarnexMotorControlImpl::connected() {
  TIpMotorControl* started = nullptr;
  try {
    started = &engine();
  } catch (...) { return false; }
  return started->GetConnectionOK();
}

ULONG TTarnexMotorControlImpl::systemStatus() { return engine().GetSystemStatus(); }
// Bit 1 asks the engine for bit 0, and bit 32 for bit 31. Bit 0 wraps round to 4294967295, which
// the engine answers with false.
bool TTarnexMotorControlImpl::systemStatusBit(LONG bit) { return engine().GetSystemStatusBit(bitNumber(bit)); }
ULONG TTarnexMotorControlImpl::errorStatus() { return engine().GetErrorStatus(); }
// The bool becomes exactly 1 or 0 because this member returns a number and not a flag.
LONG TTarnexMotorControlImpl::errorStatusBit(LONG bit) { return engine().GetErrorStatusBit(bitNumber(bit)) ? 1 : 0; }
com::Bstr TTarnexMotorControlImpl::sendTCMDER() { return com::Bstr(engine().TCMDER()); }
