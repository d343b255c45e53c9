/*
 * Turns the text of script fields into loop counts, cycle numbers and motor measurement systems;
 * unknown text gives no value, or the caller's fallback for cycles.
 */
#include "vornrun/RowWords.h"

#include "vb/Conversions.h"
#include "vb/Strings.h"

namespace vornrun {

std::optional<long> loopCountOf(const std::string& value) {
  const long at = vb::InStr(vb::UCase(value), "COUNT(");
  if (at == 0) return std::nullopt;
  // InStr counts from 1 and "COUNT(" has six characters. For "count(12)" Mid starts at the seventh
  // and gives "12)", and Val stops at the bracket: 12.
  return vb::CLng(vb::Val(vb::Mid(value, at + 6, 5)));
}

short cyclesOf(const std::string& value, short otherwise) {
  return vb::IsNumeric(value) ? vb::CInt(vb::CDbl(value)) : otherwise;
}

std::optional<TxMotorMeasurementSystem> rSystemOf(const std::string& word) {
  const std::string upper = vb::UCase(vb::Trim(word));
  if (upper.size() == 4 && upper.rfind("TLT", 0) == 0 && upper[3] >= '1' && upper[3] <= '4') return MMS_RAW;
  if (upper == "DEG") return MMS_DEG;
  if (upper == "RAW" || upper == "TILT") return MMS_RAW;
  return std::nullopt;
}

std::optional<TxMotorMeasurementSystem> axisSystemOf(const std::string& word) {
  const std::string upper = vb::UCase(vb::Trim(word));
  if (upper == "MM") return MMS_MM;
  if (upper == "RAW") return MMS_RAW;
  if (upper == "IN") return MMS_IN;
  return std::nullopt;
}

}  // namespace vornrun
