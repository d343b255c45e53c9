#pragma once
// A host of the instrument windows: the run state as a test sets it, and what the windows asked.
#include <string>
#include <utility>
#include <vector>

#include "vorninstrument/InstrumentHostPort.h"

namespace vorninstrument::testing {

class RecordingHost : public InstrumentHostPort {
 public:
  bool AcquisitionActive() const override { return acquisitionActive; }
  bool ScriptRunning() const override { return scriptRunning; }
  void setToolChecked(const std::string& tool, bool checked) override { tools.emplace_back(tool, checked); }
  void BigDisplay(const std::string& text) override { bigDisplay = text; }

  bool acquisitionActive = false;
  bool scriptRunning = false;
  std::vector<std::pair<std::string, bool>> tools;
  std::string bigDisplay;
};

}  // namespace vorninstrument::testing
