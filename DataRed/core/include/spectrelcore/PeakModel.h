#pragma once
// The peak-fit model: parameters that are free, fixed or tied to another parameter, the Gaussian-Lorentzian
// peak, and the fit region with its background and envelope.
// Energies are binding energies on the region's grid, ascending: x0 + i * step.
#include "spectrelcore/SpectrelError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TPeakList;

namespace PKFIT {

enum ParamType : std::uint8_t { ptInvalid = 0, ptMean = 1, ptHeight = 2, ptWidth = 3, ptGauss = 4, ptAsymm = 5 };

// How a slave follows its master: value = master + constant, or master * constant.
enum class Relation : std::uint8_t { None = 0, Difference = 1, Ratio = 2 };

enum class ParamStatus { Free = 0, Fixed = 1, Slave = 2 };

class EConstraintError : public SpectrelError {
  using SpectrelError::SpectrelError;
};

// Name used in constraint descriptions: "Mean", "Height", "Width", "GaussPercent", ...
const char* ParamTypeName(ParamType type);
// A tie as constraint descriptions show it: "=Pk01!Mean+1.5", "=Pk01!Height*0.5".
std::string DescribeTie(const std::string& masterName, ParamType masterType, Relation relation, double constant);

class Peak;

// A peak's parameter: its value passes through its type's range on every read and write (position, height
// and width above zero, the Gaussian share within [0, 1], the asymmetry within [-1, 1]).
class PkParam {
 public:
  PkParam(Peak& peak, ParamType type, double value, double step);
  PkParam(const PkParam&) = delete;
  PkParam& operator=(const PkParam&) = delete;
  ~PkParam();

  void SetValue(double value);
  double GetValue() const { return Limit(active_ && master_ != nullptr ? Followed() : value_); }
  double& ValueRef() {
    if (active_ && State() != ParamStatus::Free) ReadOnly();
    value_ = Limit(value_);
    return value_;
  }

  void SetActive(bool active);
  bool IsActive() const { return active_; }
  bool SetMaster(PkParam* master, Relation relation, double constant);
  bool Unlink();
  void ReleaseSlaves();
  ParamStatus State() const {
    if (fixed_) return ParamStatus::Fixed;
    return master_ != nullptr ? ParamStatus::Slave : ParamStatus::Free;
  }
  std::string DescribeConstraint() const;

  Peak& Owner() const { return peak_; }
  ParamType Type() const { return type_; }
  double Step() const { return step_; }
  const PkParam* Master() const { return master_; }
  const std::vector<PkParam*>& Slaves() const { return slaves_; }
  Relation GetRelation() const { return relation_; }
  double Constant() const { return constant_; }

 private:
  friend class Peak;

  // A value at or below zero becomes 2^-23.
  static constexpr double kAboveZero = 1.1920928955078125e-7;

  double Limit(double value) const {
    if (type_ == ptGauss) return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    if (type_ == ptAsymm) return value < -1.0 ? -1.0 : (value > 1.0 ? 1.0 : value);
    return value <= 0.0 ? kAboveZero : value;
  }
  // The value the tie gives, before the limit; the own value for a relation that is none.
  double Followed() const {
    if (relation_ == Relation::Difference) return master_->GetValue() + constant_;
    if (relation_ == Relation::Ratio) return master_->GetValue() * constant_;
    return value_;
  }
  [[noreturn]] static void ReadOnly();
  void StoreCurrentValue() { value_ = GetValue(); }

  double value_;
  double step_;
  Peak& peak_;
  ParamType type_;
  PkParam* master_ = nullptr;
  std::vector<PkParam*> slaves_;
  bool fixed_ = false;
  bool active_ = false;
  Relation relation_ = Relation::None;
  double constant_ = 0.0;
};

// The free-parameter vector of a fit.
class PkReference {
 public:
  explicit PkReference(std::size_t capacity) { params_.reserve(capacity); }
  void Add(PkParam& param) { params_.push_back(&param); }
  std::size_t Count() const { return params_.size(); }
  const PkParam& Param(std::size_t index) const { return *params_.at(index); }
  double& operator[](std::size_t index) {
    if (index >= params_.size()) OutOfRange();
    return params_[index]->ValueRef();
  }

 private:
  [[noreturn]] static void OutOfRange();

  std::vector<PkParam*> params_;
};

class Peak {
 public:
  Peak(double mean, double width, double height, double gaussPercent, double asymmetryPercent, double x0, double step,
       std::int32_t n, std::string name);
  Peak(const Peak&) = delete;
  Peak& operator=(const Peak&) = delete;
  ~Peak();

  PkParam* Param(int type) { return const_cast<PkParam*>(static_cast<const Peak*>(this)->Param(type)); }
  const PkParam* Param(int type) const {
    switch (type) {
      case ptMean: return &mean_;
      case ptHeight: return &height_;
      case ptWidth: return &width_;
      case ptGauss: return &gauss_;
      case ptAsymm: return &asymmetry_;
      default: return nullptr;
    }
  }
  double Value(ParamType type) const { return Param(type)->GetValue(); }

  void SetMean(double value);
  void SetHeight(double value);
  void SetWidth(double value);
  void SetGaussPercent(double percent);
  void SetAsymmetryPercent(double percent);

  double Area() const;
  double Fwhm() const;
  const std::vector<double>& Profile() const;
  // The profile's derivatives by the parameters as the profile uses them, in rows of Count() values
  // in the order Mean, Height, Width, G/L, Asymmetry.
  void ProfileGradient(std::span<double> rows) const;
  // Profile as whole counts (truncated) in dataset order.
  std::vector<std::int32_t> ProfileCounts() const;

  bool FixParam(int type);
  bool FreeParam(int type);
  // Ties a free parameter to a parameter of masterPeak; refuses a tie that would be circular.
  bool ConstrainParam(int type, Peak* masterPeak, int masterType, Relation relation, double constant);
  // Why ConstrainParam would refuse the tie, or nullptr when it would make it.
  const char* ConstraintRefusal(int type, const Peak* masterPeak, int masterType) const;
  ParamStatus ParamState(int type) const;
  bool DependsOn(int type, const Peak& otherPeak, int otherType) const;
  void SetConstraintsActive(bool active);
  void FreezeParams();
  void ReleaseAllSlaves();
  bool HasDependents() const;
  // Asks confirm when other peaks depend on this one; true when it may be deleted.
  bool ConfirmDelete(const std::function<bool(const Peak&)>& confirm) const;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::int32_t ID() const { return id_; }
  std::int32_t Index() const { return index_; }
  std::int32_t Count() const { return n_; }
  double X0() const { return x0_; }
  double XLast() const { return xlast_; }

 private:
  friend class ::TPeakList;

  bool IsCurrent() const;
  void EnsureCurrent() const;
  // Samples the profile, adding it to the envelope when one is given.
  void ComputeProfile(double* envelope) const;
  // Adds the profile to the envelope, sampling it first when the parameters have moved.
  void AddProfileTo(double* envelope) const;
  void Measure() const;

  PkParam mean_;
  PkParam height_;
  PkParam width_;
  PkParam gauss_;
  PkParam asymmetry_;
  double x0_;
  double xlast_;
  double step_;
  std::int32_t index_ = -1;
  std::string name_;
  std::int32_t n_;
  std::int32_t id_ = 0;
  std::vector<double> energies_;  // x0 + i * step

  // Shape cache: the profile belongs to the parameter values it was computed from; area and
  // FWHM are measured on it when asked for.
  mutable std::vector<double> profile_;
  mutable double area_ = 0.0;
  mutable double fwhm_ = 0.0;
  mutable double shapeOf_[5] = {};
  mutable bool computed_ = false;
  mutable bool measured_ = false;
};

}  // namespace PKFIT

// The fit region: measured counts, background, peaks and their envelope.
class TPeakList {
 public:
  // counts in ascending energy; the background is the list's own Shirley background.
  TPeakList(std::span<const std::int32_t> counts, double x0, std::int32_t n, double step, std::int32_t lowIndex,
            std::int32_t midIndex);
  TPeakList(const TPeakList&) = delete;
  TPeakList& operator=(const TPeakList&) = delete;
  ~TPeakList();

  std::int32_t AddPeak(std::unique_ptr<PKFIT::Peak> peak);
  std::unique_ptr<PKFIT::Peak> RemovePeak(PKFIT::Peak* peak);
  PKFIT::Peak* PeakAt(std::size_t index) const { return peaks_.at(index).get(); }
  std::size_t PeakCount() const { return peaks_.size(); }

  // A background in dataset order replaces the list's own one.
  void SetBackground(std::span<const std::int32_t> counts);

  double ChiSquare() const;
  // Envelope minus counts at every point.
  void Residuals(std::span<double> out) const;
  std::vector<std::int32_t> Background() const;
  std::vector<std::int32_t> Envelope() const;
  std::vector<std::int32_t> BackgroundReversed() const;
  std::vector<std::int32_t> EnvelopeReversed() const;
  const std::vector<double>& BackgroundValues() const { return background_; }

  // Area of the list's own Shirley background calculation.
  double BackgroundArea() const { return area_; }
  // Area above the background in use: the Shirley area, or the net counts over a given background.
  double AreaAboveBackground() const;
  // sqrt(chi-square / background area); 0 when that area is not positive.
  double NormalisedResidual() const;
  // Why the list's own background cannot stand under peaks, empty when it can or a background is given: its area is
  // not positive, or it stands at either end above the counts' own level there by more than their noise.
  const std::string& BackgroundFault() const { return backgroundFault_; }
  // The own background is the bounded one that replaced a Shirley iteration that did not give a background.
  bool BackgroundBounded() const { return backgroundBounded_; }

  void SetConstraintsActive(bool active);
  void FreezeAll();
  bool IsValidParam(int type, double value) const;

  bool SetHolder(const void* holder);
  bool ClearHolder(const void* holder);
  bool IsHeld() const { return holder_ != nullptr; }

  double X0() const { return x0_; }
  double XLast() const { return xlast_; }
  double Step() const { return step_; }
  std::int32_t Count() const { return n_; }
  std::int32_t LowIndex() const { return lowIndex_; }
  std::int32_t MidIndex() const { return midIndex_; }

 private:
  void ComputeShirleyBackground();
  // The Shirley background of the dataset's background functions, with end levels averaged over a few points.
  void ComputeBoundedShirleyBackground();
  // Why the background with this area cannot stand under peaks; empty when it can.
  std::string FaultOfBackground(double area) const;
  // Background plus every peak's profile, in a buffer of the list's own.
  const std::vector<double>& EnvelopeValues() const;

  const void* holder_ = nullptr;
  std::vector<double> counts_;
  std::vector<double> background_;
  mutable std::vector<double> envelope_;
  double area_ = 0.0;
  double x0_;
  double xlast_;
  double step_;
  std::int32_t n_;
  std::int32_t lowIndex_;
  std::int32_t midIndex_;
  bool backgroundGiven_ = false;
  bool backgroundBounded_ = false;
  std::string backgroundFault_;
  std::vector<std::unique_ptr<PKFIT::Peak>> peaks_;
};
