#pragma once
// Which boards the installation has: the string "Boards" of the acquisition driver's "Parameters"
// key. "simulated" has the driver put the simulated instrument on the port bus when it starts;
// without it the bus holds whatever boards the machine has.
namespace sim {

inline constexpr const char* driverParametersKey = "SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters";
inline constexpr const char* boardsValue = "Boards";
inline constexpr const char* simulatedBoards = "simulated";

// Whether the installed driver's parameters say its boards are simulated.
bool boardsSimulated();

}  // namespace sim
