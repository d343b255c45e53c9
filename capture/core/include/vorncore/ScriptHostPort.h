#pragma once
// What the script object tells the main window that holds it.
namespace vorncore {

class ScriptHostPort {
 public:
  virtual ~ScriptHostPort() = default;

  // The cancel button was pressed.
  virtual void CancelScanRequest() = 0;
  // Scanning starts (true) or ends; the flag is the caller's own.
  virtual void onsetscanning(bool& scanning) = 0;
};

}  // namespace vorncore
