#pragma once
// The motor control server and its error convention: failures reach the caller as error
// information with the ProgID of the object's class as source.
#include <utility>

#include "com/ComError.h"
#include "com/Module.h"
#include "interfaces/TarnexMotorControlLib.h"

namespace motorcontrol {

com::ServerModule& serverModule();

template <const char* progId>
struct ReportsAs {
  template <class Body>
  static HRESULT errorBoundary(REFIID iid, Body&& body) noexcept {
    return com::boundary(iid, progId, std::forward<Body>(body));
  }
};

inline constexpr char kMotorControlProgId[] = "TarnexMotorControlLib.TarnexMotorControl";
inline constexpr char kVelocityControllerProgId[] = "TarnexMotorControlLib.MotorVelocityController";
inline constexpr char kAxisStatusProgId[] = "TarnexMotorControlLib.MotorAxisStatus";

// Refuses an axis index outside 0..3 with E_INVALIDARG and no error information.
void checkAxisIndex(long axis);

}  // namespace motorcontrol
