#pragma once
// The fit's second stage: Levenberg-Marquardt (MINPACK's lmder as Eigen carries it, on Eigen's vectorised
// column-pivoting QR) over a list's free parameters from where they stand, on the residuals envelope - counts
// with the line shape's analytic derivatives.
#include "spectrelcore/pkfit.h"

#include <functional>
#include <vector>

// The fit model as a least-squares problem in the minimiser's variables. Slaves follow their masters
// through the model's own constraint code; fixed parameters stay out. Heights and widths stay positive and
// G/L and asymmetry within [0, 1] through smooth transforms of the variables (MINUIT's, as lmfit uses them),
// so that every point the minimiser tries is one the model draws as it stands, and a parameter driven to a
// limit can come back from it.
class FitResiduals {
 public:
  enum class Bound { None, Positive, UnitInterval };

  FitResiduals(TPeakList& list, PKFIT::PkReference& params);

  int Points() const { return points_; }
  int Variables() const { return variables_; }

  // The variables of the model's current values.
  void Read(double* x) const;
  // Sets the model to the variables x.
  void Write(const double* x);
  // Envelope - counts at x; false when their sum of squares is not finite.
  bool Residuals(const double* x, double* fvec);
  // d residual / d variable at x, column by column with ldfjac rows each.
  void Jacobian(const double* x, double* fjac, int ldfjac);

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
  std::vector<Bound> bounds_;
  std::vector<Dependence> dependences_;  // five per peak, in type order
  std::vector<double> slopes_;
  std::vector<double> gradient_;
};

class LeastSquaresStage {
 public:
  // Sees the model at each iterate; true stops the stage there.
  using Progress = std::function<bool()>;

  struct Outcome {
    bool stopped = false;
    long evaluations = 0;  // of the residuals
  };

  LeastSquaresStage(TPeakList& list, PKFIT::PkReference& params);

  // Leaves the model at the last iterate; a region with fewer points than free parameters is left as it is.
  Outcome Run(const Progress& progress);

 private:
  FitResiduals problem_;
};
