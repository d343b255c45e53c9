#include "spectrelcore/FitManager.h"

#include "LeastSquaresStage.h"

#include <cmath>
#include <optional>

using PKFIT::NumMatrix;
using PKFIT::NumVector;

FitManager::~FitManager() { Detach(); }

bool FitManager::Attach(TPeakList* list) {
  Detach();
  if (list == nullptr || list->IsHeld()) return false;

  constexpr PKFIT::ParamType order[] = {PKFIT::ptMean, PKFIT::ptHeight, PKFIT::ptWidth, PKFIT::ptAsymm, PKFIT::ptGauss};
  auto params = std::make_unique<PKFIT::PkReference>(5 * list->PeakCount());
  for (std::size_t i = 0; i < list->PeakCount(); ++i)
    for (PKFIT::ParamType type : order)
      if (list->PeakAt(i)->ParamState(type) == PKFIT::ParamStatus::Free) params->Add(*list->PeakAt(i)->Param(type));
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
  for (long i = 0; i < ndim_; ++i) v[i + 1] = (*params_)[static_cast<std::size_t>(i)];
}

void FitManager::SetParams(const NumVector& v) {
  CheckInitialized();
  for (long i = 0; i < ndim_; ++i) (*params_)[static_cast<std::size_t>(i)] = v[i + 1];
}

double FitManager::Evaluate(const NumVector& v) {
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
    if (mean < list_->X0()) chi *= 25.0 * (list_->X0() - mean) + 1.0;
    if (mean > list_->XLast()) chi *= 25.0 * (mean - list_->XLast()) + 1.0;
  }
  return chi;
}

FitResult FitManager::Fit() {
  CheckInitialized();
  // Each fit draws the same noise, so the same start always ends at the same result.
  PKFIT::ResetFitRandom();
  NumVector start(1, ndim_);
  GetParams(start);
  FitResult result = Schedule();
  if (result.status == FitStatus::Aborted) return result;
  result.evaluations += Restart(start);
  list_->FreezeAll();
  result.residual = list_->NormalisedResidual();
  return result;
}

FitResult FitManager::Schedule() {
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
    if (i >= 2) p[i][i - 1] += params_->Param(static_cast<std::size_t>(i - 2)).Step();
  }

  double yb = evaluate(pb);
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
      if (run(10, temperature)) {
        ++r;
        ftol = 0.0002;
        if (run(10, temperature)) break;
      }
    }
    k += 4;
    temperature = t0 * std::pow(1.0 - k / 32.0, 4);
    SetParams(p[1]);
    if (stopRequested()) return aborted();
  }

  // Least squares from the better of the simplex's best vertex and the best point it ever evaluated; what they end
  // with stands only when it is better. Whether it stood at a minimum, or nothing when a stop was asked for.
  const auto leastSquares = [&]() -> std::optional<bool> {
    SetParams(pb);
    const double bestEver = objective(pb);
    SetParams(p[1]);
    if (bestEver < objective(p[1])) SetParams(pb);
    NumVector simplexEnd(1, n);
    GetParams(simplexEnd);
    const double simplexValue = objective(simplexEnd);
    LeastSquaresStage stage(*list_, *params_);
    const LeastSquaresStage::Outcome outcome = stage.Run(stopRequested);
    evaluations += outcome.evaluations;
    if (outcome.stopped) return std::nullopt;
    NumVector stageEnd(1, n);
    GetParams(stageEnd);
    const bool stands = outcome.reached && objective(stageEnd) < simplexValue;
    if (!stands) SetParams(simplexEnd);
    return stands && outcome.converged;
  };

  // Least squares mostly reach the minimum from where the annealing ends; the simplex's zero-temperature cycles
  // run, and least squares after them, only when they do not, and the better of the two ends stands.
  const std::optional<bool> atMinimum = leastSquares();
  if (!atMinimum) return aborted();
  if (!*atMinimum) {
    NumVector first(1, n);
    GetParams(first);
    const double firstValue = objective(first);
    ftol = 0.001;
    for (int cycle = 0; cycle < 80; ++cycle) {
      bool converged = false;
      if (run(20, 0.0)) {
        ftol = 0.0002;
        converged = run(20, 0.0);
      }
      SetParams(p[1]);
      if (stopRequested()) return aborted();
      if (converged) break;
    }
    if (!leastSquares()) return aborted();
    NumVector second(1, n);
    GetParams(second);
    if (firstValue < objective(second)) SetParams(first);
  }

  return FitResult{FitStatus::Completed, list_->NormalisedResidual(), evaluations};
}

namespace {

// How the restarts move each peak's free width from the start, by the peak's position in the list: all narrower, then
// alternately narrower and wider. Each height moves the other way, so that the peak keeps its area.
constexpr double kRestartWidths[][2] = {{0.7, 0.7}, {0.7, 1.4}};
// Least squares over many peaks are slow, and each of those peaks is held in place by its neighbours' data: fits of
// up to six peaks with mean, height and width free restart, so that the time of larger fits stays as it was.
constexpr long kMostRestartedParameters = 18;
// A restart's end stands only where it lowers the objective by more than this share: one that ends at the same
// minimum leaves the fit's result as it was, to the last digit.
constexpr double kRestartGain = 1e-6;

}  // namespace

// The schedule ends at one of the minima that overlapping peaks of unequal widths have, the same one from the same
// start; least squares from a few starts of the fit's own around the start find a lower one where there is one.
long FitManager::Restart(const NumVector& start) {
  const long n = ndim_;
  if (n > kMostRestartedParameters) return 0;
  NumVector best(1, n);
  GetParams(best);
  double bestValue = Objective(best);
  NumVector from(1, n);
  NumVector end(1, n);
  long evaluations = 0;
  for (const auto& widths : kRestartWidths) {
    for (long k = 0; k < n; ++k) {
      const PKFIT::PkParam& param = params_->Param(static_cast<std::size_t>(k));
      const double factor = widths[param.Owner().Index() % 2];
      from[k + 1] = start[k + 1];
      if (param.Type() == PKFIT::ptWidth) from[k + 1] *= factor;
      if (param.Type() == PKFIT::ptHeight) from[k + 1] /= factor;
    }
    SetParams(from);
    LeastSquaresStage stage(*list_, *params_);
    evaluations += stage.Run({}).evaluations;
    GetParams(end);
    const double value = Objective(end);
    if (value < bestValue * (1.0 - kRestartGain)) {
      best = end;
      bestValue = value;
    }
  }
  SetParams(best);
  return evaluations;
}
