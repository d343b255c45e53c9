/*
 * Turns a script's options into instrument settings and runs a timed etch. DoFunc picks the setter
 * by caption. The setters change nothing while an acquisition is active, and like doEtch they show
 * their errors instead of throwing them, so a bad value does not end the caller's work. doEtch
 * waits by the clock until its etch is over, whereas EtchTimer merely counts down the milliseconds
 * that other code puts in its tag.
 */
#include "vornrun/InstrumentRoutines.h"

#include <cmath>

#include "com/ComError.h"
#include "kernel/Clock.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vb/Err.h"
#include "vorncore/RowOptions.h"
#include "vornrun/RAxisTurn.h"

namespace vornrun {
namespace {

constexpr const char* kInvalidEtchTime =
    "Error in IonGun function: Invalid time format.  Must be in the form '00:00:00'.";
constexpr long kBusy = 10006;
constexpr long kUnrecognised = 10005;

bool isAny(const std::string& value, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (ui::equalNoCase(value, word)) return true;
  return false;
}

// Called inside trapped, so the raised error leaves the setter before the instrument is touched
// and ends up as a message.
void refuseWhileAcquiring(const RunState& state, const char* source, const char* function, long line) {
  if (state.AcquisitionActive)
    vb::Err().Raise(kBusy, source,
                    std::string("The set ") + function + " function on line" + std::to_string(line) +
                        " can not performed.  This is due a scan that is currently in process.");
}

void report(const std::string& routine, const std::exception& error, const char* separator = "; ") {
  ui::msgBox(routine + std::to_string(errorNumber(error)) + separator + errorText(error));
}

// Runs a setter under its own error trap.
template <class Body>
void trapped(const std::string& routine, Body&& body) {
  // Only exceptions derived from std::exception are caught; others pass on to the caller.
  try {
    body();
  } catch (const std::exception& error) { report(routine, error); }
}

// Whole words are compared, so "1" does not match "100". No word stands under two spots, so the
// order of the table does not matter.
struct SpotWords {
  EnumSpotSize spot;
  std::initializer_list<const char*> words;
};

const SpotWords kSpots[] = {
    {XRayOff, {"XRayOff", "off"}},
    {XRay100, {"XRay100", "100", "150"}},
    {XRay200, {"XRay200", "200", "300", "250"}},
    {XRay400, {"XRay400", "400", "600", "500"}},
    {XRay800, {"XRay800", "800"}},
    {XRay50, {"XRay50", "50"}},
    {XRayL1, {"XRayL1", "1", "L1"}},
    {XRayL2, {"XRayL2", "2", "L2"}},
    {XRayL3, {"XRayL3", "3", "L3"}},
};

// Whole seconds of an etch time: a time value as it stands, a text as hours and minutes with
// optional seconds. Negative or unreadable times give none.
std::optional<long> etchSeconds(const com::Variant& etchtime) {
  try {
    double days = 0;
    if (etchtime.vt == VT_BSTR)
      days = vb::TimeValue(etchtime.toString());
    else
      days = etchtime.toDouble();
    // Fractions of a day are not exact: 30 seconds may come back as 29.9999, which would be cut to
    // 29 without rounding.
    const double seconds = std::round(days * 86400);
    // The upper bound is the largest value of a 32-bit long.
    if (seconds < 0 || seconds > 0x7FFFFFFF) return std::nullopt;
    return static_cast<long>(seconds);
  } catch (const std::exception&) { return std::nullopt; }
}

}  // namespace

// Any other word, an empty one included, means no rotation.
bool isRotationOn(const std::string& word) { return isAny(word, {"On", "Continous", "Yes"}); }

// The handler keeps a pointer to this object, which must therefore stay in place while the timer
// can tick. The interval is only a starting value; EtchRow sets its own.
InstrumentRoutines::InstrumentRoutines(RunContext& run) : run_(run) {
  EtchTimer.setEnabled(false);
  EtchTimer.setInterval(200);
  EtchTimer.onTimer = [this] { EtchTimer_Timer(); };
}

// The old controller is dropped first so that controller() makes a new one, from which the parts
// are then fetched again. AcquisitionActive is cleared only if every step succeeds; after a
// failure the parts fetched so far remain.
void InstrumentRoutines::InitSpectrometer() {
  trapped("Error in InitSpectrometer: ", [&] {
    auto& in = run_.instrument;
    in.spectrometer = nullptr;
    auto& controller = in.controller();
    COM_CHECK(controller.GetDetector(in.detector.out()));
    COM_CHECK(controller.GetChargeCompensator(in.floodgun.out()));
    COM_CHECK(controller.GetXRaySource(in.xraysource.out()));
    COM_CHECK(controller.GetIonGun(in.iongun.out()));
    COM_CHECK(controller.GetAnalyzer(in.analyzer.out()));
    COM_CHECK(controller.GetAperture(in.Aperture.out()));
    COM_CHECK(controller.GetInterlock(in.Interlock.out()));
    run_.state.AcquisitionActive = false;
  });
}

// Motor captions and Res# are deliberately passed over, and an unknown caption does nothing
// either.
void InstrumentRoutines::DoFunc(long line, const std::string& caption, const std::string& value,
                                const std::vector<std::string>& captions, const std::vector<std::string>& values) {
  if (isAny(caption, {"Motor r", "Motor x", "Motor Z", "Motor Y", "Res#"})) return;
  if (isAny(caption, {"Spot Size", "Spot", "SS"})) return SetXray(line, value);
  if (isAny(caption, {"Aperture"})) return SetAperture(line, value);
  if (isAny(caption, {"Flood Gun"})) return setFloodGun(line, com::Variant(value));
  if (isAny(caption, {"ION Gun"})) return setIONGun(com::Variant(value));
  if (isAny(caption, {"Etch Time"})) {
    const short index = vorncore::GetParmIndex(captions, "Rotation");
    // Index 0 means that there is no Rotation caption. The size is tested because values may be
    // shorter than captions.
    const bool rotate = index > 0 && static_cast<size_t>(index) < values.size() && isRotationOn(values[index]);
    return doEtch(com::Variant(value), rotate, 1);
  }
}

// The first match sets the spot and leaves the lambda: "150" sets XRay100. An unknown word brings
// a message and leaves the spot as it was.
void InstrumentRoutines::SetXray(long line, const std::string& rayvalue) {
  trapped("Error in Xray_Change(): ", [&] {
    refuseWhileAcquiring(run_.state, "Set Xray Function", "xray", line);
    auto& source = run_.instrument.xraySource();
    for (const auto& spot : kSpots)
      if (isAny(rayvalue, spot.words)) {
        COM_CHECK(source.put_SpotSize(spot.spot));
        return;
      }
    ui::msgBox("The spot size of '" + rayvalue + "' is invalid");
  });
}

void InstrumentRoutines::SetAperture(long line, const std::string& apetureValue) {
  trapped("Error in Set Aperture: ", [&] {
    refuseWhileAcquiring(run_.state, "Set Aperture Function", "aperture", line);
    auto& aperture = run_.instrument.aperture();
    EnumAperture setting;
    // An unknown word raises an error before put_Aperture, so the present setting stays.
    if (isAny(apetureValue, {"off", "None"}))
      setting = ApNone;
    else if (isAny(apetureValue, {"1", "One"}))
      setting = ApOneEngaged;
    else if (isAny(apetureValue, {"2", "Both", "Fixed"}))
      setting = ApBothEngaged;
    else
      vb::Err().Raise(
          kUnrecognised, "Set Aperture function.",
          "The Aperture setting, '" + apetureValue + "' on line " + std::to_string(line) + " is not recognized.");
    COM_CHECK(aperture.put_Aperture(setting));
  });
}

void InstrumentRoutines::setFloodGun(long line, const com::Variant& GunState) {
  trapped("Error in Flood Gun fucntion: ", [&] {
    refuseWhileAcquiring(run_.state, "Set Flood Gun Function", "flood gun", line);
    auto& gun = run_.instrument.floodGun();
    // Only a false Boolean, "off" or "False" switches the gun off; any other text, even an empty
    // one, switches it on.
    const bool off = GunState.vt == VT_BOOL ? !GunState.toBool() : isAny(GunState.toString(), {"off", "False"});
    COM_CHECK(gun.put_GunOn(off ? VARIANT_FALSE : VARIANT_TRUE));
  });
}

// Here only a true Boolean, "True" or -1, the number Visual Basic uses for True, switches the gun
// on; everything else, 1 included, switches it off. During an acquisition it returns without a
// message.
void InstrumentRoutines::setIONGun(const com::Variant& GunState) {
  trapped("Error in IonGun function: ", [&] {
    if (run_.state.AcquisitionActive) return;
    auto& gun = run_.instrument.ionGun();
    bool on = false;
    if (GunState.vt == VT_BOOL) {
      on = GunState.toBool();
    } else {
      const std::string text = GunState.toString();
      on = ui::equalNoCase(text, "True") || (vb::IsNumeric(text) && vb::CDbl(text) == -1);
    }
    COM_CHECK(gun.put_IsEtching(on ? VARIANT_TRUE : VARIANT_FALSE));
  });
}

// Returns when the time is up, a stop is requested or something fails. An etch already running is
// ended first, even if the new time then turns out to be unreadable.
void InstrumentRoutines::doEtch(const com::Variant& etchtime, bool rotate, short ccyle) {
  auto& in = run_.instrument;
  RAxisTurn turn(run_);
  // Set just before BeginEtch, so a start that reports failure is followed by AbortEtch as well.
  bool started = false;
  try {
    // Makes the controller if needed, because the spectrometer reference is used directly below.
    in.controller();
    if (run_.state.AcquisitionActive) return;
    run_.window.setStatusText(1, "Etching");
    auto& gun = in.ionGun();
    VARIANT_BOOL etching = VARIANT_FALSE;
    COM_CHECK(in.spectrometer->get_IonGunEtching(&etching));
    if (etching) COM_CHECK(gun.AbortEtch());
    const auto seconds = etchSeconds(etchtime);
    if (!seconds) {
      ui::msgBox(kInvalidEtchTime);
      return;
    }
    if (*seconds > 0 && rotate && run_.window.AxisRInstalled()) {
      if (!run_.window.MotionInstalled()) {
        ui::msgBox("Rotation is not Enabled.  Use Motion Control Panel to Enable Motors");
        return;
      }
      // The division drops the remainder: 60 seconds give 12, while 3 would give 0 and are raised
      // to 1.
      turn.start(std::max(1L, *seconds / 5), *seconds);
    }
    // The clock counts milliseconds. The seconds are widened before the multiplication because
    // 3000000 seconds times 1000 would not fit in 32 bits.
    const auto end = kernel::clock().now() + static_cast<std::uint64_t>(*seconds) * 1000;
    started = true;
    COM_CHECK(gun.BeginEtch());
    // The condition also refreshes the countdown on screen. It reads the clock once, so end - now
    // cannot fall below zero and wrap round.
    run_.waitWhile([&] {
      const auto now = kernel::clock().now();
      if (now >= end || run_.state.StopRunRequested) return false;
      run_.window.setStatusText(
          2, "Time to End:" + std::to_string((end - now) / 1000) + ", Cycle =" + std::to_string(ccyle));
      return true;
    });
    COM_CHECK(gun.AbortEtch());
    // Dropping both references makes the next use fetch a new controller and gun.
    in.iongun = nullptr;
    in.spectrometer = nullptr;
    if (turn.armed()) {
      LONG result = 0;
      // The R motor gets up to 5000 ms to finish its move before the turn is ended.
      COM_CHECK(in.glb_Motors->WaitForRMotor(5000, &result));
    }
    turn.end();
  } catch (const std::exception& error) {
    // Whatever failed, the gun is off and the R axis as it was.
    if (started && in.iongun) in.iongun->AbortEtch();
    // Results go unchecked here, since a throw would skip the end of the turn and the message.
    if (turn.armed() && in.glb_Motors) in.glb_Motors->StopR();
    turn.end();
    report("Error in IonGun function: ", error, ". ");
  }
}

// Each tick takes one interval off: 10000 becomes 9900 at 100 ms. An empty tag counts as 0 and the
// value may fall below zero, so readers test for more than 0. The timer does not stop itself;
// whoever enabled it must.
void InstrumentRoutines::EtchTimer_Timer() {
  EtchTimer.setTag(std::to_string(std::stol(EtchTimer.tag().empty() ? "0" : EtchTimer.tag()) -
                                  static_cast<long>(EtchTimer.interval())));
}

}  // namespace vornrun
