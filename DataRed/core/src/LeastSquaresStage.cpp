#include "LeastSquaresStage.h"

#include <Eigen/Core>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

using PKFIT::ParamType;
using PKFIT::PkParam;
using PKFIT::Relation;

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// The share of a peak's width its mean, and of itself its width, may move in one step.
constexpr double kStepShare = 0.5;

// Means stay within the region, as the simplex's objective keeps them; heights and widths at or above 0; G/L and
// asymmetry within [0, 1].
FitResiduals::Limits LimitsOf(ParamType type, const TPeakList& list) {
  if (type == PKFIT::ptMean) return {list.X0(), std::max(list.X0(), list.XLast())};
  if (type == PKFIT::ptHeight || type == PKFIT::ptWidth) return {0.0, kUnbounded};
  return {0.0, 1.0};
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

// ---- LeastSquaresProblem

void LeastSquaresProblem::Bounds(double* low, double* high) const {
  std::fill_n(low, Variables(), -kUnbounded);
  std::fill_n(high, Variables(), kUnbounded);
}

void LeastSquaresProblem::StepLimits(const double*, double* limits) { std::fill_n(limits, Variables(), kUnbounded); }

// ---- FitResiduals

FitResiduals::FitResiduals(TPeakList& list, PKFIT::PkReference& params)
    : list_(list),
      params_(params),
      points_(list.Count()),
      variables_(static_cast<int>(params.Count())),
      gradient_(5 * static_cast<std::size_t>(list.Count())) {
  for (std::size_t k = 0; k < params.Count(); ++k) limits_.push_back(LimitsOf(params.Param(k).Type(), list));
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
    x[k] = std::clamp(params_.Param(static_cast<std::size_t>(k)).GetValue(), limits_[k].low, limits_[k].high);
}

void FitResiduals::Write(const double* x) {
  for (int k = 0; k < variables_; ++k) params_[static_cast<std::size_t>(k)] = x[k];
}

void FitResiduals::Bounds(double* low, double* high) const {
  for (int k = 0; k < variables_; ++k) {
    low[k] = limits_[k].low;
    high[k] = limits_[k].high;
  }
}

// A mean moves by at most kStepShare of its peak's width at x, tied or fixed as that width may be.
void FitResiduals::StepLimits(const double* x, double* limits) {
  Write(x);
  for (int k = 0; k < variables_; ++k) {
    const PkParam& param = params_.Param(static_cast<std::size_t>(k));
    if (param.Type() == PKFIT::ptMean)
      limits[k] = kStepShare * std::fabs(param.Owner().Value(PKFIT::ptWidth));
    else if (param.Type() == PKFIT::ptWidth)
      limits[k] = kStepShare * x[k];
    else
      limits[k] = kUnbounded;
  }
}

bool FitResiduals::JoinsLater(int variable) const {
  const ParamType type = params_.Param(static_cast<std::size_t>(variable)).Type();
  return type == PKFIT::ptGauss || type == PKFIT::ptAsymm;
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
  for (int k = 0; k < variables_; ++k) std::fill_n(fjac + static_cast<std::ptrdiff_t>(k) * ldfjac, points_, 0.0);
  for (std::size_t p = 0; p < list_.PeakCount(); ++p) {
    const PKFIT::Peak& peak = *list_.PeakAt(p);
    const Dependence* dependence = &dependences_[5 * p];
    if (std::none_of(dependence, dependence + 5, [](const Dependence& d) { return d.column >= 0; })) continue;
    peak.ProfileGradient(gradient_);
    for (int type = PKFIT::ptMean; type <= PKFIT::ptAsymm; ++type) {
      const Dependence& d = dependence[type - 1];
      if (d.column < 0) continue;
      const double factor = d.factor * Open(*peak.Param(type));
      if (factor == 0.0) continue;
      double* column = fjac + static_cast<std::ptrdiff_t>(d.column) * ldfjac;
      const double* row = gradient_.data() + static_cast<std::ptrdiff_t>(type - 1) * points_;
      for (int i = 0; i < points_; ++i) column[i] += factor * row[i];
    }
  }
}

// ---- LeastSquaresStage

namespace {

// The damping the first step starts with, relative to the diagonal of the normal equations.
constexpr double kInitialDamping = 1e-3;
constexpr double kSmallestDamping = 1e-12;
// An iteration that lowers chi-square by less than this, relatively, ends the stage.
constexpr double kGain = 1e-7;
// Damping this large means no step along the gradient lowers chi-square any more.
constexpr double kLargestDamping = 1e12;
// Iterations (Jacobians) before it gives up: this bounds the stage's time whatever the number of peaks.
constexpr int kIterations = 100;
// A failed step raises the damping by kUp, an accepted one lowers it by kDown: gentler than tenfold, so that a
// problem of many parameters keeps steps near Gauss-Newton's without wasting evaluations on refused ones.
constexpr double kUp = 3.0;
constexpr double kDown = 5.0;
// A column's entries below this share of its largest magnitude stay out of the normal matrix.
constexpr double kWindowShare = 1e-3;

// The rows [begin, end) of a column that hold its entries above kWindowShare of its largest magnitude.
struct Window {
  int begin = 0;
  int end = 0;
};

Window WindowOf(const double* column, int rows) {
  double largest = 0.0;
  for (int i = 0; i < rows; ++i) largest = std::max(largest, std::fabs(column[i]));
  const double floor = kWindowShare * largest;
  Window window;
  while (window.begin < rows && !(std::fabs(column[window.begin]) > floor)) ++window.begin;
  window.end = rows;
  while (window.end > window.begin && !(std::fabs(column[window.end - 1]) > floor)) --window.end;
  return window;
}

// The lower half of J'J over each pair of columns' common window: a peak's slopes are small far from it, so the
// matrix is banded for a region of many peaks and costs a few dozen points per pair, not the whole region. The
// diagonal is always present.
class NormalMatrix {
 public:
  explicit NormalMatrix(int columns) : windows_(static_cast<std::size_t>(columns)) {}

  // A held column gives a unit diagonal alone, so that its step is zero.
  void Build(const Eigen::MatrixXd& jacobian, const std::vector<bool>& held) {
    const auto n = static_cast<int>(jacobian.cols());
    const auto m = static_cast<int>(jacobian.rows());
    for (int k = 0; k < n; ++k) windows_[k] = WindowOf(jacobian.col(k).data(), m);
    entries_.clear();
    for (int k = 0; k < n; ++k) {
      if (held[k]) {
        entries_.emplace_back(k, k, 1.0);
        continue;
      }
      for (int j = k; j < n; ++j) {
        if (held[j]) continue;
        const int begin = std::max(windows_[j].begin, windows_[k].begin);
        const int end = std::min(windows_[j].end, windows_[k].end);
        if (end <= begin && j != k) continue;
        const double value =
            end > begin ? jacobian.col(j).segment(begin, end - begin).dot(jacobian.col(k).segment(begin, end - begin))
                        : 0.0;
        entries_.emplace_back(j, k, value);
      }
    }
    matrix_.resize(n, n);
    matrix_.setFromTriplets(entries_.begin(), entries_.end());
  }

  const Eigen::SparseMatrix<double>& Matrix() const { return matrix_; }

 private:
  std::vector<Window> windows_;
  std::vector<Eigen::Triplet<double>> entries_;
  Eigen::SparseMatrix<double> matrix_;
};

}  // namespace

LeastSquaresStage::LeastSquaresStage(TPeakList& list, PKFIT::PkReference& params) : problem_(list, params) {}

LeastSquaresStage::Outcome LeastSquaresStage::Run(const Progress& progress) { return Minimise(problem_, progress); }

// Levenberg-Marquardt on the normal equations (J'J + damping diag(J'J)) step = -J'r, solved by a sparse Cholesky:
// J'J is taken over the columns' windows only, where J'r is exact, so the steps end where the true gradient
// vanishes. Each step is cut to the problem's step limits and its box; a variable on a side of the box that the
// gradient pushes against stays there for that iteration. A step that does not lower chi-square only raises the
// damping, so every accepted iterate is better than the one before. The variables that join later are held until the
// others have converged, then all go on from there.
LeastSquaresStage::Outcome LeastSquaresStage::Minimise(LeastSquaresProblem& problem, const Progress& progress) {
  const int n = problem.Variables();
  const int m = problem.Points();
  Outcome outcome;
  if (n == 0 || m < n) return outcome;
  Eigen::VectorXd x(n);
  problem.Read(x.data());
  const Eigen::VectorXd start = x;
  Eigen::VectorXd residuals(m);
  ++outcome.evaluations;
  if (!problem.Residuals(x.data(), residuals.data())) {
    problem.Write(start.data());
    return outcome;
  }
  double chi = residuals.squaredNorm();
  Eigen::VectorXd low(n);
  Eigen::VectorXd high(n);
  problem.Bounds(low.data(), high.data());
  std::vector<bool> later(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) later[k] = problem.JoinsLater(k);
  bool joined = std::none_of(later.begin(), later.end(), [](bool v) { return v; });
  std::vector<bool> held(static_cast<std::size_t>(n));
  Eigen::VectorXd limits(n);
  Eigen::MatrixXd jacobian(m, n);
  NormalMatrix normal(n);
  Eigen::SparseMatrix<double> damped;
  Eigen::SimplicialLLT<Eigen::SparseMatrix<double>, Eigen::Lower> solver;
  Eigen::VectorXd gradient(n);
  Eigen::VectorXd trial(n);
  Eigen::VectorXd trialResiduals(m);
  double damping = kInitialDamping;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    problem.Jacobian(x.data(), jacobian.data(), m);
    if (!jacobian.allFinite()) {
      problem.Write(start.data());
      outcome.reached = false;
      return outcome;
    }
    problem.StepLimits(x.data(), limits.data());
    gradient.noalias() = jacobian.transpose() * residuals;
    for (int k = 0; k < n; ++k) {
      held[k] =
          (!joined && later[k]) || (x[k] <= low[k] && gradient[k] > 0.0) || (x[k] >= high[k] && gradient[k] < 0.0);
      if (held[k]) gradient[k] = 0.0;
    }
    normal.Build(jacobian, held);
    const Eigen::VectorXd normalDiagonal = normal.Matrix().diagonal();
    const Eigen::VectorXd diagonal = normalDiagonal.cwiseMax(1e-12 * std::max(1.0, normalDiagonal.maxCoeff()));
    const Eigen::VectorXd stepLow = low.cwiseMax(x - limits);
    const Eigen::VectorXd stepHigh = high.cwiseMin(x + limits);
    solver.analyzePattern(normal.Matrix());
    bool improved = false;
    bool converged = false;
    while (!improved && damping <= kLargestDamping) {
      damped = normal.Matrix();
      damped.diagonal() += damping * diagonal;
      solver.factorize(damped);
      const Eigen::VectorXd delta = solver.solve(-gradient);
      trial = (x + delta).cwiseMax(stepLow).cwiseMin(stepHigh);
      ++outcome.evaluations;
      if (solver.info() == Eigen::Success && delta.allFinite() &&
          problem.Residuals(trial.data(), trialResiduals.data()) && trialResiduals.squaredNorm() < chi) {
        const double trialChi = trialResiduals.squaredNorm();
        converged = (chi - trialChi) < kGain * chi;
        x.swap(trial);
        residuals.swap(trialResiduals);
        chi = trialChi;
        damping = std::max(damping / kDown, kSmallestDamping);
        improved = true;
      } else {
        damping *= kUp;
      }
    }
    problem.Write(x.data());
    outcome.reached = true;
    if (progress && progress()) {
      outcome.stopped = true;
      return outcome;
    }
    if (!improved || converged) {
      if (joined) {
        outcome.converged = true;
        break;
      }
      joined = true;
      damping = kInitialDamping;
    }
  }
  problem.Write(x.data());
  outcome.reached = true;
  return outcome;
}
