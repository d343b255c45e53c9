/*
 * Carries out a timed etch, with the sample turning if asked, and shows the time left. The method
 * run reads the time, starts the gun and enters countDown, which loops until the milliseconds in
 * EtchTimer's tag are used up or a stop is requested. The timer's own tick lowers the tag, so time
 * passes only while the timer is enabled. A pause switches gun and timer off; resume then reads
 * the stored time again, adjusts what is left and restarts both.
 */
#include "vornrun/EtchRow.h"

#include <optional>

#include "com/ComError.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vornrun/TimeConversion.h"

namespace vornrun {
namespace {

// Seconds of a time with colons or of a number; the converter's message or `unreadable` shown
// and the run's stop requested otherwise.
std::optional<long> etchSeconds(RunState& state, const std::string& value, const char* unreadable) {
  // A colon decides how the text is read: 00:01:30 goes through the converter, 90 is taken as
  // seconds, and both give 90.
  if (value.find(':') != std::string::npos) {
    bool error = false;
    std::string message;
    const double seconds = Time_Sec_Convert(value, error, message);
    if (!error) return vb::CLng(seconds);
    ui::msgBox(message);
  } else if (vb::IsNumeric(value)) {
    return vb::CInt(vb::CDbl(value));
  } else {
    ui::msgBox(unreadable);
  }
  state.StopRunRequested = true;
  return std::nullopt;
}

// An unset tag counts as no time left.
long remaining(const ui::Timer& timer) { return timer.tag().empty() ? 0 : std::stol(timer.tag()); }

}  // namespace

EtchRow::EtchRow(RunContext& run, InstrumentRoutines& routines) : run_(run), routines_(routines), turn_(run) {}

// ON names no time, so it only brings a message and the script goes on. OFF and FALSE end an etch
// that may be running.
void EtchRow::run(const std::string& timeValue, const std::string& rotationValue,
                  const std::function<std::string()>& storedTime) {
  run_.window.setStatusText(2, "Etch");
  auto& gun = run_.instrument.ionGun();
  const std::string time = vb::UCase(timeValue);
  if (time == "ON") {
    ui::msgBox("Please enter an etch time in seconds or HH:MM:SS.");
    return;
  }
  if (time == "OFF" || time == "FALSE") {
    COM_CHECK(gun.AbortEtch());
    return;
  }
  const auto seconds = etchSeconds(
      run_.state, time,
      "The Etch parameter can not be interpreted.  This script will be stopped.  Please enter an etch time.");
  if (!seconds) return;
  EtchRotationRequested = isRotationOn(rotationValue);
  try {
    if (EtchRotationRequested) armRotation(*seconds);
    VARIANT_BOOL etching = VARIANT_FALSE;
    // A gun that is etching already is left running, and the full time counts from now.
    COM_CHECK(gun.get_IsEtching(&etching));
    if (!etching) COM_CHECK(gun.BeginEtch());
    // The tag holds milliseconds, 90000 for 90 seconds, and must be set before the timer is
    // enabled because each tick subtracts from it.
    routines_.EtchTimer.setTag(std::to_string(*seconds * 1000));
    routines_.EtchTimer.setInterval(100);
    routines_.EtchTimer.setEnabled(true);
    EtchTotalSeconds = *seconds;
    countDown(storedTime);
    turn_.end();
  } catch (...) {
    // The gun off and the R axis given back on every way out.
    stopTimer();
    // Uses the stored references, not the accessors, which could throw while fetching. Results go
    // unchecked so that the original error is the one passed on.
    if (run_.instrument.iongun) run_.instrument.iongun->AbortEtch();
    if (turn_.armed() && run_.instrument.glb_Motors) run_.instrument.glb_Motors->StopR();
    turn_.end();
    throw;
  }
}

// Without an R axis the etch goes ahead unturned. The other obstacles show a message and throw
// ScriptStopped, before BeginEtch is reached.
void EtchRow::armRotation(long seconds) {
  auto& window = run_.window;
  if (!window.AxisRInstalled()) {
    EtchRotationRequested = false;
    return;
  }
  if (!window.MotionInstalled()) {
    ui::msgBox("Motors are not enabled.  Use Motion Control Panel to Enable Motors");
    throw ScriptStopped();
  }
  if (seconds <= 0) {
    ui::msgBox("The sample can only turn during an etch of one second or more.");
    throw ScriptStopped();
  }
  VARIANT_BOOL available = VARIANT_FALSE;
  COM_CHECK(run_.instrument.motors().get_MotorRAvailable(&available));
  if (!available) {
    ui::msgBox("R motor was not avalable.  ");
    throw ScriptStopped();
  }
  // The division drops the remainder: 120 seconds give 8, while 10 would give 0 and are raised to
  // 1.
  turn_.start(std::max(1L, seconds / 15), seconds);
}

void EtchRow::countDown(const std::function<std::string()>& storedTime) {
  auto& state = run_.state;
  auto& gun = run_.instrument.ionGun();
  while (remaining(routines_.EtchTimer) > 0 && !state.StopRunRequested) {
    VARIANT_BOOL etching = VARIANT_FALSE;
    // With the timer disabled the tag keeps its value, so the pause does not use up etch time.
    if (state.RunPaused) {
      COM_CHECK(gun.AbortEtch());
      stopTimer();
      if (turn_.armed()) turn_.stop();
    } else {
      COM_CHECK(gun.get_IsEtching(&etching));
      // The gun is found off after a pause, or if it stopped for another reason; both are handled
      // by resume. When resume answers false the time is used up and the gun is already off.
      if (!etching && !resume(storedTime)) return;
    }
    run_.waitWhile([&] { return state.RunPaused; });
    run_.window.setStatusText(1, "Etch Time Remaining: " + vb::CStr(remaining(routines_.EtchTimer) / 1000.0));
    // The etch timer's next tick ends the wait; after a pause the loop resumes the etch first.
    if (routines_.EtchTimer.enabled()) run_.serveEvents();
  }
  stopTimer();
  VARIANT_BOOL etching = VARIANT_FALSE;
  COM_CHECK(gun.get_IsEtching(&etching));
  if (etching) COM_CHECK(gun.AbortEtch());
  // A stop leaves the R axis where it is; an etch run to its end finishes the move.
  if (state.StopRunRequested && turn_.armed()) turn_.stop();
}

bool EtchRow::resume(const std::function<std::string()>& storedTime) {
  const auto seconds =
      etchSeconds(run_.state, vb::UCase(storedTime()), "The Etch parameter is incorrect.  This script will be stopped");
  // The unreadable time has already requested a stop. Answering true lets countDown finish through
  // its normal stop path.
  if (!seconds) return true;
  const long left = remaining(routines_.EtchTimer);
  // The time etched so far is the total less what is left: of 60 seconds with 20000 ms left, 40
  // are done. A new time of 30 is already reached and ends the etch.
  if (EtchTotalSeconds * 1000 - left >= *seconds * 1000) {
    routines_.EtchTimer.setTag("0");
    return false;
  }
  // In the same case a new time of 90 adds 30 seconds, so 50000 ms are left.
  const long now = left + (*seconds - EtchTotalSeconds) * 1000;
  routines_.EtchTimer.setTag(std::to_string(now));
  EtchTotalSeconds = *seconds;
  if (turn_.armed()) turn_.resume(std::max(1L, *seconds / 15), now);
  COM_CHECK(run_.instrument.ionGun().BeginEtch());
  routines_.EtchTimer.setEnabled(true);
  return true;
}

void EtchRow::stopTimer() { routines_.EtchTimer.setEnabled(false); }

}  // namespace vornrun
