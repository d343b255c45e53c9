#pragma once
// The TarnexController component server: its class objects, registration and error convention.
#include <string>

#include "interfaces/TarnexController.h"
#include "ui/FailedCheck.h"

namespace controller {

com::ServerModule& serverModule();

// "TarnexController." followed by the class name.
const std::string& progIdOf(REFCLSID clsid);

// Registers the class object of clsid when the library loads.
struct ClassRegistration {
  ClassRegistration(REFCLSID clsid, com::Creator create);
};

// The server's error convention for the class clsid: messages reach the caller as error
// information of the failing interface with the class's ProgID as source.
template <const CLSID& clsid>
struct ReportsAs {
  template <class Body>
  static HRESULT errorBoundary(REFIID iid, Body&& body) noexcept {
    return com::boundary(iid, progIdOf(clsid), std::forward<Body>(body));
  }
};

// The error convention of the controller's sub-objects: their failures come from the controller
// and name ISpectrometerController, unless a member names its own interface.
struct ReportsAsController {
  template <class Body>
  static HRESULT errorBoundary(REFIID, Body&& body) noexcept {
    return com::boundary(ISpectrometerController::iid, progIdOf(CLSID_SpectrometerController),
                         std::forward<Body>(body));
  }
};

}  // namespace controller
