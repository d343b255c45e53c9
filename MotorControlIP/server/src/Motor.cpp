/*
 * Drives one axis with commands sent under the process-wide motor lock, while a thread per axis
 * polls for the end of each move. StartMove sends the command, stores State and wakes the thread.
 * Each time PollMotion finds the axis stopped, State selects what follows: the positive backlash
 * leg, the negative one, then the finish. FinishMotion is the common end, which settles State,
 * signals the done event, frees the joystick and reports the code. Positions cross between units
 * and steps through `stepsPerUnit_`, which depends on the resolution known when the unit was set.
 */
#include "Motor.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "LinkFunctions.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "trace/Trace.h"

namespace {

constexpr DWORD kPollPeriod = 250;
constexpr DWORD kIdleWait = 200;
constexpr DWORD kCachePeriod = 200;
constexpr DWORD kStopPause = 200;
// Together with kStopPause this bounds the wait for a stop: 20 reads 200 ms apart, about 4 s.
constexpr int kStopReads = 20;
// Bounds of Slew in revolutions per second, whatever the measurement unit.
constexpr double kLeastSlew = 1.0 / 3000;
constexpr double kMostSlew = 3.0;

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string result = trace::formatted(format, arguments);
  va_end(arguments);
  return result;
}

// Truncates to 32 bits; out of range (and NaN) gives the integer indefinite 0x80000000.
std::int32_t truncated(double value) {
  // The negated comparison catches NaN, for which every ordering test is false; casting such a
  // value would be undefined behaviour.
  if (!(value > std::numeric_limits<std::int32_t>::min()) || value >= 2147483648.0)
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

kernel::CriticalSection& MotorLock() {
  // Lives until the process ends: a motor control that a program releases at its end stops its
  // motors under it.
  static auto* lock = new kernel::CriticalSection;
  return *lock;
}

TMotor::TMotor(int motorIndex, INetPtr connection, MotorEventHandler onMotorEvent,
               JoystickEnableHandler onJoystickEnableRequest)
    : MotorIndex(motorIndex),
      MotionDoneEvent(CreateEvent(nullptr, TRUE, TRUE, nullptr)),
      connection_(std::move(connection)),
      onMotorEvent_(std::move(onMotorEvent)),
      onJoystickEnableRequest_(std::move(onJoystickEnableRequest)),
      motionStartEvent_(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      terminateEvent_(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  cache_.RefreshPeriod = kCachePeriod;
  {
    kernel::Locked hold(MotorLock());
    int condition = ConditionCode();
    if (condition == AxisShutdown || condition == AxisFault) State = MotorInvalid;
  }
  // The thread starts last because Execute uses the events, the handlers and the cache at once.
  thread_ = CreateThread(nullptr, 0, &TMotor::Execute, this, 0, nullptr);
  if (!thread_) throw std::runtime_error(text("TMotor: the thread of axis %d cannot start", axisNumber()));
}

// The kill releases the motor lock before the wait, since the thread may need that lock to finish
// a poll. The caller must therefore not hold MotorLock here, nor destroy the motor from a handler
// on the axis thread, which would wait for itself.
TMotor::~TMotor() {
  try {
    KillMotion();
  } catch (const std::exception&) {}
  SetEvent(terminateEvent_.handle());
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

DWORD TMotor::Execute(void* parameter) {
  auto* motor = static_cast<TMotor*>(parameter);
  const HANDLE wakes[] = {motor->motionStartEvent_.handle(), motor->terminateEvent_.handle()};
  try {
    for (;;) {
      // A timeout just loops. If both events are set the start event is reported first, but
      // PollMotion then sees the terminate event and returns at once, and the next wait ends the
      // thread.
      DWORD woken = WaitForMultipleObjects(2, wakes, FALSE, kIdleWait);
      if (woken == WAIT_OBJECT_0 + 1) break;
      if (woken == WAIT_OBJECT_0) motor->PollMotion();
    }
  } catch (const std::exception& e) {
    trace::printf("TMotor: the thread of axis %d failed: %s", motor->axisNumber(), e.what());
    // Nothing clears this flag, so the axis stays unusable for the rest of the object's life. The
    // done event is set as well, so that waiters are not left hanging on a move nobody watches.
    motor->threadFailed_ = true;
    motor->State = MotorInvalid;
    SetEvent(motor->MotionDoneEvent.handle());
    motor->ReportEvent(MotorEventThreadFailed);
  }
  return 0;
}

void TMotor::PollMotion() {
  // The terminate event doubles as the poll timer: a timeout means 250 ms have passed, a signal
  // means leave. The lock is taken anew for each pass, so other calls get in between polls.
  while (WaitForSingleObject(terminateEvent_.handle(), kPollPeriod) == WAIT_TIMEOUT) {
    kernel::Locked hold(MotorLock());
    int condition = ConditionCode();
    if (condition == AxisMoving) continue;
    // The condition code is handed on unchanged as the event code.
    if (condition != AxisStopped) return FinishMotion(condition);
    switch (State) {
      case MotorInMotion: InitiateBacklash(true); break;
      case MotorInPosBacklash: InitiateBacklash(false); break;
      // Another call, such as Stop or KillMotion, has already finished the move between two polls.
      case MotorIdle: return;
      // A stop in MotorInNegBacklash lands here: the last leg is done and the whole move is
      // reported once.
      default: return FinishMotion(MotorEventComplete);
    }
  }
}

void TMotor::InitiateBacklash(bool positive) {
  kernel::Locked hold(MotorLock());
  const char* leg = positive ? "InitiatePositiveBacklash" : "InitiateNegativeBacklash";
  RequireUsable("InitiateBacklash");
  // Each leg starts from the measured position, not the commanded target. With the default 80
  // steps, an axis read at 10000 goes to 10080, and from there back to 10000.
  double here = UnitsToSteps(GetPosition());
  std::int32_t target = truncated(positive ? here + BacklashSteps : here - BacklashSteps);
  SetJoystickEnableFlag(false);
  std::string reply;
  if (send(positive ? "TMotor::InitiatePositiveBacklash" : "TMotor::InitiateNegativeBacklash", MoveCommand(target),
           reply)) {
    State = MotorInErrorState;
    // On the axis thread this leaves PollMotion and reaches the catch in Execute, which lies
    // outside the loop, so a refused leg ends the thread.
    throw MotorException(CommandFailure(leg, reply), axisNumber(), MotorEventThreadFailed);
  }
  State = positive ? MotorInPosBacklash : MotorInNegBacklash;
}

void TMotor::StartMove(double target, std::uint32_t* estimate) {
  kernel::Locked hold(MotorLock());
  RequireUsable("StartMove");
  // A separate cache keeps status left in `cache_` by earlier reads from deciding whether the move
  // may start.
  FastStatusCache fresh;
  int condition = AxisConditionCode(MotorIndex, connection_, fresh);
  if (condition == AxisStalled || condition == AxisShutdown || condition == AxisFault) {
    FinishMotion(condition);
    throw std::runtime_error(text("Move failed due to problem with axis %d", axisNumber()));
  }
  bool wasMoving = IsMoving();
  // State knows only motion started through this object; the controller's own flag also catches an
  // axis that moves while State is idle.
  if (wasMoving || AxisMovingFlag()) InnerStop();
  std::int32_t distance = UnitsToSteps(target - GetPosition());
  if (estimate) *estimate = static_cast<std::uint32_t>(EstimateMoveTime(distance));
  // A distance under half a step counts as arrived: in raw units, 100.3 from position 100 rounds
  // to 0. No command is sent, yet completion is still reported.
  if (distance == 0) return FinishMotion(MotorEventComplete);
  SetJoystickEnableFlag(false);
  std::string reply;
  if (send("TMotor::StartMove", MoveCommand(UnitsToSteps(target)), reply)) {
    // Finished silently, because the exception already tells the caller about the failure.
    FinishMotion(MotorEventSilent);
    throw MotorException(CommandFailure("StartMove", reply), axisNumber(), MotorEventThreadFailed);
  }
  // State must be in place before the thread is woken, since PollMotion chooses the next leg by
  // it.
  State = MotorInMotion;
  ResetEvent(MotionDoneEvent.handle());
  SetEvent(motionStartEvent_.handle());
  if (wasMoving) Sleep(kPollPeriod);
}

bool TMotor::IsMoving() {
  kernel::Locked hold(MotorLock());
  RequireUsable("IsMoving");
  // Goes by State, not by the controller, so continuous rotation, backlash legs and the error
  // states count as moving too.
  return State != MotorIdle;
}

double TMotor::GetPosition() {
  kernel::Locked hold(MotorLock());
  // The reading may come from the cache and be up to 200 ms old.
  return StepsToUnits(GetCachedFastStatus(cache_, connection_).EncoderPosition[MotorIndex]);
}

// State is not consulted: an axis left in MotorInErrorState, for example by a stall, can be used
// again as long as its condition is neither shutdown nor fault and its thread lives.
bool TMotor::IsInErrorState() {
  if (threadFailed_) return true;
  kernel::Locked hold(MotorLock());
  int condition = ConditionCode();
  return condition == AxisShutdown || condition == AxisFault;
}

bool TMotor::AxisMovingFlag() {
  kernel::Locked hold(MotorLock());
  return RefreshFastStatusCache(cache_, connection_).AxisStatus[MotorIndex] & AxisStatusCode::IsMoving;
}

int TMotor::ConditionCode() { return AxisConditionCode(MotorIndex, connection_, cache_); }

// Callers hold the motor lock, so the event handler runs under it and must not wait for another
// thread that needs it. Codes other than stall, fault and shutdown, the limit code included, leave
// the axis idle.
void TMotor::FinishMotion(int code) {
  State = code == AxisStalled || code == AxisFault ? MotorInErrorState
          : code == AxisShutdown                   ? MotorInvalid
                                                   : MotorIdle;
  SetEvent(MotionDoneEvent.handle());
  // Withdraws a wake-up the thread has not yet taken, so it does not start polling for a finished
  // move.
  ResetEvent(motionStartEvent_.handle());
  SetJoystickEnableFlag(true);
  if (code != MotorEventSilent) ReportEvent(code);
}

void TMotor::ReportEvent(int code) {
  if (onMotorEvent_) onMotorEvent_(MotorIndex, code);
}

// Sends the stop for this axis alone ("!S0100" for index 1) and waits until the controller
// confirms it. The lock is held throughout, so PollMotion cannot mistake the stop for the end of a
// leg. On success State is left as it was; the caller must set it.
void TMotor::InnerStop() {
  kernel::Locked hold(MotorLock());
  if (ConditionCode() == AxisStopped) return;
  std::string command = "!S";
  AxisMaskSuffix(command, MotorIndex, '1', '0');
  std::string reply;
  if (send("TMotor::InnerStop", command, reply))
    throw std::runtime_error(text("Error stopping motor %d: %s", axisNumber(), reply.c_str()));
  int condition = ConditionCode();
  if (condition != AxisMoving) return;
  for (int reads = 0; condition == AxisMoving && reads < kStopReads; ++reads) {
    Sleep(kStopPause);
    condition = ConditionCode();
  }
  if (condition == AxisMoving) {
    State = MotorInErrorState;
    throw MotorStopException("Timed out waiting for motor to stop", axisNumber(), AxisMoving);
  }
  if (condition != AxisStopped) {
    State = MotorInErrorState;
    throw MotorStopException(axisNumber(), condition);
  }
}

void TMotor::Stop() {
  kernel::Locked hold(MotorLock());
  SetJoystickEnableFlag(false);
  InnerStop();
  // Reports completion like a move that ended by itself, whereas KillMotion and StopRotation
  // finish silently.
  FinishMotion(MotorEventComplete);
  SetJoystickEnableFlag(true);
}

// Makes no RequireUsable check, so it also works on an axis in error, as the destructor needs.
void TMotor::KillMotion() {
  kernel::Locked hold(MotorLock());
  SetJoystickEnableFlag(false);
  std::string reply;
  if (send("TMotor::KillMotion", text("!%dK\n", axisNumber()), reply))
    throw MotorException(CommandFailure("KillMotion", reply), axisNumber(), MotorEventThreadFailed);
  FinishMotion(MotorEventSilent);
}

void TMotor::SetHome() {
  kernel::Locked hold(MotorLock());
  RequireUsable("SetHome");
  SetJoystickEnableFlag(false);
  if (IsMoving()) InnerStop();
  std::string fields[4];
  fields[MotorIndex] = "0";
  // Only this axis gets a value: index 1 gives ",0,,", leaving the other fields empty.
  std::string list = text("%s,%s,%s,%s", fields[0].c_str(), fields[1].c_str(), fields[2].c_str(), fields[3].c_str());
  std::string reply;
  bool refused = send("TMotor::SetHome", text("!PSET%s:!PESET%s\n", list.c_str(), list.c_str()), reply);
  // Restored before the refusal is thrown, so a failed homing does not leave the joystick
  // disabled.
  SetJoystickEnableFlag(true);
  if (refused) throw std::runtime_error(CommandFailure("SetHome", reply));
}

void TMotor::RotateContinuous() {
  kernel::Locked hold(MotorLock());
  RequireUsable("RotateContinuous");
  if (IsMoving()) InnerStop();
  SetJoystickEnableFlag(false);
  const int n = axisNumber();
  std::string reply;
  if (send("TMotor::RotateContinuous",
           text("!%dMC1:!%dMA1:!%dV%f:!%dA%f:!%dD%d:!%dGO\n", n, n, n, Slew, n, Acceleration, n, 1, n), reply))
    throw MotorException(CommandFailure("RotateContinuous", reply), n, MotorEventThreadFailed);
  // The joystick stays disabled while the axis turns; StopRotation enables it again through
  // FinishMotion.
  State = MotorInContinuousRotation;
}

void TMotor::StopRotation() {
  kernel::Locked hold(MotorLock());
  InnerStop();
  FinishMotion(MotorEventSilent);
}

void TMotor::SetJoystickEnableFlag(bool enable) {
  // A motor built without this handler can neither start a move nor finish one, since those paths
  // come through here.
  if (!onJoystickEnableRequest_) throw std::runtime_error("Motor doesn't have joystick enable callback");
  JoystickEnableFlag = enable;
  onJoystickEnableRequest_();
}

std::int32_t TMotor::StepsPerRevolution() {
  kernel::Locked hold(MotorLock());
  std::string reply;
  int axis = 0;
  long resolution = 0;
  if (send("TMotor::StepsPerRevolution", text("!%dDRES\n", axisNumber()), reply) ||
      std::sscanf(reply.c_str(), "%dDRES%ld", &axis, &resolution) != 2 || resolution <= 0 ||
      resolution > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error(text("Error querying steps per revolution on motor %d: %s", axisNumber(), reply.c_str()));
  // Stored only after the whole reply has passed, so a bad one keeps the old value.
  // `stepsPerUnit_` is not recomputed here; call SetMeasurementUnit afterwards to apply a new
  // resolution.
  AxisResolution = static_cast<std::int32_t>(resolution);
  return AxisResolution;
}

void TMotor::SetMeasurementUnit(TxMotorMeasurementSystem unit) {
  kernel::Locked hold(MotorLock());
  MeasurementUnit = unit;
  const long double resolution = AxisResolution;
  // One revolution is 0.1 inch or 360 degrees. At 25000 steps that gives 250000 steps per inch,
  // about 9842.52 per mm and 69.44 per degree. An unknown unit keeps the previous factor.
  switch (unit) {
    case MMS_RAW: stepsPerUnit_ = 1.0; break;
    case MMS_MM: stepsPerUnit_ = static_cast<double>(resolution * 10 * 0.03937007874015748); break;
    case MMS_IN: stepsPerUnit_ = static_cast<double>(resolution * 10); break;
    case MMS_DEG: stepsPerUnit_ = static_cast<double>(resolution * (1.0 / 360)); break;
    default: break;
  }
}

// Units per revolution, by which SetSlew divides and GetSlew multiplies.
double TMotor::SlewDivisor(std::int32_t resolution) const {
  switch (MeasurementUnit) {
    case MMS_RAW: return resolution;
    case MMS_MM: return 2.54;
    case MMS_IN: return 0.1;
    case MMS_DEG: return 360;
    default: throw std::runtime_error(text("No slew conversion for measurement unit %d", int(MeasurementUnit)));
  }
}

void TMotor::SetSlew(double slew) {
  kernel::Locked hold(MotorLock());
  // Raw units query the controller first, which can throw before Slew changes. In mm, 5.08 mm/s
  // becomes 2 rev/s, while 10 mm/s would be 3.94 and is held at 3.
  double divisor = SlewDivisor(MeasurementUnit == MMS_RAW ? StepsPerRevolution() : AxisResolution);
  Slew = std::min(std::max(slew / divisor, kLeastSlew), kMostSlew);
}

double TMotor::GetSlew() const { return SlewDivisor(AxisResolution) * Slew; }

void TMotor::QueryLimitSwitch(bool& clockwise, bool& counterClockwise) {
  kernel::Locked hold(MotorLock());
  std::uint32_t status = GetCachedFastStatus(cache_, connection_).AxisStatus[MotorIndex];
  clockwise = status & NegDirHwLimit;
  counterClockwise = status & PosDirHwLimit;
}

long TMotor::TrapezoidMoveTime(double distance, double v, double a) {
  if (a == 0 || v == 0) return -1;
  distance = std::fabs(distance);
  v = std::fabs(v);
  a = std::fabs(a);
  double halfMove = distance / 2;
  // Half the time of a move that accelerates to its middle and then brakes. If the peak a * t
  // stays below v there is no cruise; 2000 joins the two halves and converts to milliseconds.
  double t = std::sqrt(distance / a);
  if (a * t < v) return truncated(2000 * t);
  double ta = v / a;
  // Distance covered while accelerating; the rest of the half move runs at v. One revolution at v
  // 2.5 and a 1000 gives ta 0.0025 s, ds 0.003125 and 402 ms in total.
  double ds = a * ta * ta / 2;
  return truncated(2000 * (ta + (halfMove - ds) / v));
}

long TMotor::EstimateMoveTime(long steps) const {
  if (steps == 0) return 0;
  long move = TrapezoidMoveTime(std::labs(steps) / double(AxisResolution), Slew, Acceleration);
  if (steps < 0) return move;
  // With the defaults a backlash leg is 80 / 25000 = 0.0032 revolutions and takes 113 ms, so a
  // move of +25000 steps is estimated at 402 + 226 = 628 ms.
  return move + 2 * TrapezoidMoveTime(BacklashSteps / AxisResolution, BacklashSlew, BacklashAcceleration);
}

void TMotor::CheckStepsPerUnit() const {
  if (stepsPerUnit_ == 0) throw std::runtime_error(text("TMotor: axis %d has no steps per unit", axisNumber()));
}

std::int32_t TMotor::UnitsToSteps(double units) const {
  CheckStepsPerUnit();
  // Rounds to the nearest step with halves going up: 2.5 gives 3 and -2.5 gives -2.
  return truncated(std::floor(stepsPerUnit_ * units + 0.5));
}

double TMotor::StepsToUnits(double steps) const {
  CheckStepsPerUnit();
  return steps / stepsPerUnit_;
}

// `target` is an absolute position in steps, not a distance. The mask after GO starts this axis
// only: index 1 ends in "!GOX1XX".
std::string TMotor::MoveCommand(std::int32_t target) const {
  const int n = axisNumber();
  std::string command =
      text("!%dMC0:!%dMA1:!%dV%lf:!%dA%lf:!%dD%ld:!GO", n, n, n, Slew, n, Acceleration, n, static_cast<long>(target));
  AxisMaskSuffix(command, MotorIndex, '1', 'X');
  return command;
}

void TMotor::RequireUsable(const char* operation) {
  if (IsInErrorState())
    throw std::runtime_error(text("TMotor::%s: motor(%d) is in error state", operation, axisNumber()));
}

std::string TMotor::CommandFailure(const char* operation, const std::string& reply) const {
  return text("TMotor::%s command of axis %d failed: %s", operation, axisNumber(), reply.c_str());
}

bool TMotor::send(const char* tag, const std::string& command, std::string& reply) {
  return Send6KCommand(connection_, tag, command, reply);
}
