#pragma once
// What Spectrel hands the interactive fit window and gets back, and the window module's entry
// point: declared here, below both, so that Spectrel loads the module without its headers.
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

}  // namespace spectrel::fitwindow

// The window module's entry point, found by this name: shows the window modally.
extern "C" void SpectrelRunFitWindow(const spectrel::fitwindow::FitWindowSetup* setup,
                                     spectrel::fitwindow::FitWindowResult* result);
