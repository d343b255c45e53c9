#pragma once
// The fit's minimiser: a downhill simplex with thermal noise on 1-based vectors and matrices, and its random
// generator.
#include "spectrelcore/SpectrelError.h"

#include <functional>
#include <utility>
#include <vector>

namespace PKFIT {

// Minimiser vectors and matrices, indexed from lo and from rlo/clo as given.
class NumVector {
 public:
  NumVector(long lo, long hi);
  double& operator[](long i) { return data_[static_cast<std::size_t>(i - lo_)]; }
  double operator[](long i) const { return data_[static_cast<std::size_t>(i - lo_)]; }

 private:
  long lo_;
  std::vector<double> data_;
};

// Rows are vertices of the simplex, each a NumVector.
class NumMatrix {
 public:
  NumMatrix(long rlo, long rhi, long clo, long chi);
  NumVector& operator[](long row) { return rows_[static_cast<std::size_t>(row - rlo_)]; }
  const NumVector& operator[](long row) const { return rows_[static_cast<std::size_t>(row - rlo_)]; }
  void SwapRows(long a, long b) { std::swap((*this)[a], (*this)[b]); }

 private:
  long rlo_;
  std::vector<NumVector> rows_;
};

using Objective = std::function<double(const NumVector&)>;

// Knuth's subtractive generator; the process-wide table is (re)built when seed is negative.
double UniformRandom(long& seed);
// The generator as the fitter uses it: its seed starts at -1, so every process draws the same sequence.
// Both are safe across threads: the one sequence is shared, each draw taken whole under a lock.
double FitRandom();
void ResetFitRandom();

// Downhill simplex with thermal noise: improves p[1..n+1][1..n] with values y, keeps the
// best point ever evaluated in pb/yb. iter ends >= 0 when converged, < 0 when spent.
void AnnealedSimplex(NumMatrix& p, NumVector& y, long n, NumVector& pb, double& yb, double ftol,
                     const Objective& objective, long& iter, double temperature);

}  // namespace PKFIT
