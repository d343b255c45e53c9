#pragma once
// What the instrument windows ask of the main window that owns them: the run state and the
// window's tool and status display.
#include <string>

namespace vorninstrument {

class InstrumentHostPort {
 public:
  virtual ~InstrumentHostPort() = default;

  // An accumulation of a script run is running.
  virtual bool AcquisitionActive() const = 0;
  // A script run is in progress, between its rows as well.
  virtual bool ScriptRunning() const = 0;
  virtual void setToolChecked(const std::string& tool, bool checked) = 0;
  // The status display's text, while it is loaded.
  virtual void BigDisplay(const std::string& text) = 0;
};

}  // namespace vorninstrument
