#pragma once
// The offline merge: raw detector reads, each with the centre energy it was taken at, merged
// into a spectrum exactly as a scanned accumulation merges its reads. It works on its own
// coefficients and resolution and never touches the device or the process's analyzer state.
#include <cstdint>
#include <vector>

#include "engine/Merge.h"

namespace controller {

class MergeCalculator {
 public:
  static constexpr std::int32_t Points = 128;

  // Why no calculator can be built on these arguments, or null: a value that is not finite, or
  // a detector wider than MostSpectrumPoints points of ww / Points.
  static const char* Refusal(const CoefficientSet& coefficients, double lowbe, double ww);

  // Linearised, without signature correction. Raises "Detector ComputeMergeC: ichw < 0" for
  // coefficients whose channels have no width.
  MergeCalculator(const CoefficientSet& coefficients, int resolution, double lowbe, double ww);

  double Lowbe() const { return lowbe_; }
  double WindowWidth() const { return ww_; }
  double Stepsize() const { return stepsize_; }
  int Resolution() const { return resolution_; }

  // Merges `count` values (their low 16 bits), the first at the detector's high end, centred
  // and padded with the end values. Raises "TMergeCalculator::MergeDataIn: be out of range"
  // for a centre outside the window or off the scanned steps.
  void MergeDataIn(double cbe, std::int32_t count, const std::int32_t* data);
  // Every point, highest index first, truncated toward zero.
  std::vector<std::int32_t> Spectrum() const;
  // The points at least one read reached; empty (Points, 0) before the first.
  IndexRange Touched() const { return touched_; }

 private:
  int resolution_;
  double lowbe_;
  double ww_;
  double stepsize_;
  MergeTable table_;
  StepRange steps_;
  double firstCentre_;
  SpectrumBuffer spectrum_;
  IndexRange touched_{Points, 0};
};

}  // namespace controller
