// With sim6k4 running: connects, prints the start-up replies, drives axis 1 at 2 rev/s for
// a second with TMotorJoystick, stops it and prints the positions.
#include <cstdio>
#include <exception>

#include "motorlink/MotorJoystick.h"
#include "kernel/Synch.h"

int main() {
  try {
    std::vector<std::string> messages;
    INetPtr connection;
    HRESULT status = S_OK;
    bool reset = false;
    // With a null address and a null start-up list, the address comes from the IpAddress setting
    // or the default, and the commands from the start-up file or the built-in list.
    Get6KConnection(connection, status, reset, nullptr, nullptr, &messages);
    std::printf("connection %s, status 0x%x\n", connection ? "made" : "not made", static_cast<unsigned>(status));
    for (const auto& message : messages) std::printf("  %s\n", message.c_str());
    for (const char* command : {"!@DRES", "NTADDR", "!TCMDER"}) {
      std::string reply;
      // True means only that the controller gave its error prompt; a failed exchange throws and
      // ends in the handler below.
      bool refused = Send6KCommand(connection, "LinkDemo", command, reply);
      std::printf("%-8s -> %s%s\n", command, reply.c_str(), refused ? " (refused)" : "");
    }
    TMotorJoystick joystick;
    // Axis 0 here is the controller's axis 1. At 25000 steps per revolution, 2.0 rev/s is 50000
    // steps/s.
    joystick.SetMotorVelocity(0, 2.0);
    Sleep(1000);
    bool moving = false, inTarget = false;
    std::printf("axis 1 at %u steps/s after a second\n", joystick.GetMotorVelocity(0, moving, inTarget));
    joystick.StopMotor(0);
    // A fresh block is asked for, so the positions date from after the stop command.
    const FastStatusStruct& status6k = joystick.RefreshFastStatus(true);
    for (int axis = 0; axis < 4; ++axis)
      std::printf("axis %d at %d steps\n", axis + 1, static_cast<int>(status6k.EncoderPosition[axis]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "LinkDemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
