#pragma once
// What the calibrations share besides the form's cycle: the guard of a run, the search and
// fit of a calibration spectrum and the choice of its peaks; and the DAC calibration's table
// of supply constants.
#include "ControlForm.h"
#include "com/ComPtr.h"
#include "interfaces/Spectrel.h"

namespace setup {

// Clears the form's abort flag; its end returns the form to idle, whatever way the run ends.
class ClearAbortFlagAndReturnToIdleWhenDone {
 public:
  explicit ClearAbortFlagAndReturnToIdleWhenDone(TSpControllerForm& form);
  ~ClearAbortFlagAndReturnToIdleWhenDone();
  ClearAbortFlagAndReturnToIdleWhenDone(const ClearAbortFlagAndReturnToIdleWhenDone&) = delete;
  ClearAbortFlagAndReturnToIdleWhenDone& operator=(const ClearAbortFlagAndReturnToIdleWhenDone&) = delete;

 private:
  TSpControllerForm& form_;
};

struct CalibrationFit {
  com::ComPtr<ISpectrumDataset> dataset;
  com::ComPtr<IPeakDescriptorCollection> descriptors;  // those given to the fit
  com::ComPtr<ICompositionGroup> group;                // none when no descriptor was found
};

// The spectrum in the form's ScanRecord as a dataset, searched between points 7 and npts - 9
// without multiplets and fitted. The DAC calibration fits only the strong descriptors and
// raises a failed search; the detector-width calibration fits all of them.
CalibrationFit FitCalibrationPeaks(TSpControllerForm& form, IDataReductionEngine& engine,
                                   TSpControllerForm::Calibration calibration);

// Copies of the descriptors at least a hundredth of the tallest one's height, tallest first;
// the very same collection when it has fewer than two members.
com::ComPtr<IPeakDescriptorCollection> SelectStrongDescriptors(IPeakDescriptorCollection* descriptors);

// The group's peak list and its peak of the largest area: true when no other peak has a
// positive area of more than a 25th of it. No group gives an empty list and false.
bool FindSinglePeak(ICompositionGroup* group, com::ComPtr<IPeakList>& list, com::ComPtr<IPeak>& peak);

com::ComPtr<IDataReductionEngine> CreateReductionEngine();

// The configuration value of the supply constant, by SupplyType and, on a Q46, SupplyRange;
// null outside the table.
const char* DacConstantName(long supplyType, long supplyRange);

}  // namespace setup
