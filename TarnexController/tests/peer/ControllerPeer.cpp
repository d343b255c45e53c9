// A second program asking for the spectrometer controller: it prints the result of each
// creation as a hexadecimal HRESULT, the first at once, the next after each line it reads,
// and holds what it created until its input ends. Its machine root is the one TARNEX_ROOT names.
#include <cstdio>
#include <vector>

#include "controllercore/ConfigurationReader.h"
#include "ControllerModule.h"
#include "com/Module.h"
#include "interfaces/TarnexController.h"

int main() {
  controller::serverModule();
  controller::InitializeFromRegistry(true);
  CLSID clsid;
  if (FAILED(com::CLSIDFromProgID("TarnexController.SpectrometerController", &clsid))) return 1;
  std::vector<com::ComPtr<IUnknown>> held;
  char line[64];
  do {
    com::ComPtr<IUnknown> controller;
    const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, controller.outVoid());
    std::printf("%08lX\n", static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
    std::fflush(stdout);
    held.push_back(controller);
  } while (std::fgets(line, sizeof line, stdin));
  return 0;
}
