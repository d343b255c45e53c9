#pragma once
// The texts the main window shows for the viewer's current spectrum: operator, date and cycle
// above the composition table, and the region parameters for the document control.
#include <array>
#include <string>

#include "com/Com.h"

namespace analysis {

struct ParameterTexts {
  std::string operatorText;  // "Operator:" + SOperator
  std::string dateText;      // "Date:" + the date part of EndTime
  std::string cycleText;     // "Cycle:" + Cycle, nothing after it for 0
  std::string regionText;    // five lines joined by CR LF
};

// Read from the spectrum's properties by name.
ParameterTexts ParameterTextsOf(IDispatch* spectrum);

// The spot size's text: "off", "150", "300", "600", "800", "50", "L1", "L2", "L3" for 0 to 8, else empty.
std::string SpotText(long spotSize);

// The quick-print page's spot texts: "off", "100", "200", "400", "800", "50", "L1", "L2", "L3" for 0 to
// 8, else empty.
std::string QuickPrintSpotText(long spotSize);

// The quick-print page's seven parameter labels, two lines joined by CR LF each; without a spectrum
// the bare first captions. `printed` gives the last its cycle number, as the printout shows it.
std::array<std::string, 7> QuickPrintLabels(IDispatch* spectrum, bool printed);

}  // namespace analysis
