#pragma once
// The main window's references to the spectrometer controller, its sub-objects and the stage
// motors, and where the program's one controller and motor control come from.
#include <functional>

#include "com/ComError.h"
#include "com/ComPtr.h"
#include "interfaces/TarnexController.h"
#include "interfaces/TarnexMotorControlLib.h"

namespace vornrun {

struct Instrument {
  std::function<com::ComPtr<ISpectrometerController>()> makeController;
  std::function<com::ComPtr<ITarnexMotorControl>()> makeMotors;

  com::ComPtr<ISpectrometerController> spectrometer;
  com::ComPtr<IDetector> detector;
  com::ComPtr<IChargeCompensation> floodgun;
  com::ComPtr<IXRaySource> xraysource;
  com::ComPtr<IIonGun> iongun;
  com::ComPtr<IAnalyzer> analyzer;
  com::ComPtr<IAperture> Aperture;
  com::ComPtr<IInterlock> Interlock;

  com::ComPtr<ITarnexMotorControl> glb_Motors;
  com::ComPtr<IIPMotorController> glb_IPMotors;

  // The program's shared objects.
  Instrument();

  // Each fetches its reference from the controller (made when empty) unless it is bound.
  IXRaySource& xraySource();
  IAperture& aperture();
  IChargeCompensation& floodGun();
  IIonGun& ionGun();
  IInterlock& interlock();
  ISpectrometerController& controller();
  // Binds glb_Motors and its IIPMotorController view when empty.
  ITarnexMotorControl& motors();

  // Drops every controller reference.
  void release();
};

// A property of the controller, or the error it reports.
template <class T>
T controllerValue(ISpectrometerController& controller, HRESULT (ISpectrometerController::*getter)(T*)) {
  T value{};
  COM_CHECK((controller.*getter)(&value));
  return value;
}

}  // namespace vornrun
