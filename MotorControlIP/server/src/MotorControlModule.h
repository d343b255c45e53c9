#pragma once
// The motor control server and its error convention: failures reach the caller as error
// information with the ProgID of the object's class as source.
#include "com/ComError.h"
#include "com/Module.h"
#include "interfaces/TarnexMotorControlLib.h"

namespace motorcontrol {

com::ServerModule& serverModule();

using com::ReportsAs;

inline constexpr char kMotorControlProgId[] = "TarnexMotorControlLib.TarnexMotorControl";
inline constexpr char kVelocityControllerProgId[] = "TarnexMotorControlLib.MotorVelocityController";
inline constexpr char kAxisStatusProgId[] = "TarnexMotorControlLib.MotorAxisStatus";

// Sinks one connection point of the server's classes takes.
inline constexpr std::size_t kSinkLimit = 5;

// Refuses an axis index outside 0..3 with E_INVALIDARG and no error information.
void checkAxisIndex(long axis);

}  // namespace motorcontrol
