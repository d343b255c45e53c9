#pragma once
// The rules of a depth-profile template's region rows: the detector width and the default energy
// step of a resolution, and the check of the rows before a template is pasted.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "com/Variant.h"

namespace vorntemplates {

// The width from the instrument configuration ("DetWidthRes1".."DetWidthRes5"), rounded to 2
// places, 0 when it is not set; for another resolution 0 after "Resolution entered is not a valid entry".
double DetWidthForRes(short res);
// 0.065, 0.1, 0.2, 0.4 and for 5 again 0.065; for another resolution as DetWidthForRes.
double EvStepForRes(short res);

// The value as a number: none when it is not one or does not fit a double.
std::optional<double> numberOf(const com::Variant& value);
// A resolution number as the lookups take it: rounded, 0 when it does not fit.
short resolutionOf(const com::Variant& value);

struct RegionRow {
  com::Variant CBE, WW, ScansTime, Res, EvStep;
  bool scanned = false;
};

struct RegionFault {
  std::string entry;
  long row = 0;  // from 1
};

using TimeConverter = std::function<double(std::string& time, bool& error, std::string& message)>;

// The first value out of specification, in the rows' order and each row's order of entries.
std::optional<RegionFault> checkRegionRows(const std::vector<RegionRow>& rows, const TimeConverter& convert);
std::string faultMessage(const RegionFault& fault);

}  // namespace vorntemplates
