#pragma once
// The detector coefficient table kept in the registry's Detector key as "DetConstantsRes1" to
// "DetConstantsRes5".
#include "controllercore/DetectorCoefficients.h"
#include "com/HResult.h"

namespace controller {

// Fills the process's table from the registry; a resolution whose text is missing, unreadable or
// a set the instrument cannot have gets the linear set over its detector width, and the failures
// are told in a warning box.
void LoadDetectorCoefficients();
// Writes the process's table, creating the key when missing; registry errors are thrown.
void SaveDetectorCoefficients();

// One set of `table`; E_INVALIDARG for res outside 0 to 4.
HRESULT GetCoefficientSet(const CoefficientTable& table, int res, CoefficientSet& set);
// Replaces one set of `table` and saves the process's table; E_INVALIDARG for res outside 0 to 4
// or a set the instrument cannot have.
HRESULT SetCoefficientSet(CoefficientTable& table, int res, const CoefficientSet& set);

}  // namespace controller
