// Any reply text to the address and drive-resolution queries: an address comes out as four
// numbers of 0..255 or not at all, and a resolution is taken whole or the old one stays.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LinkFunctions.h"
#include "Motor.h"
#include "motorlinktesting/ScriptedNet.h"
#include "kernel/VirtualClock.h"
#include "testing/TempMachineRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing::TempMachineRoot root;
  kernel::VirtualClock clock;
  LinkProcess process;
  auto net = com::make<ScriptedNet>();
  net->floodRead = "\r\n> ";
  net->block = com::Variant::fromArray(com::SafeArray::vector(VT_UI1, sizeof(FastStatusStruct)).Detach());
  const std::string answer = "*" + std::string(reinterpret_cast<const char*>(data), size) + "\r\n> ";

  net->reads = {answer};
  try {
    std::string address = QueryIpAddress(INetPtr(net));
    unsigned bytes[4];
    char more;
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &more) != 4)
      std::abort();
    for (unsigned byte : bytes)
      if (byte > 255) std::abort();
  } catch (const std::runtime_error&) {}

  TMotor motor(0, INetPtr(net), {}, [] {});
  net->reads = {answer};
  try {
    if (motor.StepsPerRevolution() != motor.AxisResolution || motor.AxisResolution <= 0) std::abort();
  } catch (const std::runtime_error&) {
    if (motor.AxisResolution != 25000) std::abort();
  }
  return 0;
}
