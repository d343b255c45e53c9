// Hostile stored texts of the tool preferences: every text is loaded or refused with an error,
// and what loads is stored and loads again as the same values. The input is the values'
// texts one a line, in the order "OldNameP", "OldNameS", "RemoveP", "RemoveS", "RegName",
// "UseCaptVal", "FilterOn", "TrnNear", "TrnFar", "SmoothMode", "NbrPoints"; a first line
// "Smooth" or "SatSub" names the tool (else "Integrate").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "SpectrumToolPref.h"
#include "com/ComError.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"

namespace {

constexpr const char* kNames[] = {"OldNameP", "OldNameS", "RemoveP", "RemoveS",    "RegName",  "UseCaptVal",
                                  "FilterOn", "TrnNear",  "TrnFar",  "SmoothMode", "NbrPoints"};

struct Loaded {
  SHORT oldName, oldNameS, removePri, removeSec, useCapture, filterOn, smoothMode;
  LONG points;
  double tranNear, tranFar;
  std::string region;
  bool operator==(const Loaded&) const = default;
};

Loaded loadedOf(viewer::SpectrumToolPref& prefs) {
  return {prefs.oldNameP(),
          prefs.oldNameS(),
          prefs.removePri(),
          prefs.removeSec(),
          prefs.useCapturePram(),
          prefs.filterOn(),
          prefs.smoothMode(),
          prefs.nbrPoints(),
          prefs.tranNear(),
          prefs.tranFar(),
          std::string(com::view(prefs.regionName()))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  std::string tool = "Integrate";
  if (std::getline(lines, line) && (line == "Smooth" || line == "SatSub")) tool = line;
  testing::TempMachineRoot root;
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\AnalyPrefs\\" + tool);
  for (const char* name : kNames) {
    if (!std::getline(lines, line)) break;
    if (line.find('\0') != std::string::npos) continue;
    key.writeString(name, line);
  }
  auto prefs = com::make<viewer::SpectrumToolPref>();
  try {
    prefs->upload(tool);
  } catch (const com::ComError&) { return 0; }
  const Loaded first = loadedOf(*prefs);
  prefs->update(tool);
  auto again = com::make<viewer::SpectrumToolPref>();
  again->upload(tool);
  const Loaded second = loadedOf(*again);
  if (!(second == first) && !(first.tranNear != first.tranNear || first.tranFar != first.tranFar)) std::abort();
  return 0;
}
