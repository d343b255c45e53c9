#pragma once
// The fit's second stage: Levenberg-Marquardt (MINPACK's lmder) over a list's free parameters from
// where they stand, on the residuals envelope - counts with the line shape's analytic derivatives.
// Slaves follow their masters through the model's own constraint code; fixed parameters stay out.
// Heights and widths stay positive and G/L and asymmetry within [0, 1] through smooth transforms of
// the parameters the minimiser moves, so that every point it tries is one the model draws as it is.
#include "pkfit.h"

#include <exception>
#include <functional>
#include <vector>

class LeastSquaresStage {
 public:
  // Sees the model at each iterate; true stops the stage there.
  using Progress = std::function<bool()>;

  // The range the minimiser's variable is mapped into.
  enum class Bound { None, Positive, UnitInterval };

  struct Outcome {
    bool stopped = false;
    long evaluations = 0;  // of the residuals
  };

  LeastSquaresStage(TPeakList& list, PKFIT::PkReference& params);
  LeastSquaresStage(const LeastSquaresStage&) = delete;
  LeastSquaresStage& operator=(const LeastSquaresStage&) = delete;

  // Leaves the model at the last iterate; a region with fewer points than free parameters is left as it is.
  Outcome Run(const Progress& progress);

 private:
  // The free parameter a peak parameter moves with, and d parameter / d free parameter through its ties.
  struct Dependence {
    int column = -1;
    double factor = 0.0;
  };

  static int Callback(void* self, int m, int n, const double* x, double* fvec, double* fjac, int ldfjac, int iflag);
  void Write(const double* x);
  bool Residuals(double* fvec);
  void Jacobian(const double* x, double* fjac, int ldfjac);

  TPeakList& list_;
  PKFIT::PkReference& params_;
  int points_;
  int free_;
  std::vector<Bound> bounds_;
  std::vector<Dependence> dependences_;  // five per peak, in type order
  std::vector<double> slopes_;
  std::vector<double> gradient_;
  std::vector<double> x_, fvec_, fjac_, diag_, qtf_, wa1_, wa2_, wa3_, wa4_;
  std::vector<int> ipvt_;
  const Progress* progress_ = nullptr;
  bool stopped_ = false;
  std::exception_ptr failure_;  // thrown in a callback, rethrown once lmder has returned
};
