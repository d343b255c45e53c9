#pragma once
// The notices a run shows over the main window. The program gives the forms that show them, so
// that the run engine links no dialog.
#include <string>

namespace vorncore {

class RunNotices {
 public:
  virtual ~RunNotices() = default;
  // "Waiting...", modeless over the main window while the detector or the stage settles.
  virtual void showWaiting() = 0;
  // The same, saying that the stage moves to a position table's next position.
  virtual void showMoving() = 0;
  virtual bool waitingShown() const = 0;
  virtual void closeWaiting() = 0;
  // "Motor Limit Hit!" over the main window with the run's limit report and "Remove Message".
  virtual void showLimitReport(const std::string& text) = 0;
};

}  // namespace vorncore
