/*
 * Models a spectrum region as a background plus a sum of peaks and fits the peaks' parameters to
 * the counts. FitManager takes hold of a TPeakList, gathers its free parameters into one vector,
 * and moves them by an annealed simplex followed by least squares. Each trial sets the parameters,
 * and the list then adds the peak profiles to the background and sums the squared differences.
 * Tied parameters point at each other in both directions, so links are cut before either end goes
 * away. A peak keeps its sampled profile and redraws it when it finds that a parameter value has
 * changed. Attach must succeed before Fit.
 */
#include "spectrelcore/pkfit.h"

#include "spectrelcore/CountConversion.h"
#include "LeastSquaresStage.h"
#include "spectrelcore/VectorExp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace {

using spectrel::RoundToCount;
using spectrel::TruncateToCount;

std::vector<std::int32_t> Reversed(std::vector<std::int32_t> values) {
  std::reverse(values.begin(), values.end());
  return values;
}

}  // namespace

namespace PKFIT {

const char* ParamTypeName(ParamType type) {
  switch (type) {
    case ptMean: return "Mean";
    case ptHeight: return "Height";
    case ptWidth: return "Width";
    case ptGauss: return "GaussPercent";
    case ptAsymm: return "AsymmetryPercent";
    default: return "Invalid";
  }
}

// For a master peak A, its width and a ratio of 1.5 the text is "=A!Width*1.5"; any relation other
// than a ratio is written with a plus.
std::string DescribeTie(const std::string& masterName, ParamType masterType, Relation relation, double constant) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", constant);
  return "=" + masterName + "!" + ParamTypeName(masterType) + (relation == Relation::Ratio ? "*" : "+") + text;
}

// ---- PkParam

PkParam::PkParam(Peak& peak, ParamType type, double value, double step)
    : value_(value), step_(step), peak_(peak), type_(type) {}

// Cuts the links both ways, so that neither the master's list nor a slave's pointer refers to this
// object afterwards.
PkParam::~PkParam() {
  Unlink();
  ReleaseSlaves();
}

// While constraints are active a tied or fixed parameter refuses a write; with them inactive any
// parameter takes one. The value passes through Limit before it is kept.
void PkParam::SetValue(double value) {
  if (active_ && State() != ParamStatus::Free)
    throw EConstraintError("Attempt to write to Slave or Fixed peak parameter");
  value_ = Limit(value);
}

void PkParam::ReadOnly() { throw EConstraintError("Subscript operator used on read only PkParam"); }

void PkParam::SetActive(bool active) {
  // The value held under the constraint is stored before the flag changes, so the parameter goes
  // on from there.
  if (active_ && !active) StoreCurrentValue();
  active_ = active;
}

// Ties this parameter to master. Tying again to the same master just changes the relation and
// constant, without a second entry in the master's list.
bool PkParam::SetMaster(PkParam* master, Relation relation, double constant) {
  if (master == nullptr) return false;
  // Walks up from the new master; meeting this parameter on the way, or at the start, means the
  // tie would close a loop and following it would not end.
  for (const PkParam* link = master; link != nullptr; link = link->master_)
    if (link == this) return false;
  // The old link is cut while master_ still names the old master, whose list has to lose this
  // entry.
  if (master_ != nullptr && master_ != master) Unlink();
  relation_ = relation;
  constant_ = constant;
  master_ = master;
  fixed_ = false;
  if (std::find(master->slaves_.begin(), master->slaves_.end(), this) == master->slaves_.end())
    master->slaves_.push_back(this);
  return true;
}

bool PkParam::Unlink() {
  if (master_ == nullptr) return false;
  // Must come before the link is cut, because the value in force is the one derived from the
  // master.
  StoreCurrentValue();
  auto& siblings = master_->slaves_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  master_ = nullptr;
  relation_ = Relation::None;
  return true;
}

void PkParam::ReleaseSlaves() {
  // Works on a copy, since each Unlink erases an entry from slaves_ and would upset a loop over
  // it.
  const std::vector<PkParam*> slaves = slaves_;
  for (PkParam* slave : slaves) slave->Unlink();
}

std::string PkParam::DescribeConstraint() const {
  switch (State()) {
    case ParamStatus::Fixed: return "Fixed";
    case ParamStatus::Free: return "Free";
    case ParamStatus::Slave: break;
  }
  return DescribeTie(master_->Owner().Name(), master_->Type(), relation_, constant_);
}

// ---- PkReference

void PkReference::OutOfRange() { throw EConstraintError("PkReference index out of range"); }

// ---- Peak

Peak::Peak(double mean, double width, double height, double gaussPercent, double asymmetryPercent, double x0,
           double step, std::int32_t n, std::string name)
    : mean_(*this, ptMean, mean, 0.75),
      height_(*this, ptHeight, height, height > 0.0 ? height * 0.1 : 1.0),
      width_(*this, ptWidth, width, 0.1),
      gauss_(*this, ptGauss, gaussPercent * 0.01, 0.1),
      asymmetry_(*this, ptAsymm, asymmetryPercent * 0.01, 0.15),
      x0_(x0),
      xlast_(x0 + (n - 1) * step),
      step_(step),
      name_(std::move(name)),
      n_(std::max(n, 0)),
      energies_(static_cast<std::size_t>(n_)),
      profile_(static_cast<std::size_t>(n_)) {
  // Multiplying instead of adding up steps keeps rounding from building up, and gives the same
  // energies as the gradient computes.
  for (std::int32_t i = 0; i < n_; ++i) energies_[static_cast<std::size_t>(i)] = x0_ + i * step_;
  ComputeProfile(nullptr);
}

// Cuts the ties while all five parameters still exist, since Unlink stores a value that may come
// from another of them.
Peak::~Peak() {
  for (int type = ptMean; type <= ptAsymm; ++type) {
    Param(type)->Unlink();
    Param(type)->ReleaseSlaves();
  }
}

void Peak::SetMean(double value) {
  // Writing back the value already in force is accepted even for a tied or fixed parameter; a
  // different value goes to SetValue, which may throw. Height and width do the same.
  if (value != mean_.GetValue()) mean_.SetValue(value);
}

void Peak::SetHeight(double value) {
  if (value != height_.GetValue()) height_.SetValue(value);
}

void Peak::SetWidth(double value) {
  if (value != width_.GetValue()) width_.SetValue(value);
}

// Takes percent and stores a fraction, so 80 becomes 0.8. Unlike the three setters above it does
// not let an unchanged value pass by SetValue.
void Peak::SetGaussPercent(double percent) { gauss_.SetValue(percent * 0.01); }

void Peak::SetAsymmetryPercent(double percent) { asymmetry_.SetValue(percent * 0.01); }

// Compares the values the profile was drawn with to the present ones. A change made through a
// master is noticed this way without any message to its slaves.
bool Peak::IsCurrent() const {
  if (!computed_) return false;
  for (int type = ptMean; type <= ptAsymm; ++type)
    if (shapeOf_[type - 1] != Param(type)->GetValue()) return false;
  return true;
}

void Peak::EnsureCurrent() const {
  if (!IsCurrent()) ComputeProfile(nullptr);
}

// Built for wider vectors as well; the machine's own build is chosen when the library loads.
#define PKFIT_WIDE_VECTORS [[gnu::target_clones("avx512f", "avx2", "default")]]

namespace {

// Beyond this many Gaussian widths f from the mean the Gaussian part is below 1e-18 of the height.
constexpr double kGaussianReach = 6.5;

// The grid points i (x0 + i * step) from the lowest to the highest energy, as a half-open range.
struct PointRange {
  std::int32_t begin;
  std::int32_t end;
};

[[gnu::always_inline]] inline PointRange PointsBetween(double low, double high, double x0, double step,
                                                       std::int32_t n) {
  // Energies become fractional grid positions. With x0 = 0 and step 0.5, the range 1.2 to 2.6
  // gives 2.4 and 5.2, so points 3, 4 and 5 count and the result is {3, 6}. A negative step just
  // swaps the two positions.
  const double a = (low - x0) / step;
  const double b = (high - x0) / step;
  // A step of zero or an overflowing bound gives no usable position, so the whole region is taken.
  if (!std::isfinite(a) || !std::isfinite(b)) return {0, n};
  const double first = std::clamp(std::ceil(std::min(a, b)), 0.0, static_cast<double>(n));
  // The end is never placed before the beginning, so a range outside the grid comes out empty.
  const double last = std::clamp(std::floor(std::max(a, b)) + 1.0, first, static_cast<double>(n));
  return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

// count rounded up to whole vectors of the widest build.
constexpr std::int32_t WholeVectors(std::int32_t count) { return (count + 7) / 8 * 8; }

// The fields are filled by position in ShapeOf and unpacked by position in the samplers, so their
// order must stay the same in all of them.
struct LineShape {
  double mean;
  double gaussHeight;
  double lorentzHeight;
  double f;             // Gaussian scale W / (2 sqrt(ln 2))
  double lorentzScale;  // 4 / W^2
  double skew;          // asymmetry / W
};

// The Lorentzian part at energy x.
inline double LorentzianAt(const LineShape& shape, double x) {
  // At half the width from the mean the product is (4 / W^2) * (W / 2)^2 = 1, so the value is half
  // the height.
  const double d = x - shape.mean;
  return shape.lorentzHeight / (1.0 + shape.lorentzScale * d * d);
}

// The grid the line shape is sampled on: the energies x0 + i * step of its n points.
struct Grid {
  const double* x;
  double x0;
  double step;
  std::int32_t n;
};

// The Lorentzian part at count points, the two halves side by side so that one division serves a point of each:
// 1/a = b / (a b), within two units in the last place. A denominator is capped so that two of them multiply to a
// finite number; a capped point's Lorentzian part is below 1e-150 of the height. Adds to the envelope when given.
PKFIT_WIDE_VECTORS void PutLorentzians(const LineShape& shape, const double* __restrict x, std::int32_t count,
                                       double* __restrict y, double* __restrict envelope) {
  const auto denominator = [&shape](double energy) {
    constexpr double kCap = 1e150;
    const double d = energy - shape.mean;
    const double q = 1.0 + shape.lorentzScale * d * d;
    return q > kCap ? kCap : q;
  };
  // Point i is paired with point i + half, and low and high name the denominators of the two.
  const std::int32_t half = count / 2;
  if (envelope != nullptr) {
    for (std::int32_t i = 0; i < half; ++i) {
      const double low = denominator(x[i]);
      const double high = denominator(x[i + half]);
      // With height 8 and denominators 2 and 4, t is 1: the first point gets 4 * 1 = 8 / 2 and the
      // second 2 * 1 = 8 / 4.
      const double t = shape.lorentzHeight / (low * high);
      y[i] = high * t;
      envelope[i] += high * t;
      y[i + half] = low * t;
      envelope[i + half] += low * t;
    }
  } else {
    for (std::int32_t i = 0; i < half; ++i) {
      const double low = denominator(x[i]);
      const double high = denominator(x[i + half]);
      const double t = shape.lorentzHeight / (low * high);
      y[i] = high * t;
      y[i + half] = low * t;
    }
  }
  // An odd count leaves the last point without a partner, so it gets a division of its own.
  if (count % 2 == 0) return;
  y[count - 1] = LorentzianAt(shape, x[count - 1]);
  if (envelope != nullptr) envelope[count - 1] += y[count - 1];
}

PKFIT_WIDE_VECTORS void AddProfile(const double* profile, std::int32_t n, double* envelope) {
  for (std::int32_t i = 0; i < n; ++i) envelope[i] += profile[i];
}

// Stores a point's value, and adds it to the envelope when there is one.
template <bool kAdding>
[[gnu::always_inline]] inline void Put(double value, std::int32_t i, double* y, double* envelope) {
  y[i] = value;
  if constexpr (kAdding) envelope[i] += value;
}

// The points where the Gaussian part is above 1e-18 of its height: within kGaussianReach of the mean in u, the
// distance over the local scale (d a / W + 1) f. With asymmetry, u tends to W / (a f) far below the mean; where
// that limit lies within the reach, the Gaussian part never dies away there and the whole region counts.
[[gnu::always_inline]] inline PointRange GaussianReach(const LineShape& shape, double x0, double step, std::int32_t n) {
  // Solving |u| = 6.5 for the distance gives R / (1 + bend) below the mean and R / (1 - bend)
  // above it, where R is reach. With R = 2 and a skew of 0.25, bend is 0.5 and the limits are 1.33
  // below and 4 above.
  const double reach = kGaussianReach * shape.f;
  if (shape.skew == 0.0) return PointsBetween(shape.mean - reach, shape.mean + reach, x0, step, n);
  const double bend = reach * shape.skew;
  // At a bend of 1 or more the lower side has no limit, so no range can be given. The negated test
  // sends NaN the same way.
  if (!(shape.f > 0.0 && bend > 0.0 && bend < 1.0)) return {0, n};
  return PointsBetween(shape.mean - reach / (1.0 + bend), shape.mean + reach / (1.0 - bend), x0, step, n);
}

// The line shape at the grid points: the Lorentzian part over the region, the Gaussian part added in the same
// pass where it counts.
template <bool kAdding>
[[gnu::always_inline]] inline void SampleLineShapeOn(const LineShape& shape, const Grid& grid, double* y,
                                                     double* envelope) {
  const auto [m, gaussHeight, lorentzHeight, f, lorentzScale, skew] = shape;
  const auto [x, x0, step, n] = grid;
  // A pure Lorentzian needs no exponentials, so one pass over the region does it.
  if (gaussHeight == 0.0) {
    PutLorentzians(shape, x, n, y, envelope);
    return;
  }
  const PointRange near = GaussianReach(shape, x0, step, n);
  // The middle pass runs in whole vectors; the Gaussian part is added only within the reach.
  const std::int32_t middleBegin = near.begin / 8 * 8;
  // For a reach of points 13 to 30 the middle pass runs from 8 to 8 + 24 = 32, cut at n. The
  // passes before and after it take the remaining points, so each point is written once.
  const std::int32_t middleEnd = std::min(middleBegin + WholeVectors(near.end - middleBegin), n);
  PutLorentzians(shape, x, middleBegin, y, envelope);
  if (skew == 0.0) {
    const double inverseF = 1.0 / f;
    for (std::int32_t i = middleBegin; i < middleEnd; ++i) {
      const double u = (x[i] - m) * inverseF;
      const double gaussian = gaussHeight * spectrel::ExpOfNonPositive(-u * u);
      const double lorentzian = LorentzianAt(shape, x[i]);
      // The exponential is worked out for the whole middle pass and dropped outside the reach,
      // which keeps the loop free of branches that would stop it from vectorising.
      Put<kAdding>(i >= near.begin && i < near.end ? lorentzian + gaussian : lorentzian, i, y, envelope);
    }
  } else {
    // Where the scale is zero the Gaussian part has died away; beyond it the formula holds as it stands.
    for (std::int32_t i = middleBegin; i < middleEnd; ++i) {
      const double d = x[i] - m;
      const double scale = (d * skew + 1.0) * f;
      const double u = d / scale;
      const double lorentzian = LorentzianAt(shape, x[i]);
      // A scale of zero makes u infinite or NaN, so that point takes the Lorentzian part alone.
      const bool counts = scale != 0.0 && i >= near.begin && i < near.end;
      Put<kAdding>(counts ? lorentzian + gaussHeight * spectrel::ExpOfNonPositive(-u * u) : lorentzian, i, y, envelope);
    }
  }
  // Without an envelope a plain null is passed on, since PutLorentzians tells the two cases apart
  // by the pointer.
  PutLorentzians(shape, x + middleEnd, n - middleEnd, y + middleEnd, kAdding ? envelope + middleEnd : nullptr);
}

// The shared body is forced inline so that it is compiled for each target of this function; left
// as a separate function it would be built for the default target alone.
PKFIT_WIDE_VECTORS void SampleLineShape(const LineShape& shape, const Grid& grid, double* y) {
  SampleLineShapeOn<false>(shape, grid, y, nullptr);
}

PKFIT_WIDE_VECTORS void SampleLineShapeAdding(const LineShape& shape, const Grid& grid, double* y, double* envelope) {
  SampleLineShapeOn<true>(shape, grid, y, envelope);
}

// Rows of n values each: d/d mean, height, width, G/L, asymmetry of the line shape with the given height h,
// G/L share g, width w and asymmetry a, at the same points and over the same reach as SampleLineShape.
struct GradientRows {
  double* mean;
  double* height;
  double* width;
  double* gauss;
  double* asymmetry;
};

// Fills the rows in two passes: the first assigns the Lorentzian derivatives at every point, the
// second adds the Gaussian ones within the reach, so their order cannot be changed.
PKFIT_WIDE_VECTORS void SampleLineShapeGradient(const LineShape& shape, double h, double g, double w, double x0,
                                                double step, std::int32_t n, const GradientRows& rows) {
  const auto [m, gaussHeight, lorentzHeight, f, lorentzScale, skew] = shape;
  // Turns the skew back into the asymmetry, so that width and asymmetry can be varied
  // independently in the formulas below; c is the constant ratio of the Gaussian scale to the
  // width.
  const double a = skew * w;
  const double c = f / w;
  for (std::int32_t i = 0; i < n; ++i) {
    const double d = x0 + i * step - m;
    const double lr = 1.0 / (1.0 + lorentzScale * d * d);
    // The derivative by the mean. At d = w / 2, lr is 1/2 and the slope is the Lorentzian height
    // over w; the width derivative is d / w times that, so half as much.
    const double slope = 2.0 * lorentzHeight * lorentzScale * d * lr * lr;
    rows.mean[i] = slope;
    rows.height[i] = (1.0 - g) * lr;
    rows.width[i] = slope * d / w;
    rows.gauss[i] = -h * lr;
    rows.asymmetry[i] = 0.0;
  }
  // u = d / (c (a d + w)); the Gaussian part is gaussHeight e^(-u^2).
  const PointRange reach = GaussianReach(shape, x0, step, n);
  for (std::int32_t i = reach.begin; i < reach.end; ++i) {
    const double d = x0 + i * step - m;
    const double spread = a * d + w;
    const double u = d / (c * spread);
    const double e = spread != 0.0 ? spectrel::ExpOfNonPositive(-u * u) : 0.0;
    // k is the factor the mean, width and asymmetry derivatives share: they are k times w, d and d
    // squared. Where e has vanished u may be infinite, and the product would be NaN instead of
    // zero.
    const double k = e > 0.0 ? 2.0 * u * gaussHeight * e / (c * spread * spread) : 0.0;
    rows.mean[i] += k * w;
    rows.height[i] += g * e;
    rows.width[i] += k * d;
    rows.gauss[i] += h * e;
    // Asymmetry bends just the Gaussian part, so the first pass leaves this row at zero.
    rows.asymmetry[i] += k * d * d;
  }
}

// The line shape of a peak with the given parameter values, as the profile draws it.
LineShape ShapeOf(const double (&values)[5], double& h, double& g, double& w) {
  h = values[ptHeight - 1];
  w = values[ptWidth - 1];
  // A share or asymmetry outside 0 to 1 is drawn as the nearest limit, while the parameter itself
  // keeps its value. The clamped share goes back to the caller for the gradient.
  g = std::clamp(values[ptGauss - 1], 0.0, 1.0);
  const double a = std::clamp(values[ptAsymm - 1], 0.0, 1.0);
  // The two parts are h g and h (1 - g), so together they make h at the mean. For a width of 2 the
  // Gaussian scale is 1.2011; half a width away u^2 is ln 2 and the Gaussian is at half height,
  // like the Lorentzian.
  return LineShape{values[ptMean - 1], h * g, h * (1.0 - g), w * 0.5 / std::sqrt(std::log(2.0)), 4.0 / (w * w), a / w};
}

}  // namespace

void Peak::ComputeProfile(double* envelope) const {
  // The values are recorded first because the shape is built from this copy, and IsCurrent later
  // compares against it. The area and width measured from the old profile no longer hold.
  for (int type = ptMean; type <= ptAsymm; ++type) shapeOf_[type - 1] = Param(type)->GetValue();
  computed_ = true;
  measured_ = false;

  double h = 0.0;
  double g = 0.0;
  double w = 0.0;
  const LineShape shape = ShapeOf(shapeOf_, h, g, w);
  const Grid grid{energies_.data(), x0_, step_, n_};
  if (envelope != nullptr)
    SampleLineShapeAdding(shape, grid, profile_.data(), envelope);
  else
    SampleLineShape(shape, grid, profile_.data());
}

void Peak::AddProfileTo(double* envelope) const {
  // Either way the profile is current afterwards; a stale one is redrawn and added in the same
  // pass, which saves a second run over the points.
  if (IsCurrent())
    AddProfile(profile_.data(), n_, envelope);
  else
    ComputeProfile(envelope);
}

// Writes five rows of n values one after another, in the order mean, height, width, share,
// asymmetry. It draws on the present parameters and leaves the kept profile untouched.
void Peak::ProfileGradient(std::span<double> rows) const {
  if (rows.size() < 5 * static_cast<std::size_t>(n_)) throw SpectrelError("Gradient rows do not match the peak");
  double values[5];
  for (int type = ptMean; type <= ptAsymm; ++type) values[type - 1] = Param(type)->GetValue();
  double h = 0.0;
  double g = 0.0;
  double w = 0.0;
  const LineShape shape = ShapeOf(values, h, g, w);
  double* row = rows.data();
  SampleLineShapeGradient(shape, h, g, w, x0_, step_, n_, {row, row + n_, row + 2 * n_, row + 3 * n_, row + 4 * n_});
}

// Area and FWHM of the current profile.
void Peak::Measure() const {
  // Has to come before the test of measured_, because a redraw clears that flag.
  EnsureCurrent();
  if (measured_) return;
  measured_ = true;
  const auto& y = profile_;
  area_ = 0.0;
  double maximum = 0.0;
  for (double value : y) {
    // The area is the plain sum of the samples, without the step as a factor.
    area_ += value;
    maximum = std::max(maximum, value);
  }

  // Half-height points; a peak still above half height at a region end is cut there.
  fwhm_ = 0.0;
  const double half = maximum / 2.0;
  const auto x = [&](std::int32_t i) { return x0_ + i * step_; };
  std::int32_t j = 0;
  while (j < n_ && !(y[j] > half)) ++j;
  // A profile with no positive value has no point above half height, and its width stays zero.
  if (j == n_) return;
  // Interpolates between the two points around the crossing: with values 40 and 60 and a half
  // height of 50, the edge lies 10 / 20 of a step before point j. Point 0 has no neighbour before
  // it, so the region's start is used.
  const double left = j == 0 ? x0_ : x(j) - step_ * (y[j] - half) / (y[j] - y[j - 1]);
  while (j < n_ && y[j] > half) ++j;
  // The same formula serves the falling side, where both differences are negative. The search ends
  // at the first drop to half height, so a later rise is not counted.
  const double right = j == n_ ? xlast_ : x(j) - step_ * (y[j] - half) / (y[j] - y[j - 1]);
  fwhm_ = right - left;
}

double Peak::Area() const {
  Measure();
  return area_;
}

double Peak::Fwhm() const {
  Measure();
  return fwhm_;
}

const std::vector<double>& Peak::Profile() const {
  EnsureCurrent();
  return profile_;
}

std::vector<std::int32_t> Peak::ProfileCounts() const {
  const std::vector<double>& profile = Profile();
  std::vector<std::int32_t> counts(profile.size());
  // The counts come out in reverse, the first grid point last, and are truncated where the list's
  // envelope is rounded.
  for (std::size_t i = 0; i < profile.size(); ++i) counts[profile.size() - 1 - i] = TruncateToCount(profile[i]);
  return counts;
}

bool Peak::FixParam(int type) {
  PkParam* param = Param(type);
  // A tied parameter has to be freed first.
  if (param == nullptr || param->State() == ParamStatus::Slave) return false;
  param->fixed_ = true;
  return true;
}

// Returns true only when a tie was cut: a parameter that was merely fixed is freed too, but the
// result is false.
bool Peak::FreeParam(int type) {
  PkParam* param = Param(type);
  if (param == nullptr) return false;
  // Keeps the value in force before the state changes, so that freeing a parameter does not make
  // the peak jump.
  if (param->State() != ParamStatus::Free) param->StoreCurrentValue();
  param->fixed_ = false;
  return param->Unlink();
}

bool Peak::ConstrainParam(int type, Peak* masterPeak, int masterType, Relation relation, double constant) {
  if (ConstraintRefusal(type, masterPeak, masterType) != nullptr) return false;
  return Param(type)->SetMaster(masterPeak->Param(masterType), relation, constant);
}

// Gives the reason a tie would be refused, or null when it can be made, so it can also be asked
// beforehand. The existence tests come first because the later ones use both parameters.
const char* Peak::ConstraintRefusal(int type, const Peak* masterPeak, int masterType) const {
  const PkParam* param = Param(type);
  if (param == nullptr) return "the peak has no such parameter";
  if (masterPeak == nullptr) return "there is no master peak";
  if (masterPeak->Param(masterType) == nullptr) return "the master peak has no such parameter";
  if (param->State() == ParamStatus::Fixed) return "the parameter is fixed";
  if (param->State() == ParamStatus::Slave) return "the parameter already follows another";
  if (DependsOn(type, *masterPeak, masterType)) return "the tie would be circular";
  return nullptr;
}

ParamStatus Peak::ParamState(int type) const {
  const PkParam* param = Param(type);
  // A type the peak does not have reads as Free, so this cannot be used to test whether a
  // parameter exists.
  return param == nullptr ? ParamStatus::Free : param->State();
}

bool Peak::DependsOn(int type, const Peak& otherPeak, int otherType) const {
  const PkParam* target = Param(type);
  if (target == nullptr) return false;
  // Starts with the other parameter itself, so tying a parameter to itself counts as circular too.
  // The walk ends because SetMaster refuses loops.
  for (const PkParam* link = otherPeak.Param(otherType); link != nullptr; link = link->Master())
    if (link == target) return true;
  return false;
}

void Peak::SetConstraintsActive(bool active) {
  for (int type = ptMean; type <= ptAsymm; ++type) Param(type)->SetActive(active);
}

void Peak::FreezeParams() {
  for (int type = ptMean; type <= ptAsymm; ++type) Param(type)->StoreCurrentValue();
}

void Peak::ReleaseAllSlaves() {
  for (int type = ptMean; type <= ptAsymm; ++type) Param(type)->ReleaseSlaves();
}

bool Peak::HasDependents() const {
  // A slave within the same peak counts as well as one in another peak.
  for (int type = ptMean; type <= ptAsymm; ++type)
    if (!Param(type)->Slaves().empty()) return true;
  return false;
}

bool Peak::ConfirmDelete(const std::function<bool(const Peak&)>& confirm) const {
  if (!HasDependents()) return true;
  // With no question to ask, a peak that others depend on is not released for deletion.
  return confirm && confirm(*this);
}

}  // namespace PKFIT

// ---- TPeakList

using PKFIT::Peak;

// Copies the first n counts, so the caller's buffer is not needed afterwards, and starts with a
// Shirley background that SetBackground can replace.
TPeakList::TPeakList(std::span<const std::int32_t> counts, double x0, std::int32_t n, double step,
                     std::int32_t lowIndex, std::int32_t midIndex)
    : x0_(x0), xlast_(x0 + (n - 1) * step), step_(step), n_(n), lowIndex_(lowIndex), midIndex_(midIndex) {
  if (n < 1 || counts.size() < static_cast<std::size_t>(n)) throw SpectrelError("Fit region has no points");
  counts_.assign(counts.begin(), counts.begin() + n);
  envelope_.resize(counts_.size());
  ComputeShirleyBackground();
}

TPeakList::~TPeakList() = default;

// Shirley background integrated from the high-energy end, a fixed eight passes as the fit needs; the
// background functions keep a single-precision one (Background.cpp), the group areas a double one
// rounded to counts (AreaGroup.cpp).
void TPeakList::ComputeShirleyBackground() {
  const std::vector<double>& c = counts_;
  // a is the last count, the high end, and b the first. The background runs from a down to b in
  // proportion to the area still to the left: with a = 100, b = 20 and half the area left it is 20
  // + 40 = 60.
  const double a = c.back();
  const double b = c.front();
  background_.assign(c.size(), a);
  // Together with the sum below this is the trapezoid rule above level a: the last point adds
  // nothing, and the first is reduced to half its weight.
  double area = (a - b) / 2.0;
  for (double count : c) area += count - a;

  std::vector<double>& bg = background_;
  for (int pass = 0; pass < 8; ++pass) {
    // Avoids a division by zero when nothing lies above the background.
    if (area == 0.0) area = 1.0;
    const double k = (a - b) / area;
    double e = area;
    double s = area;
    for (std::int32_t i = n_ - 1; i >= 0; --i) {
      // Held between b and a. Where a is below b the lower bound a wins throughout, and the
      // background is flat.
      const double v = std::min(b + std::max(0.0, k * e), a);
      // s becomes the next pass's area: it grows by as much as the background drops at each point.
      s += bg[i] - v;
      // Takes off the trapezoid between i and i - 1 using the previous pass's background at both,
      // so it must run before bg[i] is replaced.
      if (i > 0) e -= ((c[i] - bg[i]) + (c[i - 1] - bg[i - 1])) / 2.0;
      bg[i] = v;
    }
    area = s;
  }
  area_ = area;
}

std::int32_t TPeakList::AddPeak(std::unique_ptr<Peak> peak) {
  if (!peak || peak->Count() != n_) throw SpectrelError("Peak does not match the fit region");
  // Takes the smallest number not in use: with IDs 1 and 3 present, the new peak gets 2. The ID
  // stays with the peak, while the index returned is its place in the list and shifts when an
  // earlier peak is removed.
  std::int32_t id = 1;
  while (std::any_of(peaks_.begin(), peaks_.end(), [id](const auto& other) { return other->ID() == id; })) ++id;
  peak->id_ = id;
  peak->index_ = static_cast<std::int32_t>(peaks_.size());
  peaks_.push_back(std::move(peak));
  return peaks_.back()->index_;
}

// Hands ownership to the caller, or returns null when the peak is not in this list. The remaining
// peaks are renumbered so that index and position agree again.
std::unique_ptr<Peak> TPeakList::RemovePeak(Peak* peak) {
  const auto found = std::find_if(peaks_.begin(), peaks_.end(), [peak](const auto& p) { return p.get() == peak; });
  if (found == peaks_.end()) return nullptr;
  std::unique_ptr<Peak> removed = std::move(*found);
  peaks_.erase(found);
  for (std::size_t i = 0; i < peaks_.size(); ++i) peaks_[i]->index_ = static_cast<std::int32_t>(i);
  removed->index_ = -1;
  return removed;
}

void TPeakList::SetBackground(std::span<const std::int32_t> counts) {
  if (counts.size() != static_cast<std::size_t>(n_)) throw SpectrelError("Background does not match the fit region");
  // The given counts run in the opposite direction to the list's own arrays, as BackgroundReversed
  // delivers them.
  for (std::int32_t i = 0; i < n_; ++i) background_[i] = counts[static_cast<std::size_t>(n_ - 1 - i)];
  // From here on AreaAboveBackground sums the counts against this background; area_ stays the
  // Shirley area.
  backgroundGiven_ = true;
}

namespace {

// The sum of (count - envelope)^2, in four running sums so that it vectorises.
PKFIT_WIDE_VECTORS double SquaredResiduals(const double* counts, const double* envelope, std::int32_t n) {
  // Floating-point additions may not be reordered by the compiler on its own, so the split into
  // four sums is written out. For n = 10 two rounds of four are taken and the last two points go
  // to the first sum.
  double sums[4] = {};
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) {
      const double residual = counts[i + k] - envelope[i + k];
      sums[k] += residual * residual;
    }
  for (; i < n; ++i) {
    const double residual = counts[i] - envelope[i];
    sums[0] += residual * residual;
  }
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

}  // namespace

const std::vector<double>& TPeakList::EnvelopeValues() const {
  // The buffer is rebuilt from the background on every call, so the reference returned holds its
  // values only until the next one.
  std::copy(background_.begin(), background_.end(), envelope_.begin());
  for (const auto& peak : peaks_) peak->AddProfileTo(envelope_.data());
  return envelope_;
}

double TPeakList::ChiSquare() const { return SquaredResiduals(counts_.data(), EnvelopeValues().data(), n_); }

void TPeakList::Residuals(std::span<double> out) const {
  if (out.size() != counts_.size()) throw SpectrelError("Residuals do not match the fit region");
  const std::vector<double>& envelope = EnvelopeValues();
  // Envelope minus counts, so that the derivative of a residual by a parameter has the same sign
  // as the derivative of the profile.
  for (std::int32_t i = 0; i < n_; ++i) out[static_cast<std::size_t>(i)] = envelope[i] - counts_[i];
}

std::vector<std::int32_t> TPeakList::Background() const {
  std::vector<std::int32_t> counts(background_.size());
  std::transform(background_.begin(), background_.end(), counts.begin(), RoundToCount);
  return counts;
}

std::vector<std::int32_t> TPeakList::Envelope() const {
  const std::vector<double>& envelope = EnvelopeValues();
  std::vector<std::int32_t> counts(envelope.size());
  std::transform(envelope.begin(), envelope.end(), counts.begin(), RoundToCount);
  return counts;
}

std::vector<std::int32_t> TPeakList::BackgroundReversed() const { return Reversed(Background()); }

std::vector<std::int32_t> TPeakList::EnvelopeReversed() const { return Reversed(Envelope()); }

double TPeakList::AreaAboveBackground() const {
  if (!backgroundGiven_) return area_;
  double area = 0.0;
  for (std::size_t i = 0; i < counts_.size(); ++i) area += counts_[i] - background_[i];
  return area;
}

// A region whose Shirley area is not positive (a steep step under small peaks) is measured against its counts
// instead, so that a poor fit never reads as a perfect one.
double TPeakList::NormalisedResidual() const {
  const double chi = ChiSquare();
  // For a chi of 400 and an area of 10000 this is 0.2.
  if (area_ > 0.0) return std::sqrt(chi / area_);
  double counts = 0.0;
  for (double count : counts_) counts += std::fabs(count);
  // With no counts at all there is nothing to divide by, and the plain root is returned.
  return counts > 0.0 ? std::sqrt(chi / counts) : std::sqrt(chi);
}

void TPeakList::SetConstraintsActive(bool active) {
  for (const auto& peak : peaks_) peak->SetConstraintsActive(active);
}

void TPeakList::FreezeAll() {
  for (const auto& peak : peaks_) peak->FreezeParams();
}

bool TPeakList::IsValidParam(int type, double value) const {
  switch (type) {
    case PKFIT::ptInvalid: return false;
    case PKFIT::ptMean: return value >= x0_ && value <= xlast_;
    case PKFIT::ptHeight: return true;
    case PKFIT::ptWidth: return value > 0.05;
    case PKFIT::ptGauss:
    case PKFIT::ptAsymm: return value >= -100.0 && value <= 100.0;
    default: return true;
  }
}

bool TPeakList::SetHolder(const void* holder) {
  // One holder at a time: a second call is refused even from the holder itself, until ClearHolder
  // is called with the same pointer.
  if (holder_ != nullptr) return false;
  holder_ = holder;
  return true;
}

bool TPeakList::ClearHolder(const void* holder) {
  if (holder_ == nullptr || holder_ != holder) return false;
  holder_ = nullptr;
  return true;
}

// ---- Minimiser

namespace PKFIT {

namespace {

// Sizes a container for the elements lo..hi, reporting a range or size it cannot hold as failure.
template <typename Size>
void AllocateRange(long lo, long hi, const char* failure, Size size) {
  // hi = lo - 1 is a valid empty range. Anything lower is refused before the conversion to an
  // unsigned size, where it would turn into a huge number.
  if (hi < lo - 1) throw SpectrelError(failure);
  try {
    size(static_cast<std::size_t>(hi - lo + 1));
  } catch (const std::bad_alloc&) { throw SpectrelError(failure); } catch (const std::length_error&) {
    throw SpectrelError(failure);
  }
}

}  // namespace

NumVector::NumVector(long lo, long hi) : lo_(lo) {
  AllocateRange(lo, hi, "allocation failure in vector()", [this](std::size_t n) { data_.resize(n); });
}

NumMatrix::NumMatrix(long rlo, long rhi, long clo, long chi) : rlo_(rlo) {
  // Space for the rows is reserved first and reported separately from a failure to allocate the
  // elements of a row.
  AllocateRange(rlo, rhi, "allocation failure 1 in matrix()", [this](std::size_t n) { rows_.reserve(n); });
  try {
    for (long row = rlo; row <= rhi; ++row) rows_.emplace_back(clo, chi);
  } catch (const SpectrelError&) { throw SpectrelError("allocation failure 2 in matrix()"); }
}

namespace {

// The modulus of the generator. Table values are kept from 0 to one below it, so the factor 1e-9
// in draw gives numbers from 0 up to, but not including, 1.
constexpr long kMBig = 1000000000;
constexpr long kMSeed = 161803398;

struct SubtractiveTable {
  // Used from 1 to 55; entry 0 stays idle so that the indices can run from one.
  long values[56] = {};
  int next = 0;
  int nextp = 0;
  bool initialised = false;
};

// The table and the fit's seed are shared by every thread that fits.
std::mutex generatorLock;
SubtractiveTable generator;
// A negative seed asks for the table to be set up again at the next draw.
long fitSeed = -1;

// A subtractive generator. The caller must hold generatorLock, and every seed draws on the same
// table, so calls with another seed move the fit's sequence on as well.
double draw(long& seed) {
  SubtractiveTable& t = generator;
  if (seed < 0 || !t.initialised) {
    t.initialised = true;
    long mj = (kMSeed - std::labs(seed)) % kMBig;
    // A seed larger than the constant makes the difference negative, and the remainder keeps that
    // sign.
    if (mj < 0) mj += kMBig;
    t.values[55] = mj;
    long mk = 1;
    for (int i = 1; i <= 54; ++i) {
      // Fills the entries in scattered order: 21, 42, 8 and so on. As 21 and 55 have no common
      // factor, each of 1 to 54 is met once.
      const int ii = (21 * i) % 55;
      t.values[ii] = mk;
      mk = mj - mk;
      if (mk < 0) mk += kMBig;
      mj = t.values[ii];
    }
    // Four rounds of mixing remove the regularity of the first filling.
    for (int cycle = 0; cycle < 4; ++cycle)
      for (int i = 1; i <= 55; ++i) {
        t.values[i] -= t.values[1 + (i + 30) % 55];
        if (t.values[i] < 0) t.values[i] += kMBig;
      }
    t.next = 0;
    // Sets the distance between the two places: the first draw subtracts entry 32 from entry 1.
    t.nextp = 31;
    // A positive seed makes later calls carry on with the sequence instead of starting it again.
    seed = 1;
  }
  if (++t.next == 56) t.next = 1;
  if (++t.nextp == 56) t.nextp = 1;
  long mj = t.values[t.next] - t.values[t.nextp];
  if (mj < 0) mj += kMBig;
  // The difference replaces the older entry, so the table serves as a ring that renews itself.
  t.values[t.next] = mj;
  return static_cast<double>(mj) * 1e-9;
}

}  // namespace

double UniformRandom(long& seed) {
  std::lock_guard guard(generatorLock);
  return draw(seed);
}

double FitRandom() {
  std::lock_guard guard(generatorLock);
  return draw(fitSeed);
}

void ResetFitRandom() {
  std::lock_guard guard(generatorLock);
  fitSeed = -1;
}

namespace {

// Thermal noise, >= 0, of a draw; the generator is drawn from at every temperature so the sequence never
// depends on it.
double NoiseOf(double draw, double temperature) {
  // A draw of zero has no logarithm, so it is raised to 1e-9, which limits the noise to about 20.7
  // times the temperature. At temperature 2 a draw of 0.5 gives 1.39.
  const double u = std::max(draw, 1e-9);
  return temperature > 0.0 ? -temperature * std::log(u) : 0.0;
}

double ThermalNoise(double temperature) { return NoiseOf(FitRandom(), temperature); }

// The working state of one simplex run. The points, values and best point belong to the caller and
// are changed in place. y holds true values, noise being added just for comparisons, and psum
// holds the sum of all vertices for each coordinate.
struct Simplex {
  NumMatrix& p;
  NumVector& y;
  long n;
  NumVector& pb;
  double& yb;
  const Objective& objective;
  double temperature;
  NumVector psum;
  NumVector ptry;
  NumVector vertexNoise;

  // Noise for each vertex in turn, the draws taken together under one lock.
  void DrawVertexNoise() {
    {
      std::lock_guard guard(generatorLock);
      // Calls draw directly, because FitRandom would try to take the same lock again and never get
      // it.
      for (long i = 1; i <= n + 1; ++i) vertexNoise[i] = draw(fitSeed);
    }
    for (long i = 1; i <= n + 1; ++i) vertexNoise[i] = NoiseOf(vertexNoise[i], temperature);
  }

  void SumVertices() {
    for (long j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (long i = 1; i <= n + 1; ++i) sum += p[i][j];
      psum[j] = sum;
    }
  }

  // Remembers the best point met in any run, since noise can make the simplex leave it.
  double Evaluate(const NumVector& point) {
    const double value = objective(point);
    if (value <= yb) {
      pb = point;
      yb = value;
    }
    return value;
  }

  // Reflects (fac -1), expands (2) or contracts (0.5) the highest vertex through the others.
  double TrySimplexPoint(long ihi, double& yhi, double fac) {
    // Works the mean of the other vertices into one formula on psum, which includes the highest
    // vertex. For n = 2 and factor -1 the weights are 1 and 2, so the trial is the sum of the
    // three vertices less twice the highest: its mirror image.
    const double fac1 = (1.0 - fac) / static_cast<double>(n);
    const double fac2 = fac1 - fac;
    for (long j = 1; j <= n; ++j) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
    const double ytry = Evaluate(ptry);
    // Noise is taken off a trial but added to the vertices, so a hot simplex also accepts some
    // points that are worse. The vertex keeps the true value, and the caller's yhi the noisy one.
    const double yflu = ytry - ThermalNoise(temperature);
    if (yflu < yhi) {
      y[ihi] = ytry;
      yhi = yflu;
      for (long j = 1; j <= n; ++j) {
        // Adjusts the sum by the difference, which needs the old coordinate, so it comes before
        // the vertex is overwritten.
        psum[j] += ptry[j] - p[ihi][j];
        p[ihi][j] = ptry[j];
      }
    }
    return yflu;
  }

  // Moves the other vertices halfway to the lowest one. psum no longer matches afterwards, so the
  // caller has to sum the vertices again.
  void ShrinkTowards(long ilo) {
    for (long i = 1; i <= n + 1; ++i) {
      if (i == ilo) continue;
      for (long j = 1; j <= n; ++j) p[i][j] = (p[i][j] + p[ilo][j]) / 2.0;
      y[i] = Evaluate(p[i]);
    }
  }
};

}  // namespace

// Moves the n + 1 vertices in p, with their values in y, until they agree within ftol or the
// budget iter runs out; iter then tells the caller which it was. The lowest vertex, judged with
// its noise, ends in row 1. At temperature 0 this is the plain downhill simplex.
void AnnealedSimplex(NumMatrix& p, NumVector& y, long n, NumVector& pb, double& yb, double ftol,
                     const Objective& objective, long& iter, double temperature) {
  Simplex s{p, y, n, pb, yb, objective, temperature, NumVector(1, n), NumVector(1, n), NumVector(1, n + 1)};
  s.SumVertices();
  for (;;) {
    long ilo = 1;
    long ihi = 2;
    s.DrawVertexNoise();
    double ylo = y[1] + s.vertexNoise[1];
    double ynhi = ylo;
    double yhi = y[2] + s.vertexNoise[2];
    // Puts the first two vertices in order before the rest are compared: values 5 and 3 give a
    // lowest and next-highest of 3 and a highest of 5.
    if (ylo > yhi) {
      ihi = 1;
      ilo = 2;
      ynhi = yhi;
      yhi = ylo;
      ylo = ynhi;
    }
    for (long i = 3; i <= n + 1; ++i) {
      const double t = y[i] + s.vertexNoise[i];
      if (t <= ylo) {
        ilo = i;
        ylo = t;
      }
      if (t > yhi) {
        // The former highest becomes the next highest, so this has to be saved before yhi is
        // replaced.
        ynhi = yhi;
        ihi = i;
        yhi = t;
      } else if (t > ynhi) {
        ynhi = t;
      }
    }

    // The spread relative to the mean size: for 101 and 99 it is 2 * 2 / 200 = 0.02.
    const double rtol = 2.0 * std::fabs(yhi - ylo) / (std::fabs(ylo) + std::fabs(yhi));
    if (rtol < ftol || iter < 0) {
      // Value and vertex move together, so that y[1] still belongs to row 1.
      std::swap(y[1], y[ilo]);
      p.SwapRows(1, ilo);
      return;
    }

    // Charges for two evaluations in advance; a step that ends after the reflection gets one back
    // below.
    iter -= 2;
    double ytry = s.TrySimplexPoint(ihi, yhi, -1.0);
    // The reflection beat the lowest vertex, so the same direction is tried twice as far.
    if (ytry <= ylo) {
      s.TrySimplexPoint(ihi, yhi, 2.0);
    } else if (ytry >= ynhi) {
      // Still no better than the next highest, so the highest vertex is pulled in. If even that
      // does not beat the value saved here, the whole simplex shrinks, at a cost of n more
      // evaluations.
      const double ysave = yhi;
      ytry = s.TrySimplexPoint(ihi, yhi, 0.5);
      if (ytry >= ysave) {
        s.ShrinkTowards(ilo);
        iter -= n;
        s.SumVertices();
      }
    } else {
      ++iter;
    }
  }
}

}  // namespace PKFIT

// ---- FitManager

using PKFIT::NumMatrix;
using PKFIT::NumVector;

// Detach calls into the list to release it, so an attached list has to outlive the manager.
FitManager::~FitManager() { Detach(); }

bool FitManager::Attach(TPeakList* list) {
  Detach();
  if (list == nullptr || list->IsHeld()) return false;

  // Fixes the order of each peak's parameters in the fit vector. Only those free at this moment
  // are collected, so after changes to ties or fixed states the list has to be attached again.
  constexpr PKFIT::ParamType order[] = {PKFIT::ptMean, PKFIT::ptHeight, PKFIT::ptWidth, PKFIT::ptAsymm, PKFIT::ptGauss};
  auto params = std::make_unique<PKFIT::PkReference>(5 * list->PeakCount());
  for (std::size_t i = 0; i < list->PeakCount(); ++i)
    for (PKFIT::ParamType type : order)
      if (list->PeakAt(i)->ParamState(type) == PKFIT::ParamStatus::Free) params->Add(*list->PeakAt(i)->Param(type));
  // The list is taken last, once there is something to fit, so a refusal leaves neither side
  // changed beyond the earlier Detach.
  if (params->Count() == 0 || !list->SetHolder(this)) return false;

  list_ = list;
  params_ = std::move(params);
  ndim_ = static_cast<long>(params_->Count());
  saved_ = NumVector(1, ndim_);
  return true;
}

void FitManager::Detach() {
  params_.reset();
  if (list_ != nullptr) list_->ClearHolder(this);
  list_ = nullptr;
  ndim_ = 0;
}

void FitManager::CheckInitialized() const {
  if (ndim_ <= 0 || list_ == nullptr || !params_) throw SpectrelError("Fit Manager improperly initialized");
}

void FitManager::GetParams(NumVector& v) {
  CheckInitialized();
  // The fit's vectors count from 1 and the parameter references from 0.
  for (long i = 0; i < ndim_; ++i) v[i + 1] = (*params_)[static_cast<std::size_t>(i)];
}

void FitManager::SetParams(const NumVector& v) {
  CheckInitialized();
  for (long i = 0; i < ndim_; ++i) (*params_)[static_cast<std::size_t>(i)] = v[i + 1];
}

double FitManager::Evaluate(const NumVector& v) {
  // The present parameters are saved and put back, so a trial does not move the peaks. Writing the
  // free ones is enough, as tied ones take their values from their masters.
  GetParams(saved_);
  SetParams(v);
  const double chi = list_->ChiSquare();
  SetParams(saved_);
  return chi;
}

double FitManager::Objective(const NumVector& v) {
  double chi = Evaluate(v);
  for (std::size_t i = 0; i < list_->PeakCount(); ++i) {
    const double mean = list_->PeakAt(i)->Value(PKFIT::ptMean);
    // The penalty grows from a factor of 1 at the region's edge: a mean 0.2 outside multiplies chi
    // by 25 * 0.2 + 1 = 6.
    if (mean < list_->X0()) chi *= 25.0 * (list_->X0() - mean) + 1.0;
    if (mean > list_->XLast()) chi *= 25.0 * (mean - list_->XLast()) + 1.0;
  }
  return chi;
}

// Runs an annealing phase, a phase without noise and a least-squares stage, and leaves the peaks
// at the best result of these. A stop request ends it early with the parameters last set still in
// place.
FitResult FitManager::Fit() {
  CheckInitialized();
  // Each fit draws the same noise, so the same start always ends at the same result.
  PKFIT::ResetFitRandom();
  const long n = ndim_;
  long evaluations = 0;
  const auto evaluate = [this, &evaluations](const NumVector& v) {
    ++evaluations;
    return Evaluate(v);
  };
  NumMatrix p(1, n + 1, 1, n);
  NumVector y(1, n + 1);
  NumVector pb(1, n);
  GetParams(pb);
  for (long i = 1; i <= n + 1; ++i) {
    p[i] = pb;
    // Vertex 1 is the starting point, and each other vertex moves one parameter by its own step:
    // vertex 2 moves element 1, which is reference 0. This makes the n + 1 vertices span all n
    // directions.
    if (i >= 2) p[i][i - 1] += params_->Param(static_cast<std::size_t>(i - 2)).Step();
  }

  double yb = evaluate(pb);
  // The starting temperature is a thousandth of the starting chi, so the noise scales with the
  // data.
  const double t0 = yb / 1000.0;
  double temperature = t0;
  for (long i = 1; i <= n + 1; ++i) y[i] = evaluate(p[i]);
  double ftol = 0.001;

  const PKFIT::Objective objective = [this, &evaluations](const NumVector& v) {
    ++evaluations;
    return Objective(v);
  };
  const auto run = [&](long iterations, double t) {
    long iter = iterations;
    PKFIT::AnnealedSimplex(p, y, n, pb, yb, ftol, objective, iter, t);
    // Budget left over means the run ended on its tolerance. ftol is captured by reference, so a
    // new value applies to the next run.
    return iter > 0;
  };
  const auto stopRequested = [this] {
    bool stop = false;
    if (OnProgress) OnProgress(*this, *list_, stop);
    return stop;
  };
  const auto aborted = [this, &evaluations] {
    return FitResult{FitStatus::Aborted, list_->NormalisedResidual(), evaluations};
  };

  for (int k = 0; k < 32;) {
    for (int r = 0; r < 4; ++r) {
      // A run that converges is repeated with a finer tolerance, and the pair uses up two of the
      // round's four tries. Converging twice ends the round.
      if (run(10, temperature)) {
        ++r;
        ftol = 0.0002;
        if (run(10, temperature)) break;
      }
    }
    k += 4;
    // Cools by the fourth power: halfway, at k = 16, a sixteenth of the starting temperature is
    // left, and after the last round it is zero.
    temperature = t0 * std::pow(1.0 - k / 32.0, 4);
    // The peaks are set before the callback runs, so that it sees the round's result.
    SetParams(p[1]);
    if (stopRequested()) return aborted();
  }

  ftol = 0.001;
  for (int cycle = 0; cycle < 80; ++cycle) {
    // Without noise, the phase ends when a coarse and then a fine run both converge within one
    // cycle, or after 80 cycles.
    bool converged = false;
    if (run(20, 0.0)) {
      ftol = 0.0002;
      converged = run(20, 0.0);
    }
    SetParams(p[1]);
    if (stopRequested()) return aborted();
    if (converged) break;
  }

  // The best point ever evaluated may beat the final vertex; each is judged with its own means.
  SetParams(pb);
  // The objective reads the means from the peaks themselves, so each candidate is set before it is
  // judged.
  const double bestEver = objective(pb);
  SetParams(p[1]);
  if (bestEver < objective(p[1])) SetParams(pb);

  // The simplex leaves the fit near its minimum, not at it: least squares carry on from there, and
  // what they end with stands only when it is better.
  NumVector simplexEnd(1, n);
  GetParams(simplexEnd);
  const double simplexValue = objective(simplexEnd);
  LeastSquaresStage stage(*list_, *params_);
  const LeastSquaresStage::Outcome outcome = stage.Run(stopRequested);
  evaluations += outcome.evaluations;
  if (outcome.stopped) return aborted();
  NumVector stageEnd(1, n);
  GetParams(stageEnd);
  // The negated comparison also rejects a NaN, so the simplex result stands unless the stage ended
  // with a proper improvement.
  if (!outcome.reached || !(objective(stageEnd) < simplexValue)) SetParams(simplexEnd);

  // Stores the values in force in every parameter, tied ones included, so they stay when the
  // constraints are lifted.
  list_->FreezeAll();
  return FitResult{FitStatus::Completed, list_->NormalisedResidual(), evaluations};
}
