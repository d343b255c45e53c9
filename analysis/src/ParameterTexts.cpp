/*
 * Builds the display texts of a spectrum by reading its automation properties by name.
 * ParameterTextsOf serves the main window and QuickPrintLabels the quick-print page. The two keep
 * separate spot tables and treat the cycle number differently, so a change to one does not carry
 * over to the other.
 */
#include "ParameterTexts.h"

#include <array>
#include <cmath>

#include "basDeclares.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vb/Format.h"
#include "vb/Strings.h"

namespace analysis {
namespace {

com::Variant property(IDispatch* spectrum, const char* name) { return com::getProperty(spectrum, name); }

std::string countingText(IDispatch* spectrum) {
  const long scans = property(spectrum, "NScans").toLong();
  if (vb::UCase(property(spectrum, "Method").toString()) != "UNSCANNED") return std::to_string(scans);
  // Dwell time in milliseconds times scans, given in seconds: 50 ms over 20 scans gives 1. The
  // cast to double comes first, so the product can't overflow a long and fractions survive the
  // division.
  return vb::CStr(static_cast<double>(property(spectrum, "DwellMs").toLong()) * scans / 1000);
}

std::string regionText(IDispatch* spectrum) {
  std::string region = property(spectrum, "Region").toString();
  // A spectrum without a region name is shown by its script line, for example "Regn:12".
  if (region.empty()) region = "Regn:" + std::to_string(property(spectrum, "ScriptLineNumber").toLong());
  return region + "\r\n" + countingText(spectrum) + "\r\n" + SpotText(property(spectrum, "SpotSize").toLong()) +
         "\r\n" + std::to_string(property(spectrum, "Resolution").toLong()) + "\r\n" +
         vb::CStr(Round3(property(spectrum, "DBe")));
}

}  // namespace

std::string SpotText(long spotSize) {
  static const std::array<const char*, 9> texts = {"off", "150", "300", "600", "800", "50", "L1", "L2", "L3"};
  // The size is the index into the table, and the lower bound is tested too because a negative
  // long would otherwise read ahead of the array.
  return spotSize >= 0 && spotSize < static_cast<long>(texts.size()) ? texts[spotSize] : "";
}

std::string QuickPrintSpotText(long spotSize) {
  // Differs from SpotText at 1 to 3: size 3 reads "400" here and "600" there.
  static const std::array<const char*, 9> texts = {"off", "100", "200", "400", "800", "50", "L1", "L2", "L3"};
  return spotSize >= 0 && spotSize < static_cast<long>(texts.size()) ? texts[spotSize] : "";
}

std::array<std::string, 7> QuickPrintLabels(IDispatch* spectrum, bool printed) {
  if (!spectrum) return {"Proj:", "Exper:", "Recipe:", "Func:", "Op:", "Date:", "Cycle:"};
  auto text = [&](const char* name) { return property(spectrum, name).toString(); };
  auto rounded = [&](const char* name, int decimals) {
    return vb::CStr(RoundDecimals(property(spectrum, name), decimals));
  };
  const long scans = property(spectrum, "NScans").toLong();
  const DATE end = property(spectrum, "EndTime").toDouble();
  // A scan count of -1 stands for no count, and the end time is shown in its place.
  const std::string counting = scans == -1 ? vb::DateText(end) : std::to_string(scans);
  const std::string cycle = printed ? std::to_string(property(spectrum, "Cycle").toLong()) : std::string();
  // The labels are returned by position, so their order must match that of the bare captions
  // above.
  return {
      "Proj:" + text("ProjectName") + "\r\nRegn:" + text("Region"),
      "Exper:" + text("ExperimentName") + "\r\nCBE/LBE:" + rounded("CenterBE", 1) + "/" + rounded("LowBe", 1),
      "Recipe:" + text("Recipe") + "\r\nWidth:" + rounded("WindowWidth", 3),
      "Func:" + text("Method") + "\r\nTi/Scn:" + counting,
      "Op:" + text("SOperator") + "\r\nSpot:" + QuickPrintSpotText(property(spectrum, "SpotSize").toLong()),
      "Date:" + vb::FormatDate(std::floor(end), "m/d/yyyy") +
          "\r\nRes NBR:" + std::to_string(property(spectrum, "Resolution").toLong()),
      "Cycle:" + cycle + "\r\neV/Step:" + rounded("DBe", 3),
  };
}

ParameterTexts ParameterTextsOf(IDispatch* spectrum) {
  ParameterTexts texts;
  texts.operatorText = "Operator:" + property(spectrum, "SOperator").toString();
  // A DATE counts days, with the time of day as its fraction; floor drops the time, so 36526.75
  // becomes 36526, the first of January 2000.
  texts.dateText = "Date:" + vb::FormatDate(std::floor(property(spectrum, "EndTime").toDouble()), "m/d/yyyy");
  const long cycle = property(spectrum, "Cycle").toLong();
  // Here a cycle of 0 leaves the caption bare, while the printed quick-print label shows the 0.
  texts.cycleText = "Cycle:" + (cycle == 0 ? std::string() : std::to_string(cycle));
  texts.regionText = regionText(spectrum);
  return texts;
}

}  // namespace analysis
