/*
 * Does arithmetic on whole spectra: adding, subtracting, scaling, resampling, aligning and reading
 * counts at an energy. Add and Subtract share one routine that keeps the grid of the first operand
 * and resamples the second through ResampleSpectrum when the grids do not match. Resampling runs a
 * cubic spline over the counts. Counts are stored highest energy first while the splines need
 * ascending energy, so the index is reversed on the way in and again on the way out.
 */
#include "spectrelcore/SpectrumMath.h"

#include "spectrelcore/CountConversion.h"
#include "spectrelcore/SpectrelError.h"
#include "spectrelcore/functions.h"
#include "NaturalSpline.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace spectrel {
namespace {

// Ratios this close to a whole number of steps are that whole number: the grid
// arithmetic must not lose or gain a point to rounding noise.
constexpr double stepTolerance = 1e-9;

// In doubles 0.3 / 0.1 falls just short of 3; returning 3 keeps a later floor or ceil from being
// off by one.
double StepsIn(double span, double step) {
  const double ratio = span / step;
  const double whole = std::round(ratio);
  return std::fabs(ratio - whole) < stepTolerance ? whole : ratio;
}

// A spectrum's counts as a spline table in ascending energy, read in place: knot i is low + i * step.
struct GridTable {
  // A reference, so the table must not outlive the spectrum it reads.
  const std::vector<std::int32_t>& counts;
  double low;
  double step;
  std::size_t size() const { return counts.size(); }
  double x(std::size_t i) const { return knot(static_cast<std::int32_t>(i)); }
  double y(std::size_t i) const { return counts[counts.size() - 1 - i]; }
  double knot(std::int32_t i) const { return low + i * step; }
};

SPECTREL_WIDE_VECTORS bool Ascends(const GridTable& table) { return mathlib::spline::Ascends(table); }

SPECTREL_WIDE_VECTORS void SecondDerivatives(const GridTable& table, double* s, double* u) {
  mathlib::spline::Solve(table, s, u);
}

// The points low + k step.
struct PointGrid {
  double low;
  double step;
  // Multiplying for each point, rather than adding up steps, keeps rounding errors from growing
  // along the grid.
  double at(std::int32_t k) const { return low + static_cast<double>(k) * step; }
};

// The spline through the table with second derivatives s at the points 0 .. count - 1, scaled by countRatio and
// rounded, into out[0], out[-1], ...
SPECTREL_WIDE_VECTORS void CountsOnGrid(const GridTable& table, const double* s, const PointGrid& points,
                                        std::int32_t count, double countRatio, std::int32_t* __restrict out) {
  // Knot k sits at counts[top - k], so the knots hi - 1 and hi are read at top - hi + 1 and top -
  // hi.
  const auto top = static_cast<std::int32_t>(table.size() - 1);
  const std::int32_t* __restrict counts = table.counts.data();
  for (std::int32_t j = 0; j < count; ++j) {
    const double x = points.at(j);
    const std::int32_t hi = mathlib::spline::GridKnotAbove(table.low, table.step, top, x);
    const double value = mathlib::spline::Interpolate(table.knot(hi - 1), table.knot(hi), counts[top - hi + 1],
                                                      counts[top - hi], s[hi - 1], s[hi], x);
    // The caller passes the address of the last element, so rising energy fills the array
    // backwards.
    out[-j] = RoundToCount(value * countRatio);
  }
}

// The spline's second derivatives and its work space, two doubles a knot, kept by each thread between calls: a large
// spectrum's arrays are not faulted in afresh at every resampling.
double* SplineWork(std::size_t knots) {
  thread_local std::unique_ptr<double[]> work;
  thread_local std::size_t capacity = 0;
  if (capacity < 2 * knots) {
    // The old block is released first so that two large ones never exist together. Zeroing the
    // capacity keeps the state consistent if the allocation throws.
    work.reset();
    capacity = 0;
    work = std::make_unique_for_overwrite<double[]>(2 * knots);
    capacity = 2 * knots;
  }
  return work.get();
}

// The n counts of the spline through the table at the points, scaled by countRatio, highest energy first.
std::vector<std::int32_t> InterpolateSpectrum(const GridTable& table, const PointGrid& points, std::int64_t n,
                                              double countRatio) {
  const auto failure = [](int code) {
    return SpectrelError(std::string("Error interpolating spectrum: ") + mathlib::message(code));
  };
  const std::size_t knots = table.size();
  if (!Ascends(table)) throw failure(mathlib::IdenticalX);
  // A spectrum counts its points in 32 bits.
  if (n > std::numeric_limits<std::int32_t>::max()) throw failure(mathlib::OutOfMemory);
  std::vector<std::int32_t> counts;
  double* second = nullptr;
  try {
    counts.resize(static_cast<std::size_t>(n));
    second = SplineWork(knots);
  } catch (const std::bad_alloc&) { throw failure(mathlib::OutOfMemory); }
  // A spline needs two knots; a single count yields a constant spectrum, and an empty table yields
  // zeros.
  if (knots < 2) {
    const std::int32_t only = RoundToCount((knots == 1 ? table.y(0) : 0.0) * countRatio);
    std::fill(counts.begin(), counts.end(), only);
    return counts;
  }
  // The first half of the block holds the second derivatives and the second half is scratch space
  // for solving them.
  double* work = second + knots;
  SecondDerivatives(table, second, work);

  CountsOnGrid(table, second, points, static_cast<std::int32_t>(n), countRatio, &counts.back());
  return counts;
}

// Combines the overlap of two spectra on self's grid. Self contributes raw counts, while other
// contributes TDPoint values with its offset and scale applied.
SpectrumData AddOrSubtract(const SpectrumData& self, const SpectrumData& other, bool sum) {
  const char* overlapError = sum ? "TSpectrumDatasetImpl::Add: spectra must have an area of overlap"
                                 : "TSpectrumDatasetImpl::Subtract: spectra must have an area of overlap";
  const double thisLow = self.LowBe + self.BEShift;
  // The top is one step beyond the highest point, because a spectrum is taken to cover Npts steps.
  const double thisTop = self.DBe * self.Npts() + thisLow;
  const double otherLow = other.TBEofIndex(other.Npts() - 1);
  const double otherTop = other.Npts() * other.DBe + otherLow;
  if (otherLow >= thisTop || thisLow >= otherTop) throw SpectrelError(overlapError);

  std::optional<SpectrumData> resampled;
  if (!(other.DBe == self.DBe && GridsInPhase(thisLow, self.DBe, otherLow))) {
    // The resampled grid starts on the first point of self that is not below other: thisLow 100,
    // step 0.1 and otherLow 100.25 give 2.5 steps, rounded up to 3, so 100.3.
    const double start =
        thisLow >= otherLow ? thisLow : thisLow + std::ceil(StepsIn(otherLow - thisLow, self.DBe)) * self.DBe;
    resampled = ResampleSpectrum(other, start, self.DBe, true);
  }
  const SpectrumData& b = resampled ? *resampled : other;
  const double bLow = b.TBEofIndex(b.Npts() - 1);
  const double bTop = b.Npts() * b.DBe + bLow;

  const double low = std::max(thisLow, bLow);
  const double top = std::min(thisTop, bTop);
  std::int64_t ix = self.SIndexofBE(low);
  std::int64_t ix2 = b.TIndexofBE(low);
  // The count never reaches past the first point of either grid.
  const std::int64_t count = std::min({TruncateToIndex(StepsIn(top - low, self.DBe)), ix + 1, ix2 + 1});
  if (count < 1 || ix >= self.Npts() || ix2 >= b.Npts()) throw SpectrelError(overlapError);

  SpectrumData result;
  result.Counts.resize(static_cast<std::size_t>(count));
  // Runs from the lowest energy, at the end of the array, up to index 0. Both source indices fall
  // in step with k, and the limits on count keep them from going below zero.
  for (std::int64_t k = count - 1; k >= 0; --k, --ix, --ix2) {
    // Widened to 64 bits so that the sum or difference cannot overflow before it is saturated.
    const std::int64_t mine = self.Counts[static_cast<std::size_t>(ix)];
    const std::int64_t theirs = b.TDPoint(static_cast<std::size_t>(ix2));
    result.Counts[static_cast<std::size_t>(k)] = SaturateToCount(sum ? mine + theirs : mine - theirs);
  }
  // The start already includes self's BEShift, since low was computed from the shifted energies.
  result.LowBe = low;
  result.DBe = self.DBe;
  result.History = (sum ? "SumOf(" : "DifferenceOf(") + self.History + "," + other.History + ")";
  return result;
}

}  // namespace

// Tests whether the two energies lie a whole number of steps apart: with a step of 0.25, 100 and
// 100.5 are in phase, while 100 and 100.6 are 2.4 steps apart and are not. The step must be
// positive.
bool GridsInPhase(double be1, double step, double be2) {
  const double x = std::fabs(be1 - be2) / step;
  return x - std::trunc(x) < 0.001;
}

SpectrumData Add(const SpectrumData& self, const SpectrumData& addend) { return AddOrSubtract(self, addend, true); }

SpectrumData Subtract(const SpectrumData& self, const SpectrumData& subtrahend) {
  return AddOrSubtract(self, subtrahend, false);
}

// The result may go below zero; only the 32-bit range limits it.
SpectrumData BckgSubtract(const SpectrumData& self, std::int32_t constant) {
  SpectrumData result = self;
  for (std::int32_t& count : result.Counts) count = SaturateToCount(static_cast<std::int64_t>(count) - constant);
  result.History = "BackgroundSubtractOf(" + self.History + ", " + std::to_string(constant) + ")";
  return result;
}

SpectrumData Scale(const SpectrumData& self, double factor) {
  SpectrumData result = self;
  for (std::int32_t& count : result.Counts) count = RoundToCount(count * factor);
  // The history records the factor as a whole number, so it cannot be used to recover the exact
  // scaling.
  result.History = "ScaleOf(" + self.History + ", " + std::to_string(TruncateToCount(factor)) + ")";
  return result;
}

// The new grid must start inside the spectrum and hold at least two points. With respectXShift,
// newLBe is read as an energy that includes XShift.
SpectrumData ResampleSpectrum(const SpectrumData& self, double newLBe, double newDBe, bool respectXShift) {
  if (!(newDBe > 0.0)) throw SpectrelArgumentError("ResampleSpectrum: the new step must be positive");
  const char* overlapError = "TSpectrumDatasetImpl::ResampleSpectrum -- spectra must overlap";
  const std::int32_t npts = self.Npts();
  const double low = respectXShift ? self.TBEofIndex(npts - 1) : self.SBEofIndex(npts - 1);
  const double top = self.DBe * npts + low;
  // Written as a negated comparison so that NaN is refused too; the tolerance admits a start that
  // is low only through rounding.
  if (!(newLBe >= low - stepTolerance * newDBe)) throw SpectrelError(overlapError);

  const double steps = StepsIn(top - newLBe, newDBe);
  if (!(steps >= 2.0)) throw SpectrelError(overlapError);
  const double whole = std::floor(steps);
  // The top lies one step past the last measured point, so an exact fit drops a point: 10 steps
  // give 9 points, while 10.4 steps give 10.
  const std::int64_t n = TruncateToIndex(whole == steps ? whole - 1.0 : whole);
  if (n < 2) throw SpectrelError(overlapError);

  SpectrumData result;
  result.Counts =
      InterpolateSpectrum(GridTable{self.Counts, low, self.DBe}, PointGrid{newLBe, newDBe}, n, newDBe / self.DBe);
  result.XShift = self.XShift;
  result.YOffset = self.YOffset;
  result.YScale = self.YScale;
  result.LowBe = newLBe;
  result.DBe = newDBe;
  // newLBe already contains the shift, and keeping BEShift would apply it twice. The same holds
  // for XShift when it was respected.
  result.BEShift = 0.0;
  if (respectXShift) result.XShift = 0.0;
  result.History = "ResampledSpectrumOf(" + self.History + ")";
  return result;
}

// Returns the stored count when the energy falls within 0.001 of a channel, and otherwise
// interpolates through up to nine channels around it. Throws when the energy lies outside the
// spectrum.
double CountsAtBe(const SpectrumData& spectrum, double be, bool withXShift) {
  const double raw = be - spectrum.BEShift - (withXShift ? spectrum.XShift : 0.0);
  const std::int64_t i = spectrum.IndexOfBe(raw);
  if (i < 0 || i >= spectrum.Npts()) throw SpectrelError("CountsAtBe: range error");
  const double atIndex = spectrum.Counts[static_cast<std::size_t>(i)];
  if (std::fabs(raw - spectrum.BeOfIndex(i)) < 0.001) return atIndex;

  // lo is exclusive: i = 10 gives lo = 5 and hi = 14, so channels 6 to 14 with i in the middle.
  // Near the start the window is channels 0 to 8.
  const std::int64_t lo = i >= 4 ? i - 5 : -1;
  const std::int64_t hi = std::min<std::int64_t>(lo + 9, spectrum.Npts() - 1);
  const std::int64_t m = hi - lo;
  if (m < 2) return atIndex;
  std::vector<double> x;
  std::vector<double> y;
  // Descending index gives the ascending energies the interpolation is fed with.
  for (std::int64_t index = hi; index > lo; --index) {
    x.push_back(spectrum.BeOfIndex(index));
    y.push_back(spectrum.Counts[static_cast<std::size_t>(index)]);
  }
  return mathlib::interp1(raw, x, y, m < 4 ? static_cast<int>(m - 1) : 3);
}

// Finds the scale and offset that make toChange agree with reference at two energies, in the form
// (count + offset) * scale that TDPoint uses.
DisplayTransform AlignSpectrum(const SpectrumData& reference, double be1, double be2, const SpectrumData& toChange) {
  const double changeHigh = toChange.TBEofIndex(0);
  const double changeLow = toChange.TBEofIndex(toChange.Npts() - 1);
  const double high = reference.SBEofIndex(0);
  const double low = reference.SBEofIndex(reference.Npts() - 1);
  if (std::fabs(toChange.DBe - reference.DBe) > 0.001)
    throw SpectrelError("AlignSpectrum error: Spectra have different stepsizes. Resample one of them first");
  for (const double be : {be1, be2}) {
    if (!(be >= low && be <= high && be >= changeLow && be <= changeHigh))
      throw SpectrelArgumentError("AlignSpectrum: energy outside the spectra");
  }

  const double r1 = CountsAtBe(reference, be1, false);
  const double r2 = CountsAtBe(reference, be2, false);
  const double s1 = CountsAtBe(toChange, be1, true);
  const double s2 = CountsAtBe(toChange, be2, true);
  if (s1 == s2 && r1 == r2) {
    // Both spectra are flat between the points, so one unknown is free: a pure scale is used, or a
    // pure offset where a zero count rules out a ratio.
    if (s1 == 0.0 || r1 == 0.0) return {1.0, r1 - s1};
    return {r1 / s1, 0.0};
  }
  // With only one of them flat, the ratio would be zero or a division by zero.
  if (s1 == s2 || r1 == r2)
    throw SpectrelError("AlignSpectrum error: Cannot align when spectra already match at one but not the other point");
  // Reference 300 and 100 against 120 and 20 give a ratio of 2 and an offset of 150 - 120 = 30;
  // the second point checks as (20 + 30) * 2 = 100.
  const double ratio = (r1 - r2) / (s1 - s2);
  return {ratio, r1 / ratio - s1};
}

// Interpolates the raw counts over all channels, taking be on the unshifted scale of LowBe.
// Energies outside the spectrum give 0 rather than an error.
double Counts(const SpectrumData& spectrum, double be, double referenceEnergy) {
  const std::int32_t npts = spectrum.Npts();
  if (be < spectrum.LowBe || be > (npts - 1) * spectrum.DBe + spectrum.LowBe) return 0.0;
  // Raising the reference to at least one step above the highest point keeps the kinetic energies
  // positive.
  const double reference = std::max(referenceEnergy, npts * spectrum.DBe + spectrum.LowBe);
  std::vector<double> kinetic(static_cast<std::size_t>(npts));
  std::vector<double> counts(static_cast<std::size_t>(npts));
  for (std::int32_t g = 0; g < npts; ++g) {
    // Subtracting from the reference turns falling binding energy into a rising axis: 1486.6 -
    // 284.6 = 1202.
    kinetic[static_cast<std::size_t>(g)] = reference - spectrum.BeOfIndex(g);
    counts[static_cast<std::size_t>(g)] = spectrum.Counts[static_cast<std::size_t>(g)];
  }
  return mathlib::interp1(reference - be, kinetic, counts, 3);
}

}  // namespace spectrel
