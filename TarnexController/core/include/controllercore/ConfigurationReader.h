#pragma once
// Reads the controller's configuration from the registry into SpectrometerConfig, loads the
// detector signature, settles the recovery file path and builds the detector coefficient table.
#include <string>
#include <vector>

namespace controller {

// What a read could not get, as the missing-configuration dialog lists it.
struct ConfigurationReport {
  std::vector<std::string> missing;  // one line per value, in reading order
  bool signatureValuePresent = false;
  bool signatureLoaded = false;
  bool recoveryPathUsable = false;

  bool worthShowing() const { return !missing.empty() || !signatureLoaded; }
  std::vector<std::string> dialogLines() const;
};

// Nothing is written to the registry. Values that cannot be read, or that the instrument cannot
// have, keep what the record held and are listed in the dialog, shown unless `silent`;
// coefficient warnings show always.
ConfigurationReport InitializeFromRegistry(bool silent);
// Whether a read has run in this process.
bool configurationInitialised();

}  // namespace controller
