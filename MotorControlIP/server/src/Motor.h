#pragma once
// One stage axis of the 6K controller: its moves with the two backlash legs, the thread
// that watches a running move every 250 ms and reports how it ended, stop, kill, home,
// continuous rotation, and the unit and slew conversions.
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "motorlink/CompumotorUtil.h"
#include "motorlink/JoystickContention.h"
#include "interfaces/TarnexMotorControlLib.h"
#include "kernel/CriticalSection.h"

// The one process-wide recursive lock of every axis operation that talks to the
// controller or changes an axis's motion state; the engine's monitor switch takes it too.
kernel::CriticalSection& MotorLock();

// Codes passed to OnMotorEvent. 0 and 2 are never reported: 2 finishes a motion silently.
enum MotorEventCode {
  MotorEventNone = 0,
  MotorEventComplete = 1,
  MotorEventSilent = 2,
  MotorEventStall = 3,
  MotorEventLimit = 4,
  MotorEventShutdown = 5,
  MotorEventFault = 6,
  MotorEventThreadFailed = 7
};

// A command the controller refused (code 7), or a stop that did not end cleanly.
class MotorException : public std::runtime_error {
 public:
  MotorException(const std::string& message, int axisNumber, int code)
      : std::runtime_error(message), code_(code), axisNumber_(axisNumber) {}
  int code() const { return code_; }
  int axisNumber() const { return axisNumber_; }

 private:
  int code_;
  int axisNumber_;
};

class MotorStopException : public MotorException {
 public:
  using MotorException::MotorException;
  MotorStopException(int axisNumber, int code)
      : MotorException("Error detected while stopping motor", axisNumber, code) {}
};

class TMotor {
 public:
  // Called with (axis index, event code); on the axis thread or the engine's.
  using MotorEventHandler = std::function<void(int, int)>;
  // Called each time JoystickEnableFlag is stored; on the axis thread or the engine's.
  using JoystickEnableHandler = std::function<void()>;

  // Reads the axis condition (5 or 6 makes the axis MotorInvalid) and starts the thread.
  // The connection is thread-safe and serves both threads; the handlers are bound before
  // the thread runs.
  TMotor(int motorIndex, INetPtr connection, MotorEventHandler onMotorEvent = {},
         JoystickEnableHandler onJoystickEnableRequest = {});
  // Kills the motion (errors ignored) and ends the thread.
  ~TMotor();
  TMotor(const TMotor&) = delete;
  TMotor& operator=(const TMotor&) = delete;

  // Moves to `target` (measurement unit); `estimate` gets the expected milliseconds.
  void StartMove(double target, std::uint32_t* estimate = nullptr);
  bool IsMoving();
  double GetPosition();
  TxMotorState GetState() const { return State; }
  // Condition 5 or 6, or the thread has failed.
  bool IsInErrorState();
  void SetHome();
  void Stop();
  void KillMotion();
  void RotateContinuous();
  void StopRotation();
  // Both under the motor lock, so that a running poll converts with one unit throughout.
  void SetMeasurementUnit(TxMotorMeasurementSystem unit);
  void SetSlew(double slew);
  double GetSlew() const;
  std::int32_t StepsPerRevolution();
  void QueryLimitSwitch(bool& clockwise, bool& counterClockwise);
  void SetJoystickEnableFlag(bool enable);

  // Milliseconds for `distance` revolutions at velocity v and acceleration a; -1 when v or a is 0.
  static long TrapezoidMoveTime(double distance, double v, double a);
  // Milliseconds for a move of `steps`, the two backlash legs added to positive moves.
  long EstimateMoveTime(long steps) const;
  std::int32_t UnitsToSteps(double units) const;
  double StepsToUnits(double steps) const;
  double StepsPerUnit() const { return stepsPerUnit_; }

  const int MotorIndex;
  std::atomic<TxMotorState> State{MotorIdle};
  const HandleOwner MotionDoneEvent;  // manual-reset; set while no move runs
  std::atomic<bool> JoystickEnableFlag{true};
  double Slew = 2.5;             // revolutions per second
  double Acceleration = 1000.0;  // revolutions per second squared
  double BacklashSteps = 80.0;
  double BacklashSlew = 0.5;          // estimate only
  double BacklashAcceleration = 1.0;  // estimate only
  TxMotorMeasurementSystem MeasurementUnit = MMS_RAW;
  std::int32_t AxisResolution = 25000;  // steps per revolution

 private:
  static DWORD Execute(void* motor);
  void PollMotion();
  void InitiateBacklash(bool positive);
  void InnerStop();
  void FinishMotion(int code);
  void ReportEvent(int code);
  bool AxisMovingFlag();
  int ConditionCode();
  double SlewDivisor(std::int32_t resolution) const;
  std::string MoveCommand(std::int32_t target) const;
  void CheckStepsPerUnit() const;
  int axisNumber() const { return MotorIndex + 1; }
  // Throws "TMotor::<operation>: motor(n) is in error state" when the axis is.
  void RequireUsable(const char* operation);
  // "TMotor::<operation> command of axis n failed: <reply>".
  std::string CommandFailure(const char* operation, const std::string& reply) const;
  // Sends the command; true on the controller's error prompt.
  bool send(const char* tag, const std::string& command, std::string& reply);

  INetPtr connection_;
  MotorEventHandler onMotorEvent_;
  JoystickEnableHandler onJoystickEnableRequest_;
  FastStatusCache cache_;
  double stepsPerUnit_ = 1.0;
  const HandleOwner motionStartEvent_;  // auto-reset; wakes the thread for a move
  const HandleOwner terminateEvent_;
  std::atomic<bool> threadFailed_{false};
  HANDLE thread_ = nullptr;
};
