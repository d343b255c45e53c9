#pragma once
// What the script object tells the main window that holds it, and the run engine's values of
// the running line that the script object changes while a run goes on.
#include <string>

namespace vorncore {

class ScriptHostPort {
 public:
  virtual ~ScriptHostPort() = default;

  // The cancel button was pressed.
  virtual void CancelScanRequest() = 0;
  // Scanning starts (true) or ends; the flag is the caller's own.
  virtual void onsetscanning(bool& scanning) = 0;

  // The Sort of the line whose spectrum the viewer shows (0: none), and whether it is scanned.
  virtual short ScriptLineNumber() const = 0;
  virtual bool IsScanned() const = 0;
  // The acquisition's time limit in seconds, its scan count (or seconds while nscansFncTis)
  // and a new etch time in seconds.
  virtual void TotalDwell(long seconds) = 0;
  virtual void nscans(long value) = 0;
  virtual void nscansFncTis(bool seconds) = 0;
  virtual void AdjEtchSec(double seconds) = 0;
  // Seconds of a number or of a time with colons; `error` and `message` tell an unreadable text.
  virtual double Time_Sec_Convert(std::string& time, bool& error, std::string& message) = 0;
};

}  // namespace vorncore
