#pragma once
// Spectrum arithmetic: sums and differences of spectra, constant background
// subtraction, scaling, resampling onto a new grid, alignment of the display
// transform and counts at an energy.
//
// The operations that derive a spectrum return the new dataset's values: its
// counts, grid, shifts, display transform and History. Those that start from a
// copy of the source carry the source's other values along.
#include "spectrelcore/SpectrumData.h"

#include <cstdint>

namespace spectrel {

// True when be1 and be2 lie a whole number of steps apart, or less than a
// thousandth of a step more than that.
bool GridsInPhase(double be1, double step, double be2);

// self + addend over the overlap of the two grids, on self's grid. self gives
// its raw counts with BEShift applied; addend gives TDPoint counts with BEShift
// and XShift applied, resampled first when the grids are not in phase.
SpectrumData Add(const SpectrumData& self, const SpectrumData& addend);
SpectrumData Subtract(const SpectrumData& self, const SpectrumData& subtrahend);

SpectrumData BckgSubtract(const SpectrumData& self, std::int32_t constant);
SpectrumData Scale(const SpectrumData& self, double factor);

// The spectrum on the grid newLBe + k * newDBe below the top of the current one,
// interpolated by a cubic spline and scaled by the step ratio.
SpectrumData ResampleSpectrum(const SpectrumData& self, double newLBe, double newDBe, bool respectXShift);

// The count at an energy with BEShift (and XShift when asked) taken off,
// interpolated between grid points.
double CountsAtBe(const SpectrumData& spectrum, double be, bool withXShift);

struct DisplayTransform {
  double YScale = 1.0;
  double YOffset = 0.0;
};

// The YScale and YOffset that make toChange's transformed counts equal the
// reference's counts at be1 and be2.
DisplayTransform AlignSpectrum(const SpectrumData& reference, double be1, double be2, const SpectrumData& toChange);

// The count at an unshifted energy by cubic interpolation in kinetic energy;
// 0 outside the grid.
double Counts(const SpectrumData& spectrum, double be, double referenceEnergy);

}  // namespace spectrel
