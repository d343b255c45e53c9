#pragma once
// The fit's second stage: Levenberg-Marquardt on the normal equations over a list's free parameters from where they
// stand, on the residuals envelope - counts with the line shape's analytic derivatives.
#include "spectrelcore/PeakModel.h"

#include <functional>
#include <vector>

// Residuals of variables, as a least-squares minimiser sees them.
class LeastSquaresProblem {
 public:
  virtual ~LeastSquaresProblem() = default;
  virtual int Points() const = 0;
  virtual int Variables() const = 0;
  // The variables where the problem stands.
  virtual void Read(double* x) const = 0;
  // Moves the problem to the variables x.
  virtual void Write(const double* x) = 0;
  // The box the variables stay in; none unless the problem has one.
  virtual void Bounds(double* low, double* high) const;
  // How far each variable may move in one step from x; no limit unless the problem has one.
  virtual void StepLimits(const double* x, double* limits);
  // A variable that stays where it is until the others have converged.
  virtual bool JoinsLater(int) const { return false; }
  // The residuals at x; false when their sum of squares is not finite.
  virtual bool Residuals(const double* x, double* fvec) = 0;
  // d residual / d variable at x, column by column with ldfjac rows each.
  virtual void Jacobian(const double* x, double* fjac, int ldfjac) = 0;
};

// The fit model as a least-squares problem whose variables are the free parameters themselves. Slaves follow their
// masters through the model's own constraint code; fixed parameters stay out. Means stay in the region, heights and
// widths at or above 0 and G/L and asymmetry within [0, 1], so that every point the minimiser tries is one the model
// draws as it stands. A step moves a mean by at most half its peak's width and a width by at most half itself, so that
// a peak never jumps over its neighbours' data; G/L and asymmetry join once the peaks have settled.
class FitResiduals final : public LeastSquaresProblem {
 public:
  struct Limits {
    double low;
    double high;
  };

  FitResiduals(TPeakList& list, PKFIT::PkReference& params);

  int Points() const override { return points_; }
  int Variables() const override { return variables_; }

  // The variables of the model's current values.
  void Read(double* x) const override;
  // Sets the model to the variables x.
  void Write(const double* x) override;
  void Bounds(double* low, double* high) const override;
  void StepLimits(const double* x, double* limits) override;
  bool JoinsLater(int variable) const override;
  // Envelope - counts at x.
  bool Residuals(const double* x, double* fvec) override;
  void Jacobian(const double* x, double* fjac, int ldfjac) override;

 private:
  // The variable a peak parameter moves with, and d parameter / d parameter of that variable through its ties.
  struct Dependence {
    int column = -1;
    double factor = 0.0;
  };

  TPeakList& list_;
  PKFIT::PkReference& params_;
  int points_;
  int variables_;
  std::vector<Limits> limits_;
  std::vector<Dependence> dependences_;  // five per peak, in type order
  std::vector<double> gradient_;
};

class LeastSquaresStage {
 public:
  // Sees the model at each iterate; true stops the stage there.
  using Progress = std::function<bool()>;

  struct Outcome {
    bool stopped = false;
    bool reached = false;    // false: the stage failed (non-finite values) and left the problem where it started
    bool converged = false;  // it ended at a minimum, not at its iteration cap
    long evaluations = 0;    // of the residuals
  };

  LeastSquaresStage(TPeakList& list, PKFIT::PkReference& params);

  // Leaves the model at the last iterate; a region with fewer points than free parameters is left as it is.
  Outcome Run(const Progress& progress);

  // Minimises the problem's sum of squares from where it stands; a failure puts it back there.
  static Outcome Minimise(LeastSquaresProblem& problem, const Progress& progress);

 private:
  FitResiduals problem_;
};
