#pragma once
// The interactive fit window as the dataset's fit members use it, free of window types.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spectrelcore/FitRequest.h"

namespace spectrel::fitwindow {

struct FitWindowSetup {
  std::string caption;
  std::vector<std::int32_t> counts;  // the displayed stretch, ascending energy
  double lowBe = 0.0;                // energy of counts[0]
  double step = 0.0;
  std::int32_t fitFirst = 0;  // the fit range as positions in counts
  std::int32_t fitLast = 0;
  std::vector<std::int32_t> background;  // over the fit range, dataset order
  std::int32_t lowCounts = 0;
  std::int32_t highCounts = 0;
  std::optional<std::vector<FitPeakInput>> seed;  // the peaks of a group to edit
};

enum class FitWindowOutcome { Saved, Cancelled, Aborted };

struct FitWindowResult {
  FitWindowOutcome outcome = FitWindowOutcome::Cancelled;
  FitReport report;  // the window's peaks when saved
};

// Shows the window modally; fails with a message in a process that shows no windows.
// It lives in the fit window's module, with the display stack.
FitWindowResult RunFitWindow(const FitWindowSetup& setup);

// RunFitWindow through the fit window's module, loaded from beside the library on the first
// call: the library and its clients need no display stack until a window opens.
FitWindowResult OpenFitWindow(const FitWindowSetup& setup);

}  // namespace spectrel::fitwindow

// The module's entry point, found by this name: RunFitWindow.
extern "C" void SpectrelRunFitWindow(const spectrel::fitwindow::FitWindowSetup* setup,
                                     spectrel::fitwindow::FitWindowResult* result);
