#pragma once
// The driver that fits a region's free parameters: the annealing simplex's schedule, then least squares.
#include "spectrelcore/AnnealedSimplex.h"
#include "spectrelcore/PeakModel.h"

#include <functional>
#include <memory>

enum class FitStatus { Completed, Aborted };

struct FitResult {
  FitStatus status = FitStatus::Completed;
  double residual = 0.0;
  long evaluations = 0;  // of the model, by both stages
};

// Fits the free parameters of one attached peak list: the annealing simplex's blocks, then least squares from their
// result until chi-square stops improving; the simplex's zero-temperature cycles, and least squares again, only where
// least squares do not converge. OnProgress sees both stages. A fit of a few peaks then tries least squares from
// starts of its own around its start, and keeps the lowest end.
class FitManager {
 public:
  using ProgressHandler = std::function<void(FitManager& sender, TPeakList& list, bool& stop)>;

  FitManager() = default;
  FitManager(const FitManager&) = delete;
  FitManager& operator=(const FitManager&) = delete;
  ~FitManager();

  bool Attach(TPeakList* list);
  void Detach();
  long Dimension() const { return ndim_; }

  void GetParams(PKFIT::NumVector& v);
  void SetParams(const PKFIT::NumVector& v);
  // Chi-square of the list at v; the model is left as it was.
  double Evaluate(const PKFIT::NumVector& v);
  // Evaluate grown by 25 per eV that a peak's mean, as the model holds it, lies outside the region.
  double Objective(const PKFIT::NumVector& v);
  FitResult Fit();

  ProgressHandler OnProgress;

 private:
  void CheckInitialized() const;
  // The annealing's schedule and least squares from the model's values.
  FitResult Schedule();
  // Least squares from a few starts around start; the lowest end of all stands. Evaluations it made.
  long Restart(const PKFIT::NumVector& start);

  long ndim_ = 0;
  TPeakList* list_ = nullptr;
  std::unique_ptr<PKFIT::PkReference> params_;
  PKFIT::NumVector saved_{1, 0};  // the model's values while Evaluate tries others
};
