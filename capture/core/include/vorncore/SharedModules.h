#pragma once
// Process-wide helpers of the acquisition program: automation value helpers, the test for a
// loaded window, and the one spectrometer controller and stage motor control of the program.
#include <string>

#include "com/ComPtr.h"
#include "com/Variant.h"
#include "interfaces/TarnexController.h"
#include "interfaces/TarnexMotorControlLib.h"

namespace vorncore {

// default when value is Null; value itself otherwise (Empty, 0 and "" included).
com::Variant Nz(const com::Variant& value, const com::Variant& defaultValue);
// a when a > b, else b: ties, and any comparison with Null, give b.
com::Variant Max(const com::Variant& a, const com::Variant& b);
// a when a < b, else b: ties, and any comparison with Null, give b.
com::Variant Min(const com::Variant& a, const com::Variant& b);

// A window of the program of that name, without regard to case, exists (shown or hidden).
bool IsFormLoaded(const std::string& name);

// The program's one object of each, created by class identifier on the first call; a failed
// creation throws com::ComError as the component system reported it and is tried again on
// the next call.
com::ComPtr<ISpectrometerController> GetSpectrometerController();
com::ComPtr<ITarnexMotorControl> GetMotorControl();

}  // namespace vorncore
