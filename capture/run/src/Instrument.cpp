/*
 * Holds the references to the spectrometer controller, its parts and the motors, and fetches them
 * when first asked for. The accessors for parts go through controller(), which makes the
 * controller if there is none. Setting a reference to null therefore makes the next access fetch
 * it anew.
 */
#include "vornrun/Instrument.h"

#include "vorncore/SharedModules.h"

namespace vornrun {
namespace {

// The argument controller() is evaluated on each call, so a controller is made even when the part
// itself is already held.
template <class I>
I& fetch(com::ComPtr<I>& reference, ISpectrometerController& controller,
         HRESULT (ISpectrometerController::*getter)(I**)) {
  if (!reference) COM_CHECK((controller.*getter)(reference.out()));
  return *reference;
}

}  // namespace

Instrument::Instrument()
    : makeController(&vorncore::GetSpectrometerController), makeMotors(&vorncore::GetMotorControl) {}

ISpectrometerController& Instrument::controller() {
  if (!spectrometer) spectrometer = makeController();
  if (!spectrometer) com::fail("The spectrometer controller could not be made.");
  return *spectrometer;
}

IXRaySource& Instrument::xraySource() {
  return fetch(xraysource, controller(), &ISpectrometerController::GetXRaySource);
}
IAperture& Instrument::aperture() { return fetch(Aperture, controller(), &ISpectrometerController::GetAperture); }
IChargeCompensation& Instrument::floodGun() {
  return fetch(floodgun, controller(), &ISpectrometerController::GetChargeCompensator);
}
IIonGun& Instrument::ionGun() { return fetch(iongun, controller(), &ISpectrometerController::GetIonGun); }
IInterlock& Instrument::interlock() { return fetch(Interlock, controller(), &ISpectrometerController::GetInterlock); }

// Both motor references come from one object and are set together.
ITarnexMotorControl& Instrument::motors() {
  if (!glb_Motors) {
    glb_Motors = makeMotors();
    glb_IPMotors = glb_Motors.query<IIPMotorController>();
  }
  return *glb_Motors;
}

// The parts are let go before the controller that supplied them. The motor references are kept.
void Instrument::release() {
  detector = nullptr;
  floodgun = nullptr;
  xraysource = nullptr;
  iongun = nullptr;
  analyzer = nullptr;
  Aperture = nullptr;
  Interlock = nullptr;
  spectrometer = nullptr;
}

}  // namespace vornrun
