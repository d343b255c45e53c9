#pragma once
// Stands in for the view-mode dispatcher until the view modes exist: it keeps the mode code
// and the check states of the mode tools as the dispatcher does, and does nothing else.
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace ui {
class ToolBands;
}

namespace viewer {

class ViewModes {
 public:
  // The toolbar whose tools show the mode; none without a window.
  void setToolbar(ui::ToolBands* bar) { bar_ = bar; }
  const std::string& mode() const { return mode_; }
  // Every code received, in order.
  const std::vector<std::string>& received() const { return received_; }
  // Switches by mode code; `showSetUp` follows the "DO" and "SU" codes.
  void setViewMode(const std::string& code, bool& showSetUp);
  // The current peak of the current mode; none in zoom mode.
  com::ComPtr<IPeak> currentPeak() const { return mode_ == "Z" ? nullptr : currentPeak_; }
  void setCurrentPeak(IPeak* peak) { currentPeak_ = peak; }

 private:
  void check(const std::string& code, bool checked);
  void checkTool(const char* band, const char* tool, bool checked);

  ui::ToolBands* bar_ = nullptr;
  std::string mode_;
  std::vector<std::string> received_;
  com::ComPtr<IPeak> currentPeak_;
};

}  // namespace viewer
