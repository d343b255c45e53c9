#pragma once
// The demonstration's picture (`--screenshot FILE`): the analysis "DR1" of the unit "C O survey"
// loaded through the project browser as a person loads it, its C 1s current, then the window
// saved and closed.
#include <QString>

namespace analysis {

class frmPlotwise;

// The analysis "DR1" loaded through the project browser, its C 1s current and the composition
// table on its Peaks sheet.
void LoadDemoAnalysis(frmPlotwise& window);

void SaveDemoPicture(frmPlotwise& window, const QString& file);

// The quick-print demo (`--quickprint FOLDER`): the same analysis through the print tool's files
// and the quick-print dialog; a picture of the page ("frmQprint.png") and the page printed to
// "quickprint.pdf" in the folder, then the window closed.
void SaveQuickPrintDemo(frmPlotwise& window, const QString& folder);

// The designed-print demo (`--layoutor FOLDER`): the same analysis through the print tool and the
// print layout designer; a picture of the designer ("layoutor.png") and its page printed without
// dialog to "layoutor.pdf" in the folder, then the window closed.
void SaveLayoutorDemo(frmPlotwise& window, const QString& folder);

}  // namespace analysis
