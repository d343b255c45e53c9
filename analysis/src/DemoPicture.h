#pragma once
// The demonstration's picture (`--screenshot FILE`): the analysis "DR1" of the unit "C O survey"
// loaded through the project browser as a person loads it, its C 1s current, then the window
// saved and closed.
#include <QString>

namespace analysis {

class frmPlotwise;

void SaveDemoPicture(frmPlotwise& window, const QString& file);

}  // namespace analysis
