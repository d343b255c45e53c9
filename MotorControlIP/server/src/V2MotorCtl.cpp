/*
 * Runs the process's single motor engine: one controller connection, up to four axis objects, a
 * joystick monitor and a hidden window. Clients share it through counted holds, and the last
 * release destroys it. Calls check the axis slot and then act on the axis, or send a
 * controller-wide command over the connection. Reports from the axes and the monitor are posted to
 * the window, whose procedure hands them to the client callbacks. Building an engine connects
 * first and then creates the axes, since each axis is given the connection.
 */
#include "V2MotorCtl.h"

#include <cmath>
#include <stdexcept>

#include "JoyStickMonitor.h"
#include "LinkFunctions.h"
#include "Motor.h"
#include "com/ComError.h"
#include "kernel/CriticalSection.h"
#include "kernel/Synch.h"
#include "trace/Trace.h"

namespace {

// Indexed by axis number; these are the names the callbacks receive.
constexpr const char* kAxisNames[] = {"X", "Y", "Z", "R"};
constexpr int kRotationAxis = 3;
constexpr char kWindowClass[] = "TIpMotorControl";
constexpr DWORD kMinimized = 0x20000000;
constexpr DWORD kToolWindow = 0x00000080;

// Guards both the engine pointer and the hold count, which must change together.
std::mutex singletonLock;
TIpMotorControl* engine = nullptr;
int holds = 0;

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

bool validIndex(int index) { return index >= 0 && index <= 3; }

// Sends a controller-wide command and returns its reply; an error prompt raises `errorText`
// with the reply.
std::string command(INetPtr connection, const char* tag, const char* text, const char* errorText) {
  std::string reply;
  // A true result from Send6KCommand means the controller refused the command; the exception text
  // then ends with its reply.
  if (Send6KCommand(std::move(connection), tag, text, reply)) fail(errorText + reply);
  return reply;
}

}  // namespace

// The address and strings matter only to the call that builds the engine; later callers get the
// existing one. The lock is held during construction, so a second caller waits for the finished
// engine. If construction throws, no hold is counted and no release is owed.
TIpMotorControl* TIpMotorControl::acquire(const std::string& address, const std::vector<std::string>* initStrings) {
  std::lock_guard hold(singletonLock);
  if (!engine) {
    engine = new TIpMotorControl(address, initStrings);
    holds = 0;
  }
  ++holds;
  return engine;
}

// Each successful acquire needs one release. Deletion happens under the lock, so an acquire at the
// same moment waits and then builds a new engine. Returns the holds that remain.
int TIpMotorControl::release() {
  std::lock_guard hold(singletonLock);
  if (--holds == 0) {
    delete engine;
    engine = nullptr;
  }
  return holds;
}

TIpMotorControl::TIpMotorControl(const std::string& address, const std::vector<std::string>* initStrings)
    : address_(address) {
  WNDCLASS registered{};
  // The window class outlives an engine, so a later engine in the same process finds it and does
  // not register it again.
  if (!GetClassInfo(kWindowClass, &registered)) {
    WNDCLASS windowClass{WindowProcedure, kWindowClass};
    RegisterClass(&windowClass);
  }
  window_ = CreateWindowEx(kToolWindow, kWindowClass, "", kMinimized);
  // Lets the static window procedure find this object; it must be set before axes or monitor can
  // post messages.
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  try {
    monitor_ = std::make_unique<TJoyStickMonitor>(
        [this](int button, DWORD timeStamp) { HandleJoystickPress(button, timeStamp); });
    if (initStrings) initStrings_ = *initStrings;
    ReInitialize(false);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the parts are taken
    // down by hand.
    DestroyParts();
    throw;
  }
}

TIpMotorControl::~TIpMotorControl() { DestroyParts(); }

void TIpMotorControl::DestroyParts() {
  initStrings_.reset();
  // Axes and monitor go first because their callbacks use this object and its window.
  for (int index = 0; index < 4; ++index) ReplaceAxis(index, nullptr);
  monitor_.reset();
  address_.clear();
  connection_ = nullptr;
  // With the pointer cleared, messages sent while the window is being destroyed fall through to
  // the default handling.
  SetWindowLongPtr(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

// Drops the old connection, makes a new one and rebuilds all four axes on it. On failure
// connection_ stays null, so later commands throw until a call succeeds.
void TIpMotorControl::ReInitialize(bool resetConnection) {
  std::vector<std::string> messages;
  connection_ = nullptr;
  INetPtr connection;
  HRESULT status = S_OK;
  Get6KConnection(connection, status, resetConnection, &address_, initStrings_ ? &*initStrings_ : nullptr, &messages);
  if (!connection || FAILED(status)) {
    std::string text;
    // Each message ends its own line: "a" and "b" become "a\r\nb\r\n" after the fixed text.
    for (const auto& message : messages) text += message + "\r\n";
    fail("Failure connecting to 6K controller " + text);
  }
  connection_ = connection;
  try {
    // Stores the address the controller itself reports, for use by the next reconnect. An
    // unreadable reply is only traced and the previous address stays.
    address_ = QueryIpAddress(connection_);
  } catch (const UnreadableReply& e) {
    trace::printf("TIpMotorControl::ReInitialize keeps the address \"%s\": %s\n", address_.c_str(), e.what());
  }
  for (int index = 0; index < 4; ++index) ReInitMotor(index);
}

void TIpMotorControl::ReInitMotor(int index) {
  if (!validIndex(index)) fail("ReInitMotor: invalid motor index");
  // The new axis is built before the slot is touched, so if its constructor throws the old axis
  // stays in place.
  auto fresh = std::make_unique<TMotor>(
      index, Connection(), [this](int motor, int code) { HandleMotorEvent(motor, code); },
      [this] { HandleJoystickEnableRequest(); });
  TMotor& axis = *fresh;
  ReplaceAxis(index, std::move(fresh));
  // While this flag is false, HandleJoystickEnableRequest counts the axis as busy and refuses the
  // joystick, which covers the setup below.
  axis.SetJoystickEnableFlag(false);
  axis.StepsPerRevolution();
  // Only the rotation axis is set to degrees; MoveMotorR and GetMotorPositionR do their turn
  // arithmetic only in that unit.
  if (index == kRotationAxis) {
    axis.SetMeasurementUnit(MMS_DEG);
    axis.Slew = 0.5;
    axis.Acceleration = 694.4444444444445;
  }
  axis.SetJoystickEnableFlag(true);
}

// Swaps under the lock and returns the old axis. A caller that ignores the result destroys it
// after the lock is released, which matters because an axis callback takes the same lock in
// HandleJoystickEnableRequest.
std::unique_ptr<TMotor> TIpMotorControl::ReplaceAxis(int index, std::unique_ptr<TMotor> axis) {
  std::lock_guard hold(slotsLock_);
  axes_[index].swap(axis);
  return axis;
}

// Each callback is cleared only if this owner set it, so a departing client does not silence
// another's.
void TIpMotorControl::ClearCallbacks(const void* owner) {
  LimitCallback.clearIfOwnedBy(owner);
  ErrorCallback.clearIfOwnedBy(owner);
  MotionCompleteCallback.clearIfOwnedBy(owner);
  JoystickCallback.clearIfOwnedBy(owner);
}

// The index is checked before it subscripts the slots, and an empty slot throws its own text, so
// callers get a usable axis or an exception.
TMotor& TIpMotorControl::Axis(int index, const std::string& invalidText, const std::string& absentText) {
  if (!validIndex(index)) fail(invalidText);
  if (!axes_[index]) fail(absentText);
  return *axes_[index];
}

TMotor& TIpMotorControl::PresentAxis(int index, const std::string& operation) {
  return Axis(index, operation + ": invalid motor index",
              operation + ": Motor " + std::to_string(index) + " not available");
}

TMotor& TIpMotorControl::RotationAxis(const char* absentText) { return Axis(kRotationAxis, "", absentText); }

void TIpMotorControl::IsMotorMoving(int index, bool& moving) {
  moving = Axis(index, "IsMotorMoving:: invalid motor index",
                "IsMotorMoving : Motor " + std::to_string(index) + " not available")
               .IsMoving();
}

TxMotorState TIpMotorControl::GetMotorState(int index) { return PresentAxis(index, "GetMotorState").GetState(); }

// Answers false for a bad index, an empty slot or an axis in error, where the other axis queries
// throw.
bool TIpMotorControl::GetMotorAvailable(int index) {
  return validIndex(index) && axes_[index] && !axes_[index]->IsInErrorState();
}

void TIpMotorControl::SetMotorAvailable(int index, bool available) {
  if (!validIndex(index)) fail("SetMotorAvailable: invalid motor index");
  // A failed axis is removed even when true is asked for, so that the next line finds the slot
  // empty and builds a fresh one.
  if (!available || (axes_[index] && axes_[index]->IsInErrorState())) ReplaceAxis(index, nullptr);
  if (available && !axes_[index]) ReInitMotor(index);
}

double TIpMotorControl::GetMotorPosition(int index) { return PresentAxis(index, "GetMotorPosition").GetPosition(); }

double TIpMotorControl::GetMotorSlew(int index) { return PresentAxis(index, "GetMotorSlew").GetSlew(); }

void TIpMotorControl::SetMotorSlew(int index, double slew) { PresentAxis(index, "SetMotorSlew").SetSlew(slew); }

TxMotorMeasurementSystem TIpMotorControl::GetMotorMeasurementUnit(int index) {
  return PresentAxis(index, "GetMotorMeasurementUnit").MeasurementUnit;
}

void TIpMotorControl::SetMotorMeasurementUnit(int index, TxMotorMeasurementSystem unit) {
  PresentAxis(index, "SetMotorMeasurementUnit").SetMeasurementUnit(unit);
}

void TIpMotorControl::MoveMotor(int index, double position, DWORD* estimatedMs) {
  PresentAxis(index, "MoveMotor").StartMove(position, estimatedMs);
}

void TIpMotorControl::HomeMotor(int index) { PresentAxis(index, "HomeMotor").SetHome(); }

void TIpMotorControl::StopMotor(int index) { PresentAxis(index, "StopMotor").Stop(); }

void TIpMotorControl::KillMotor(int index) { PresentAxis(index, "KillMotor").KillMotion(); }

void TIpMotorControl::QueryLimitSwitch(TxMotorID index, bool& cwLastMove, bool& ccwLastMove, bool& cwCurrentMove,
                                       bool& ccwCurrentMove) {
  TMotor& axis = PresentAxis(index, "QueryLimitSwitch");
  cwLastMove = false;
  ccwLastMove = false;
  axis.QueryLimitSwitch(cwCurrentMove, ccwCurrentMove);
}

DWORD TIpMotorControl::WaitForMotor(int index, DWORD timeoutMs) {
  return WaitForSingleObject(PresentAxis(index, "WaitForMotor").MotionDoneEvent.handle(), timeoutMs);
}

int TIpMotorControl::GetAxisResolution(int index) {
  return Axis(index, "GetAxisResolution: Invalid motor", "GetAxisResolution: Invalid motor").AxisResolution;
}

// Folds an angle into 0 <= result < 360. The remainder keeps the sign of its input: 725 gives 5,
// while -90 stays -90 and becomes 270 by adding a turn.
double NormalizeDegrees(double degrees) {
  double turned = std::fmod(degrees, 360);
  if (turned < 0) turned += 360;
  // A tiny negative remainder such as -1e-20 rounds to exactly 360 once a turn is added, so that
  // case is returned as 0.
  return turned < 360 ? turned : 0;
}

double TIpMotorControl::GetMotorPositionR() {
  TMotor& axis = RotationAxis("GetMotorPositionR: Rotation Motor not initialized");
  const double position = axis.GetPosition();
  return axis.MeasurementUnit == MMS_DEG ? NormalizeDegrees(position) : position;
}

// In degrees, works out the signed travel d from the folded current angle c to the folded target
// t, as the direction demands. In other units the position goes to the axis as it is and the
// direction is ignored.
void TIpMotorControl::MoveMotorR(TxMotorDirection direction, double position, DWORD* estimatedMs) {
  TMotor& axis = RotationAxis("MoveMotorR: Rotation motor not available");
  if (axis.MeasurementUnit != MMS_DEG) {
    axis.StartMove(position, estimatedMs);
    return;
  }
  const double absolute = axis.GetPosition();
  const double t = NormalizeDegrees(position);
  const double c = NormalizeDegrees(absolute);
  double d = 0;
  if (direction == DirPositive) {
    // From c = 10 to t = 350 this is 340; from 350 to 10 it is 360 + 10 - 350 = 20.
    d = c < t ? t - c : 360 + t - c;
  } else if (direction == DirNegative) {
    // From c = 10 to t = 350 this is 340 - 360 = -20; from 350 to 10 it is -340.
    d = c < t ? t - c - 360 : t - c;
  } else if (c < t) {
    // Without a set direction the shorter way wins: from 10 to 350, 20 is less than 340, so d =
    // -20. A tie at 180 goes the positive way, here and in the branch below.
    d = 360 + c - t < t - c ? -(360 + c - t) : t - c;
  } else {
    d = c - t < 360 + t - c ? -(c - t) : 360 + t - c;
  }
  // Travel is added to the unfolded position, so full turns are kept: at 730 with d = -20 the goal
  // is 710, not 350.
  axis.StartMove(absolute + d, estimatedMs);
}

void TIpMotorControl::RotateContinuous() {
  RotationAxis("RotateContinuous: Rotation motor not available").RotateContinuous();
}

void TIpMotorControl::StopRotation() { RotationAxis("StopRotation: Motor not available").StopRotation(); }

DWORD TIpMotorControl::WaitForAllMotors(DWORD timeoutMs) {
  std::vector<HANDLE> done;
  for (int index = 0; index < 4; ++index)
    if (GetMotorAvailable(index)) done.push_back(axes_[index]->MotionDoneEvent.handle());
  // WaitForMultipleObjects needs at least one handle, so an empty list is answered here.
  if (done.empty()) return WAIT_FAILED;
  // TRUE waits for all the events together, so the timeout covers the whole group and not each
  // axis.
  return WaitForMultipleObjects(static_cast<DWORD>(done.size()), done.data(), TRUE, timeoutMs);
}

bool TIpMotorControl::GetMonitorStatus() const { return monitor_ && monitor_->Monitoring(); }

void TIpMotorControl::SetMonitorStatus(bool on) {
  if (!monitor_) return;
  kernel::Locked hold(MotorLock());
  monitor_->SetMonitoring(on);
}

// The flag is inverted because the contention object is told about position mode, which is off
// when the joystick may drive.
bool TIpMotorControl::EnableJoystick(bool enable) { return contention_.SetPositionModeActive(!enable) == -1; }

// Allows the joystick only if no present axis has its enable flag off; one busy axis is enough to
// refuse. The slot lock is released before the contention object is called.
bool TIpMotorControl::HandleJoystickEnableRequest() {
  bool busy = false;
  {
    std::lock_guard hold(slotsLock_);
    for (const auto& axis : axes_) busy = busy || (axis && !axis->JoystickEnableFlag);
  }
  EnableJoystick(!busy);
  return !busy;
}

// Posting returns at once, so the axis does not wait for client code; the callback runs later on
// the thread that handles the window's messages.
void TIpMotorControl::HandleMotorEvent(int index, int code) { PostMessage(window_, WM_MOTOR_EVENT, index, code); }

void TIpMotorControl::HandleJoystickPress(int button, DWORD timeStamp) {
  PostMessage(window_, WM_JOYSTICK_PRESS, static_cast<WPARAM>(button), timeStamp);
}

LRESULT TIpMotorControl::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TIpMotorControl*>(GetWindowLongPtr(window, GWLP_USERDATA));
  // The pointer is null for messages that arrive during window creation and after DestroyParts has
  // cleared it.
  if (!self || (message != WM_MOTOR_EVENT && message != WM_JOYSTICK_PRESS))
    return DefWindowProc(window, message, wParam, lParam);
  self->MotorMessageHandler(message, wParam, lParam);
  return 0;
}

void TIpMotorControl::MotorMessageHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_JOYSTICK_PRESS) {
    JoystickCallback(static_cast<int>(wParam), static_cast<DWORD>(lParam));
    return;
  }
  // WPARAM is unsigned, so this also rejects a negative index, which arrives as a huge number.
  if (wParam > 3) return;
  const std::string axis = kAxisNames[wParam];
  // Sorts axis codes into three callbacks: index 2 with code 4 calls LimitCallback for "Z". Codes
  // outside 0..7 are ignored.
  switch (lParam) {
    case 0:
    case 1:
    case 2: MotionCompleteCallback(axis, MTR_NOTIFY_MOTION_COMPLETE); break;
    case 3:
    case 5:
    case 6:
    case 7:  // the axis thread died
      ErrorCallback(axis, MTR_NOTIFY_MTR_ERROR);
      break;
    case 4: LimitCallback(axis, MTR_NOTIFY_HIT_LIMIT); break;
    default: break;
  }
}

INetPtr TIpMotorControl::Connection() const {
  if (!connection_) fail("6K controller not connected");
  return connection_;
}

// Runs the operation on every occupied slot even if one throws a standard exception, so a failing
// axis does not keep the rest from being stopped. The first such exception is rethrown at the end.
void TIpMotorControl::ForEachPresentAxis(const std::function<void(TMotor&)>& operation) {
  std::exception_ptr first;
  for (auto& axis : axes_) {
    if (!axis) continue;
    try {
      operation(*axis);
    } catch (const std::exception&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void TIpMotorControl::StopAllMotors() {
  command(Connection(), "TIpMotorControl::StopAllMotors", "!@S\n", "Error commanding motors to stop: ");
  ForEachPresentAxis([](TMotor& axis) { axis.Stop(); });
}

void TIpMotorControl::KillAllMotors(INetPtr connection, bool killEachAxis) {
  command(std::move(connection), "TIpMotorControl::KillAllMotors", "!@K\n", "Error commanding motors to stop: ");
  if (killEachAxis) ForEachPresentAxis([](TMotor& axis) { axis.KillMotion(); });
}

// Sends the kill straight to the controller and leaves the axis objects out, unlike KillAllMotors
// with killEachAxis.
void TIpMotorControl::PanicKill(bool disableDrives) {
  command(Connection(), "TIpMotorControl::PanicKill", "!@K\n", "Error commanding motors to stop: ");
  if (disableDrives) command(Connection(), "TIpMotorControl::PanicKill", "!@DRIVE0", "Error disabling drives: ");
}

void TIpMotorControl::RelayDRIVECommand(bool enable) {
  constexpr const char* tag = "TIpMotorControl::DRIVE command";
  constexpr const char* errorText = "Error sending DRIVE command: ";
  if (enable) {
    command(Connection(), tag, "!@DRIVE1\n", errorText);
  } else {
    // Motion is stopped before the drives are switched off; an error reply to the stop throws, and
    // DRIVE0 is then not sent.
    command(Connection(), tag, "!@S\n", errorText);
    command(Connection(), tag, "!@DRIVE0\n", errorText);
  }
}

std::string TIpMotorControl::TCMDER() {
  return command(Connection(), "TIpMotorControl::TCMDER command", "!TCMDER\n", "Error sending TCMDER command: ");
}

// Hands back the error flag and the reply, where the command helper would throw, so the client
// sees the controller's own answer.
void TIpMotorControl::PassThroughCommand(const std::string& command, std::string& reply, bool& isError) {
  isError = Send6KCommand(Connection(), "PassThroughClientCommand", command, reply);
}

void TIpMotorControl::GetFastStatus(FastStatusStruct& record, bool refresh) {
  ReadFastStatus(Connection(), record, refresh);
}

// Each call reads a fresh record, so two bits asked for one after the other may come from
// different moments.
std::uint32_t TIpMotorControl::GetSystemStatus() {
  FastStatusStruct record{};
  GetFastStatus(record, true);
  return record.SystemStatus;
}

// The range test comes first: it avoids an undefined shift by 32 or more and spares the controller
// a read.
bool TIpMotorControl::GetSystemStatusBit(std::uint32_t bit) { return bit < 32 && ((GetSystemStatus() >> bit) & 1U); }

std::uint32_t TIpMotorControl::GetErrorStatus() {
  FastStatusStruct record{};
  GetFastStatus(record, true);
  return record.ErrorStatus;
}

bool TIpMotorControl::GetErrorStatusBit(std::uint32_t bit) { return bit < 32 && ((GetErrorStatus() >> bit) & 1U); }

bool TIpMotorControl::GetConnectionOK() {
  // No connection is an answer here and not an error, so this does not go through Connection(),
  // which would throw.
  if (!connection_) return false;
  VARIANT_BOOL down = VARIANT_FALSE;
  COM_CHECK(connection_->IsDisconnected(&down));
  return !down;
}
