// Any texts under the configuration key where the control reads its display settings at creation
// ("Laxis", "Baxis", "Hspot", "GridRounding"), its hot-spot size ("HSpot") and the end points of a
// background ("EndPointAvg"): each read gives a number or a run-time error of the kind the control
// passes to its host, and what a read stores reads back as what it gave. The input lines are the
// values in that order.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "StartupSettings.h"
#include "com/ComError.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"

namespace {

constexpr const char* kNames[] = {"Laxis", "Baxis", "Hspot", "GridRounding", "HSpot", "EndPointAvg"};

// Runs a read; false when it raised a run-time error.
template <class Read>
bool reads(Read&& read) {
  try {
    read();
    return true;
  } catch (const com::ComError&) { return false; }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TempMachineRoot root;
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  for (const char* name : kNames) {
    if (!std::getline(lines, line)) break;
    if (line.find('\0') == std::string::npos) key.writeString(name, line);
  }
  viewer::StartupSettings settings;
  if (reads([&] { settings = viewer::readStartupSettings(); })) {
    if (settings.hotspot == 0) std::abort();
    viewer::StartupSettings again;
    if (!reads([&] { again = viewer::readStartupSettings(); }) || again.hotspot != settings.hotspot) std::abort();
  }
  std::int16_t hotspot = 0;
  if (reads([&] { hotspot = viewer::readHotspot(); }) && viewer::readHotspot() != hotspot) std::abort();
  std::int16_t average = 0;
  if (reads([&] { average = viewer::readEndPointAvg(); }) && (average == 0 || viewer::readEndPointAvg() != average))
    std::abort();
  return 0;
}
