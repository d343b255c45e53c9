#include "LeastSquaresStage.h"

#include <unsupported/Eigen/LevenbergMarquardt>

#include <algorithm>
#include <cmath>
#include <span>

using PKFIT::ParamType;
using PKFIT::PkParam;
using PKFIT::Relation;

namespace {

using Bound = FitResiduals::Bound;

// The stage stops when chi-square and the parameter step change by less than this, relatively, in an iteration.
constexpr double kTolerance = 1e-8;
// Residual evaluations per free parameter, plus one, before it gives up.
constexpr int kEvaluationsPerParameter = 200;

Bound BoundOf(ParamType type) {
  if (type == PKFIT::ptMean) return Bound::None;
  if (type == PKFIT::ptHeight || type == PKFIT::ptWidth) return Bound::Positive;
  return Bound::UnitInterval;
}

// The parameter the model gets for a variable, its inverse, and its slope.
double ToModel(Bound bound, double u) {
  if (bound == Bound::Positive) return std::sqrt(u * u + 1.0) - 1.0;
  if (bound == Bound::UnitInterval) return (std::sin(u) + 1.0) / 2.0;
  return u;
}

double ToVariable(Bound bound, double value) {
  if (bound == Bound::Positive) return std::sqrt(std::pow(std::max(value, 0.0) + 1.0, 2) - 1.0);
  if (bound == Bound::UnitInterval) return std::asin(std::clamp(2.0 * value - 1.0, -1.0, 1.0));
  return value;
}

double Slope(Bound bound, double u) {
  if (bound == Bound::Positive) return u / std::sqrt(u * u + 1.0);
  if (bound == Bound::UnitInterval) return std::cos(u) / 2.0;
  return 1.0;
}

bool Follows(const PkParam& param) {
  return param.IsActive() && param.Master() != nullptr &&
         (param.GetRelation() == Relation::Ratio || param.GetRelation() == Relation::Difference);
}

// The value a tie gives its slave from the master's value, before the slave's own limits.
double Follow(const PkParam& slave) {
  const double master = slave.Master()->GetValue();
  return slave.GetRelation() == Relation::Ratio ? master * slave.Constant() : master + slave.Constant();
}

// Outside the range where the line shape follows the parameter: the model holds it at the limit there.
bool BeyondLimit(ParamType type, double value) {
  if (type == PKFIT::ptGauss || type == PKFIT::ptAsymm) return value < 0.0 || value > 1.0;
  return value <= 0.0;
}

// 0 where a tie on the way to the free parameter sits beyond its slave's limit, else 1.
double Open(const PkParam& param) {
  for (const PkParam* link = &param; Follows(*link); link = link->Master())
    if (BeyondLimit(link->Type(), Follow(*link))) return 0.0;
  return 1.0;
}

}  // namespace

// ---- FitResiduals

FitResiduals::FitResiduals(TPeakList& list, PKFIT::PkReference& params)
    : list_(list),
      params_(params),
      points_(list.Count()),
      variables_(static_cast<int>(params.Count())),
      slopes_(params.Count()),
      gradient_(5 * static_cast<std::size_t>(list.Count())) {
  for (std::size_t k = 0; k < params.Count(); ++k) bounds_.push_back(BoundOf(params.Param(k).Type()));
  for (std::size_t p = 0; p < list.PeakCount(); ++p)
    for (int type = PKFIT::ptMean; type <= PKFIT::ptAsymm; ++type) {
      const PkParam* param = list.PeakAt(p)->Param(type);
      Dependence dependence{-1, 1.0};
      for (; Follows(*param); param = param->Master())
        if (param->GetRelation() == Relation::Ratio) dependence.factor *= param->Constant();
      for (std::size_t k = 0; k < params.Count(); ++k)
        if (&params.Param(k) == param) dependence.column = static_cast<int>(k);
      dependences_.push_back(dependence);
    }
}

void FitResiduals::Read(double* x) const {
  for (int k = 0; k < variables_; ++k)
    x[k] = ToVariable(bounds_[k], params_.Param(static_cast<std::size_t>(k)).GetValue());
}

void FitResiduals::Write(const double* x) {
  for (int k = 0; k < variables_; ++k) params_[static_cast<std::size_t>(k)] = ToModel(bounds_[k], x[k]);
}

bool FitResiduals::Residuals(const double* x, double* fvec) {
  Write(x);
  list_.Residuals(std::span(fvec, static_cast<std::size_t>(points_)));
  double sum = 0.0;
  for (int i = 0; i < points_; ++i) sum += fvec[i] * fvec[i];
  return std::isfinite(sum);
}

void FitResiduals::Jacobian(const double* x, double* fjac, int ldfjac) {
  Write(x);
  for (int k = 0; k < variables_; ++k) slopes_[k] = Slope(bounds_[k], x[k]);
  for (int k = 0; k < variables_; ++k) std::fill_n(fjac + static_cast<std::ptrdiff_t>(k) * ldfjac, points_, 0.0);
  for (std::size_t p = 0; p < list_.PeakCount(); ++p) {
    const PKFIT::Peak& peak = *list_.PeakAt(p);
    const Dependence* dependence = &dependences_[5 * p];
    if (std::none_of(dependence, dependence + 5, [](const Dependence& d) { return d.column >= 0; })) continue;
    peak.ProfileGradient(gradient_);
    for (int type = PKFIT::ptMean; type <= PKFIT::ptAsymm; ++type) {
      const Dependence& d = dependence[type - 1];
      if (d.column < 0) continue;
      const double factor = d.factor * slopes_[d.column] * Open(*peak.Param(type));
      if (factor == 0.0) continue;
      double* column = fjac + static_cast<std::ptrdiff_t>(d.column) * ldfjac;
      const double* row = gradient_.data() + static_cast<std::ptrdiff_t>(type - 1) * points_;
      for (int i = 0; i < points_; ++i) column[i] += factor * row[i];
    }
  }
}

// ---- LeastSquaresStage

namespace {

// The residuals and their Jacobian as the minimiser asks for them; a negative answer ends the stage.
class MinimiserModel : public Eigen::DenseFunctor<double> {
 public:
  explicit MinimiserModel(FitResiduals& problem)
      : Eigen::DenseFunctor<double>(problem.Variables(), problem.Points()), problem_(problem) {}

  int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
    return problem_.Residuals(x.data(), residuals.data()) ? 0 : -1;
  }
  int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) const {
    problem_.Jacobian(x.data(), jacobian.data(), static_cast<int>(jacobian.rows()));
    return 0;
  }

 private:
  FitResiduals& problem_;
};

}  // namespace

LeastSquaresStage::LeastSquaresStage(TPeakList& list, PKFIT::PkReference& params) : problem_(list, params) {}

LeastSquaresStage::Outcome LeastSquaresStage::Run(const Progress& progress) {
  namespace Space = Eigen::LevenbergMarquardtSpace;
  const int n = problem_.Variables();
  if (n == 0 || problem_.Points() < n) return {};
  MinimiserModel model(problem_);
  Eigen::LevenbergMarquardt<MinimiserModel> minimiser(model);
  minimiser.setFtol(kTolerance);
  minimiser.setXtol(kTolerance);
  minimiser.setGtol(0.0);
  minimiser.setMaxfev(kEvaluationsPerParameter * (n + 1));
  Eigen::VectorXd x(n);
  problem_.Read(x.data());
  // Each step leaves x at the iterate it accepted, or where it stood.
  for (Space::Status status = minimiser.minimizeInit(x); status == Space::NotStarted || status == Space::Running;) {
    status = minimiser.minimizeOneStep(x);
    problem_.Write(x.data());
    if (progress && progress()) return {true, static_cast<long>(minimiser.nfev())};
  }
  problem_.Write(x.data());
  return {false, static_cast<long>(minimiser.nfev())};
}
