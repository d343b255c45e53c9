/*
 * Models a fit region as a background plus peaks whose parameters can be free, fixed or tied to a
 * master parameter. A tie is a pair of plain pointers, master to slave and back, which are made
 * and cut together. Each peak caches its profile with the values it was drawn from and redraws it
 * when they differ; the list sums background and profiles into one shared envelope buffer, from
 * which residuals and chi-square follow. These caches are filled from const methods, so even
 * readers must not share a peak or list across threads without a lock. Inside, points run from x0
 * upwards; the Reversed methods, ProfileCounts and SetBackground use the opposite order.
 */
#include "spectrelcore/PeakModel.h"

#include "LineShape.h"
#include "spectrelcore/Background.h"
#include "spectrelcore/CountConversion.h"
#include "trace/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using spectrel::RoundToCount;
using spectrel::TruncateToCount;

// Points at either end of a fit region over which the counts' level there is taken.
constexpr std::int32_t kEndPoints = 5;
// How many times their noise a background may stand above the counts' level at an end.
constexpr double kNoiseMultiple = 3.0;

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

// A ratio is written with * and an offset with +, so a height tied to P1 at ratio 0.5 reads
// "=P1!Height*0.5" and an offset of -2 ends in "+-2".
std::string DescribeTie(const std::string& masterName, ParamType masterType, Relation relation, double constant) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", constant);
  return "=" + masterName + "!" + ParamTypeName(masterType) + (relation == Relation::Ratio ? "*" : "+") + text;
}

// ---- PkParam

PkParam::PkParam(Peak& peak, ParamType type, double value, double step)
    : value_(value), step_(step), peak_(peak), type_(type) {}

// Both directions are cut, so that neither the master's slave list nor a slave's master pointer is
// left pointing at a destroyed parameter.
PkParam::~PkParam() {
  Unlink();
  ReleaseSlaves();
}

void PkParam::SetValue(double value) {
  // While constraints are inactive, slaves and fixed parameters accept values too. What is stored
  // is the result of Limit, which may differ from the value passed in.
  if (active_ && State() != ParamStatus::Free)
    throw EConstraintError("Attempt to write to Slave or Fixed peak parameter");
  value_ = Limit(value);
}

void PkParam::ReadOnly() { throw EConstraintError("Subscript operator used on read only PkParam"); }

void PkParam::SetActive(bool active) {
  // The value is stored only on the change from active to inactive, and before the flag changes,
  // while the constraint still applies.
  if (active_ && !active) StoreCurrentValue();
  active_ = active;
}

// Ties this parameter to a master, or changes the terms of the tie it already has to that master.
// A null master or a circular tie returns false and leaves the state as it was.
bool PkParam::SetMaster(PkParam* master, Relation relation, double constant) {
  if (master == nullptr) return false;
  // Walking up from the new master finds this parameter if the tie would close a loop, including a
  // tie to itself. Other walks along the masters rely on this to end.
  for (const PkParam* link = master; link != nullptr; link = link->master_)
    if (link == this) return false;
  if (master_ != nullptr && master_ != master) Unlink();
  relation_ = relation;
  constant_ = constant;
  master_ = master;
  fixed_ = false;
  // The slave is listed once, even when the same master is set again with another constant.
  if (std::find(master->slaves_.begin(), master->slaves_.end(), this) == master->slaves_.end())
    master->slaves_.push_back(this);
  return true;
}

bool PkParam::Unlink() {
  if (master_ == nullptr) return false;
  // Must come before the link is cut, while master_, relation_ and constant_ still describe the
  // tie.
  StoreCurrentValue();
  auto& siblings = master_->slaves_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  master_ = nullptr;
  relation_ = Relation::None;
  return true;
}

void PkParam::ReleaseSlaves() {
  // Unlink erases the slave from slaves_, so the loop runs over a copy; iterating the member
  // itself would use invalid iterators.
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
  // Each energy is worked out from x0_ rather than by repeated adding, so rounding errors do not
  // build up along the grid.
  for (std::int32_t i = 0; i < n_; ++i) energies_[static_cast<std::size_t>(i)] = x0_ + i * step_;
  ComputeProfile(nullptr);
}

// Cuts the ties while all five parameters still exist, since one may be tied to another of the
// same peak. The parameters' own destructors then find nothing left to cut.
Peak::~Peak() {
  for (int type = ptMean; type <= ptAsymm; ++type) {
    Param(type)->Unlink();
    Param(type)->ReleaseSlaves();
  }
}

void Peak::SetMean(double value) {
  // Writing back the value already held is skipped, so it does not throw for a slave or fixed
  // parameter.
  if (value != mean_.GetValue()) mean_.SetValue(value);
}

void Peak::SetHeight(double value) {
  if (value != height_.GetValue()) height_.SetValue(value);
}

void Peak::SetWidth(double value) {
  if (value != width_.GetValue()) width_.SetValue(value);
}

// Percent becomes a share: 80 is stored as 0.8, subject to the checks in SetValue.
void Peak::SetGaussPercent(double percent) { gauss_.SetValue(percent * 0.01); }

void Peak::SetAsymmetryPercent(double percent) { asymmetry_.SetValue(percent * 0.01); }

// Compares values instead of relying on a flag kept by the setters, so a change is noticed however
// GetValue comes by it. A NaN never equals itself and so forces a redraw every time.
bool Peak::IsCurrent() const {
  if (!computed_) return false;
  for (int type = ptMean; type <= ptAsymm; ++type)
    if (shapeOf_[type - 1] != Param(type)->GetValue()) return false;
  return true;
}

void Peak::EnsureCurrent() const {
  if (!IsCurrent()) ComputeProfile(nullptr);
}

void Peak::ComputeProfile(double* envelope) const {
  for (int type = ptMean; type <= ptAsymm; ++type) shapeOf_[type - 1] = Param(type)->GetValue();
  computed_ = true;
  // The area and width belong to the old profile; Measure works them out again when next asked.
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

// A stale profile is redrawn and added in one pass; a current one is only added.
void Peak::AddProfileTo(double* envelope) const {
  if (IsCurrent())
    AddProfile(profile_.data(), n_, envelope);
  else
    ComputeProfile(envelope);
}

// Fills five consecutive rows of n_ values in type order: with 101 points the height row starts at
// index 101. The slopes are by the peak's own parameters, without regard to ties, and the cached
// profile is not touched.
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
  // Comes before the test of measured_, because a redraw clears that flag.
  EnsureCurrent();
  if (measured_) return;
  measured_ = true;
  const auto& y = profile_;
  area_ = 0.0;
  double maximum = 0.0;
  for (double value : y) {
    // The area is the plain sum of the points, not multiplied by the energy step.
    area_ += value;
    maximum = std::max(maximum, value);
  }

  // Half-height points; a peak still above half height at a region end is cut there.
  fwhm_ = 0.0;
  const double half = maximum / 2.0;
  const auto x = [&](std::int32_t i) { return x0_ + i * step_; };
  std::int32_t j = 0;
  while (j < n_ && !(y[j] > half)) ++j;
  // With no point above zero the maximum stays 0, no point exceeds half of it, and the width
  // remains 0.
  if (j == n_) return;
  // Linear interpolation between the points around the crossing. With half 50, y[j - 1] = 40, y[j]
  // = 60 and step 0.1, the crossing lies 0.1 * 10 / 20 = 0.05 below x(j). The two values lie on
  // different sides of half, so the divisor is not zero.
  const double left = j == 0 ? x0_ : x(j) - step_ * (y[j] - half) / (y[j] - y[j - 1]);
  while (j < n_ && y[j] > half) ++j;
  // Here y[j] is the first point no longer above half, so both differences are negative and the
  // same formula holds. Only the first stretch above half height is measured.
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
  // Filled from the back, so the last grid point comes first.
  for (std::size_t i = 0; i < profile.size(); ++i) counts[profile.size() - 1 - i] = TruncateToCount(profile[i]);
  return counts;
}

// A slave must be freed before it can be fixed.
bool Peak::FixParam(int type) {
  PkParam* param = Param(type);
  if (param == nullptr || param->State() == ParamStatus::Slave) return false;
  param->fixed_ = true;
  return true;
}

bool Peak::FreeParam(int type) {
  PkParam* param = Param(type);
  if (param == nullptr) return false;
  if (param->State() != ParamStatus::Free) param->StoreCurrentValue();
  param->fixed_ = false;
  // The result tells whether a tie was cut, so freeing a parameter that was merely fixed returns
  // false.
  return param->Unlink();
}

bool Peak::ConstrainParam(int type, Peak* masterPeak, int masterType, Relation relation, double constant) {
  // SetMaster alone would replace an existing tie and clear fixed_; this test makes the caller
  // free the parameter first.
  if (ConstraintRefusal(type, masterPeak, masterType) != nullptr) return false;
  return Param(type)->SetMaster(masterPeak->Param(masterType), relation, constant);
}

// Returns the first reason that applies, or null when the tie is allowed. The tests for missing
// parameters and peaks come first because the later ones dereference them.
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
  // A type the peak does not have is reported as Free.
  return param == nullptr ? ParamStatus::Free : param->State();
}

// True when the other parameter is this one or follows it through any number of masters. If B's
// mean is tied to A's mean, A.DependsOn(ptMean, B, ptMean) is true.
bool Peak::DependsOn(int type, const Peak& otherPeak, int otherType) const {
  const PkParam* target = Param(type);
  if (target == nullptr) return false;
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
  for (int type = ptMean; type <= ptAsymm; ++type)
    if (!Param(type)->Slaves().empty()) return true;
  return false;
}

bool Peak::ConfirmDelete(const std::function<bool(const Peak&)>& confirm) const {
  if (!HasDependents()) return true;
  // Without a callback, a peak that has dependents is not confirmed for deletion.
  return confirm && confirm(*this);
}

}  // namespace PKFIT

// ---- TPeakList

using PKFIT::Peak;

TPeakList::TPeakList(std::span<const std::int32_t> counts, double x0, std::int32_t n, double step,
                     std::int32_t lowIndex, std::int32_t midIndex)
    : x0_(x0), xlast_(x0 + (n - 1) * step), step_(step), n_(n), lowIndex_(lowIndex), midIndex_(midIndex) {
  // Checked before anything reads the counts: the background needs a first and a last point.
  if (n < 1 || counts.size() < static_cast<std::size_t>(n)) throw SpectrelError("Fit region has no points");
  counts_.assign(counts.begin(), counts.begin() + n);
  envelope_.resize(counts_.size());
  ComputeShirleyBackground();
  backgroundFault_ = FaultOfBackground(area_);
  if (backgroundFault_.empty()) return;
  trace::printf("Fit region of %d points: the Shirley background is no background (%s); it is bounded instead", n_,
                backgroundFault_.c_str());
  ComputeBoundedShirleyBackground();
  backgroundBounded_ = true;
  // The bounded background is tested as well; a fault that remains is kept in backgroundFault_ and
  // does not throw.
  backgroundFault_ = FaultOfBackground(area_);
}

TPeakList::~TPeakList() = default;

// Shirley background integrated from the high-energy end, a fixed eight passes as the fit needs; the
// background functions keep a single-precision one (Background.cpp), the group areas a double one
// rounded to counts (AreaGroup.cpp).
void TPeakList::ComputeShirleyBackground() {
  const std::vector<double>& c = counts_;
  const double a = c.back();
  const double b = c.front();
  // Starts from a flat background at the high-energy level a. The area is the trapezoid sum above
  // it: counts 10, 50, 20 give a = 20, b = 10 and (20 - 10) / 2 + (-10 + 30 + 0) = 25.
  background_.assign(c.size(), a);
  double area = (a - b) / 2.0;
  for (double count : c) area += count - a;

  std::vector<double>& bg = background_;
  for (int pass = 0; pass < 8; ++pass) {
    // Keeps the division below defined.
    if (area == 0.0) area = 1.0;
    // Scales the step from b to a so that the full area at the high-energy end gives exactly a.
    // For the counts above, k = 10 / 25 = 0.4.
    const double k = (a - b) / area;
    double e = area;
    double s = area;
    for (std::int32_t i = n_ - 1; i >= 0; --i) {
      // e is the area still left below point i, so the background falls from a towards b as e runs
      // out. In the example the first pass has e = 25, 10, 0 and levels 20, 14, 10 from the
      // high-energy end.
      const double v = std::min(b + std::max(0.0, k * e), a);
      s += bg[i] - v;
      // Uses the previous pass's background at both points, so bg[i] may be overwritten only
      // afterwards.
      if (i > 0) e -= ((c[i] - bg[i]) + (c[i - 1] - bg[i - 1])) / 2.0;
      bg[i] = v;
    }
    area = s;
  }
  area_ = area;
}

// Where the fixed passes above integrate counts below the background, the area can fall to zero or below and the
// background rise above the counts. This one adds only counts above itself and stays within its end levels, so it
// cannot; its levels are averaged over a few points at either end as the interactive fits' backgrounds may be.
void TPeakList::ComputeBoundedShirleyBackground() {
  // The background functions are given the high-energy end first; the result is turned back below.
  std::vector<std::int32_t> datasetOrder(counts_.rbegin(), counts_.rend());
  const std::int32_t last = n_ - 1;
  const auto high = static_cast<float>(spectrel::AverageAround(datasetOrder, 0, kEndPoints - 1));
  const auto low = static_cast<float>(spectrel::AverageAround(datasetOrder, last, kEndPoints - 1));
  const spectrel::BackgroundSegment segment = spectrel::CalculateShirleyBackground(datasetOrder, high, low, 0, last);
  for (std::int32_t i = 0; i < n_; ++i) background_[i] = segment.Background[static_cast<std::size_t>(last - i)];
  area_ = segment.Area;
}

// The counts' level at an end is the mean of its few points, their noise the larger of their spread and the
// Poisson noise of that mean.
std::string TPeakList::FaultOfBackground(double area) const {
  char text[160];
  // Written as a negation so that a NaN area counts as a fault too; the same holds for the end
  // test below.
  if (!(area > 0.0)) {
    std::snprintf(text, sizeof text, "its area is not positive (%.0f)", area);
    return text;
  }
  // Regions shorter than kEndPoints use all their points at both ends.
  const std::int32_t points = std::min(kEndPoints, n_);
  for (const bool highEnd : {true, false}) {
    const std::int32_t first = highEnd ? n_ - points : 0;
    double level = 0.0;
    for (std::int32_t i = first; i < first + points; ++i) level += counts_[i];
    level /= points;
    double spread = 0.0;
    for (std::int32_t i = first; i < first + points; ++i) spread += (counts_[i] - level) * (counts_[i] - level);
    // With a mean of 100 and a spread of 4 the noise is max(4, 10) = 10, and a background above
    // 130 is a fault. A background below the counts is not.
    const double noise = std::max(std::sqrt(spread / points), std::sqrt(std::fabs(level)));
    const double end = background_[highEnd ? n_ - 1 : 0];
    if (!(end <= level + kNoiseMultiple * noise)) {
      std::snprintf(text, sizeof text, "it stands at %.0f counts at the %s-energy end, where the counts lie at %.0f",
                    end, highEnd ? "high" : "low", level);
      return text;
    }
  }
  return {};
}

std::int32_t TPeakList::AddPeak(std::unique_ptr<Peak> peak) {
  if (!peak || peak->Count() != n_) throw SpectrelError("Peak does not match the fit region");
  std::int32_t id = 1;
  while (std::any_of(peaks_.begin(), peaks_.end(), [id](const auto& other) { return other->ID() == id; })) ++id;
  // The smallest free number: beside IDs 1 and 3 a new peak gets 2. The ID stays with the peak,
  // while index_ follows its position in the list.
  peak->id_ = id;
  peak->index_ = static_cast<std::int32_t>(peaks_.size());
  peaks_.push_back(std::move(peak));
  return peaks_.back()->index_;
}

// Hands ownership to the caller, or returns null for a peak not in the list. Ties are left in
// place, so peaks still in the list may follow the removed one until it is destroyed or releases
// them.
std::unique_ptr<Peak> TPeakList::RemovePeak(Peak* peak) {
  const auto found = std::find_if(peaks_.begin(), peaks_.end(), [peak](const auto& p) { return p.get() == peak; });
  if (found == peaks_.end()) return nullptr;
  std::unique_ptr<Peak> removed = std::move(*found);
  peaks_.erase(found);
  for (std::size_t i = 0; i < peaks_.size(); ++i) peaks_[i]->index_ = static_cast<std::int32_t>(i);
  removed->index_ = -1;
  return removed;
}

// Takes the values with the highest grid point first and turns them round.
void TPeakList::SetBackground(std::span<const std::int32_t> counts) {
  if (counts.size() != static_cast<std::size_t>(n_)) throw SpectrelError("Background does not match the fit region");
  for (std::int32_t i = 0; i < n_; ++i) background_[i] = counts[static_cast<std::size_t>(n_ - 1 - i)];
  backgroundGiven_ = true;
  // A given background is the caller's choice.
  backgroundFault_.clear();
}

namespace {

// The sum of (count - envelope)^2, in four running sums so that it vectorises.
SPECTREL_WIDE_VECTORS double SquaredResiduals(const double* counts, const double* envelope, std::int32_t n) {
  double sums[4] = {};
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) {
      const double residual = counts[i + k] - envelope[i + k];
      sums[k] += residual * residual;
    }
  // The points left over go into the first sum: of 10 points, the last two.
  for (; i < n; ++i) {
    const double residual = counts[i] - envelope[i];
    sums[0] += residual * residual;
  }
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

}  // namespace

// Rebuilds the envelope on each call and returns the shared buffer, so the reference shows new
// values after the next call.
const std::vector<double>& TPeakList::EnvelopeValues() const {
  std::copy(background_.begin(), background_.end(), envelope_.begin());
  for (const auto& peak : peaks_) peak->AddProfileTo(envelope_.data());
  return envelope_;
}

double TPeakList::ChiSquare() const { return SquaredResiduals(counts_.data(), EnvelopeValues().data(), n_); }

void TPeakList::Residuals(std::span<double> out) const {
  if (out.size() != counts_.size()) throw SpectrelError("Residuals do not match the fit region");
  const std::vector<double>& envelope = EnvelopeValues();
  // Envelope minus counts, so the slope of a residual by a peak's parameter has the same sign as
  // the profile's slope.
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
  // area_ belongs to the background worked out in the constructor; a given background needs the
  // sum below.
  if (!backgroundGiven_) return area_;
  double area = 0.0;
  for (std::size_t i = 0; i < counts_.size(); ++i) area += counts_[i] - background_[i];
  return area;
}

// An area that is not positive gives 0 instead of a division by zero or the root of a negative
// number.
double TPeakList::NormalisedResidual() const { return area_ > 0.0 ? std::sqrt(ChiSquare() / area_) : 0.0; }

void TPeakList::SetConstraintsActive(bool active) {
  for (const auto& peak : peaks_) peak->SetConstraintsActive(active);
}

void TPeakList::FreezeAll() {
  for (const auto& peak : peaks_) peak->FreezeParams();
}

// G/L and asymmetry are tested in percent, as the setters take them, not as the stored shares. A
// mean on either end of the region is valid, and a NaN fails each range test.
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
  // One holder at a time: even the current holder is refused until it clears itself.
  if (holder_ != nullptr) return false;
  holder_ = holder;
  return true;
}

bool TPeakList::ClearHolder(const void* holder) {
  // Only the holder that was set can clear; the pointer serves purely as an identity and is
  // compared, not followed.
  if (holder_ == nullptr || holder_ != holder) return false;
  holder_ = nullptr;
  return true;
}
