#pragma once
// The motor engine: one per process. It holds the controller connection, one axis thread
// per available axis, the joystick button monitor and the position side of the joystick
// contention. Worker threads only post their reports to the engine's hidden window, made
// on the thread of the first acquire; the reports become callbacks when that thread
// dispatches its messages.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "motorlink/CompumotorUtil.h"
#include "motorlink/JoystickContention.h"
#include "interfaces/TarnexMotorControlLib.h"
#include "kernel/Window.h"

class TMotor;
class TJoyStickMonitor;

constexpr UINT WM_MOTOR_EVENT = 0x8080;     // axis index, event code
constexpr UINT WM_JOYSTICK_PRESS = 0x8081;  // button number, time stamp

// A callback and the object that installed it; calling an unset one does nothing. A call
// runs on its own copy, so the callback may be taken back or replaced while it runs.
template <class... Args>
struct TEngineClosure {
  const void* owner = nullptr;
  std::function<void(Args...)> method;

  void set(const void* installer, std::function<void(Args...)> call) {
    owner = installer;
    method = std::move(call);
  }
  void clearIfOwnedBy(const void* installer) {
    if (owner == installer) *this = {};
  }
  void operator()(Args... args) const {
    if (!method) return;
    const auto running = method;
    running(args...);
  }
};

// (axis name "X", "Y", "Z" or "R", TxMotorNotify value)
using TMotorNotifyClosure = TEngineClosure<const std::string&, int>;
// (button number, the writer's time stamp)
using TJoystickClosure = TEngineClosure<int, DWORD>;

class TIpMotorControl {
 public:
  // The process's engine, made by the first call with `address` ("" for the configured one)
  // and the start-up commands (none for the configured ones). A failed construction
  // throws and leaves no engine and the count as it was.
  static TIpMotorControl* acquire(const std::string& address, const std::vector<std::string>* initStrings);
  // One hold less: the engine goes with the last. The count after the call (-1 when
  // there was no hold).
  static int release();

  TIpMotorControl(const std::string& address, const std::vector<std::string>* initStrings);
  ~TIpMotorControl();
  TIpMotorControl(const TIpMotorControl&) = delete;
  TIpMotorControl& operator=(const TIpMotorControl&) = delete;

  // Reconnects (anew with `resetConnection`) and rebuilds the four axes.
  void ReInitialize(bool resetConnection);
  void ReInitMotor(int index);

  // Installed by the client object; run on the engine's thread as its messages are dispatched.
  TMotorNotifyClosure LimitCallback;           // (axis, MTR_NOTIFY_HIT_LIMIT)
  TMotorNotifyClosure ErrorCallback;           // (axis, MTR_NOTIFY_MTR_ERROR)
  TMotorNotifyClosure MotionCompleteCallback;  // (axis, MTR_NOTIFY_MOTION_COMPLETE)
  TJoystickClosure JoystickCallback;
  // Takes back the callbacks that `owner` installed and still holds.
  void ClearCallbacks(const void* owner);

  // Per axis, index 0..3 (X, Y, Z, R).
  void IsMotorMoving(int index, bool& moving);
  TxMotorState GetMotorState(int index);
  bool GetMotorAvailable(int index);
  void SetMotorAvailable(int index, bool available);
  double GetMotorPosition(int index);
  double GetMotorSlew(int index);
  void SetMotorSlew(int index, double slew);
  TxMotorMeasurementSystem GetMotorMeasurementUnit(int index);
  void SetMotorMeasurementUnit(int index, TxMotorMeasurementSystem unit);
  void MoveMotor(int index, double position, DWORD* estimatedMs);
  void HomeMotor(int index);
  void StopMotor(int index);
  void KillMotor(int index);
  // The current-move flags come from the axis's limit bits; the last-move flags are false.
  void QueryLimitSwitch(TxMotorID index, bool& cwLastMove, bool& ccwLastMove, bool& cwCurrentMove,
                        bool& ccwCurrentMove);
  // 0 when the axis is at rest, WAIT_TIMEOUT.
  DWORD WaitForMotor(int index, DWORD timeoutMs);
  int GetAxisResolution(int index);

  // The rotation axis; positions in degrees are taken modulo 360.
  double GetMotorPositionR();
  void MoveMotorR(TxMotorDirection direction, double position, DWORD* estimatedMs);
  void RotateContinuous();
  void StopRotation();

  // 0 when every available axis is at rest, WAIT_TIMEOUT, or WAIT_FAILED with none available.
  DWORD WaitForAllMotors(DWORD timeoutMs);

  bool GetMonitorStatus() const;
  void SetMonitorStatus(bool on);
  // True when enabling released the axes from a position move.
  bool EnableJoystick(bool enable);

  // Controller-wide commands.
  void StopAllMotors();
  void KillAllMotors(INetPtr connection, bool killEachAxis);
  void PanicKill(bool disableDrives);
  void RelayDRIVECommand(bool enable);
  std::string TCMDER();
  // Sends `command` as it stands; an error prompt is no error here.
  void PassThroughCommand(const std::string& command, std::string& reply, bool& isError);
  void GetFastStatus(FastStatusStruct& record, bool refresh);
  std::uint32_t GetSystemStatus();
  bool GetSystemStatusBit(std::uint32_t bit);
  std::uint32_t GetErrorStatus();
  bool GetErrorStatusBit(std::uint32_t bit);
  bool GetConnectionOK();

  // Entry points of the worker threads: they only post to the engine's window.
  void HandleMotorEvent(int index, int code);
  void HandleJoystickPress(int button, DWORD timeStamp);
  // An axis changed its joystick-enable flag: claims the axes while one is busy and
  // releases them when all are idle. True when all are idle.
  bool HandleJoystickEnableRequest();

 private:
  static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void MotorMessageHandler(UINT message, WPARAM wParam, LPARAM lParam);

  TMotor& Axis(int index, const std::string& invalidText, const std::string& absentText);
  // Refused with "<operation>: invalid motor index" or "<operation>: Motor <index> not available".
  TMotor& PresentAxis(int index, const std::string& operation);
  TMotor& RotationAxis(const char* absentText);
  // Puts `axis` in the slot and hands back the one that was there, to be destroyed outside the lock.
  std::unique_ptr<TMotor> ReplaceAxis(int index, std::unique_ptr<TMotor> axis);
  // Runs `operation` on every present axis in index order, then raises the first failure.
  void ForEachPresentAxis(const std::function<void(TMotor&)>& operation);
  void DestroyParts();
  // The engine's connection; refused after a failed re-initialisation.
  INetPtr Connection() const;

  TPositionModeContention contention_;
  // Guards the slots against the joystick-enable requests of the axis threads; an axis
  // leaves its slot before it is destroyed.
  std::mutex slotsLock_;
  std::array<std::unique_ptr<TMotor>, 4> axes_;
  INetPtr connection_;
  std::string address_;
  std::unique_ptr<TJoyStickMonitor> monitor_;
  std::optional<std::vector<std::string>> initStrings_;
  HWND window_ = nullptr;
};

// The angle in [0, 360) that `degrees` points at.
double NormalizeDegrees(double degrees);
