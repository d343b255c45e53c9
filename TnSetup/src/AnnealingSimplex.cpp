/*
 * Minimises a function over a simplex, with random noise added to the comparisons so that a worse
 * point is sometimes accepted. A search loops over ranking the vertices, reflecting the worst one
 * through the others, and then stretching, contracting or shrinking, until the spread or the
 * budget ends it. The noise comes from one table-driven generator shared by the process behind a
 * mutex, so searches on several threads draw from the same sequence.
 */
#include "AnnealingSimplex.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

namespace setup {
namespace {

constexpr std::int64_t kModulus = 1000000000;
constexpr std::int64_t kSeedConstant = 161803398;

class SubtractiveGenerator {
 public:
  double draw() {
    // Table, indices and seed change together on a draw, so the lock covers the lazy set-up as
    // well.
    std::lock_guard guard(lock_);
    // A negative seed marks an unfilled table; initialise() leaves it at 1, so this happens once.
    if (seed_ < 0) initialise();
    // Both indices run from 1 to 55, leaving slot 0 unused. After set-up the first draw subtracts
    // slot 32 from slot 1.
    if (++first_ == 56) first_ = 1;
    if (++second_ == 56) second_ = 1;
    std::int64_t value = table_[first_] - table_[second_];
    if (value < 0) value += kModulus;
    table_[first_] = value;
    // The factor is the inverse of kModulus, which keeps the result below 1.
    return static_cast<double>(value) * 1e-9;
  }

 private:
  void initialise() {
    std::int64_t mj = (kSeedConstant - std::llabs(seed_)) % kModulus;
    if (mj < 0) mj += kModulus;
    table_[55] = mj;
    std::int64_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
      // 21 and 55 share no factor, so i from 1 to 54 reaches slots 1 to 54 once each: 21, 42, 8
      // and so on. Slot 55 was set before the loop.
      const int slot = (21 * i) % 55;
      table_[slot] = mk;
      mk = mj - mk;
      if (mk < 0) mk += kModulus;
      mj = table_[slot];
    }
    for (int pass = 0; pass < 4; ++pass)
      for (int i = 1; i <= 55; ++i) {
        table_[i] -= table_[1 + (i + 30) % 55];
        if (table_[i] < 0) table_[i] += kModulus;
      }
    first_ = 0;
    second_ = 31;
    seed_ = 1;
  }

  std::mutex lock_;
  std::int64_t seed_ = -1;
  std::int64_t table_[56] = {};
  int first_ = 0;
  int second_ = 0;
};

SubtractiveGenerator& generator() {
  static SubtractiveGenerator shared;
  return shared;
}

// One search over a simplex: the ranking of its vertices and the trial moves.
class Search {
 public:
  // Keeps references, so the simplex and the objective must outlive the search. At least two
  // vertices are needed, since rank() reads the first two scores directly.
  Search(Simplex& simplex, double temperature, const Objective& objective)
      : p_(simplex.vertices),
        y_(simplex.scores),
        ndim_(simplex.ndim()),
        temperature_(temperature),
        objective_(objective) {
    sumVertices();
  }

  long run(double ftol, long budget) {
    for (;;) {
      rank();
      const bool bothZero = yhi_ == 0 && ylo_ == 0;
      // Two zero scores are tested first because the relative spread would be 0/0, and a NaN never
      // compares below ftol. The budget stops the loop only once negative, so a budget of 0 still
      // allows one move.
      if (bothZero || budget < 0 || 2 * std::fabs(yhi_ - ylo_) / (std::fabs(yhi_) + std::fabs(ylo_)) < ftol) {
        std::swap(y_[0], y_[ilo_]);
        std::swap(p_[0], p_[ilo_]);
        return budget;
      }
      // Two evaluations are charged in advance and one is given back when the reflection stands
      // alone. With ndim 3 a plain reflection costs 1, a contraction 2, and a contraction with a
      // shrink 5.
      budget -= 2;
      double ytry = AnnealingSimplexTrial(-1.0);
      if (ytry <= ylo_) {
        AnnealingSimplexTrial(2.0);
      } else if (ytry >= ynhi_) {
        // The contraction can lower yhi_ itself, so the value to beat is kept first.
        const double ysave = yhi_;
        ytry = AnnealingSimplexTrial(0.5);
        if (ytry >= ysave) {
          shrink();
          budget -= ndim_;
        }
      } else {
        ++budget;
      }
    }
  }

 private:
  // -T ln u for a fresh draw u; exactly 0 at temperature 0.
  double fluctuation() {
    // Drawn even at temperature 0, so the shared sequence advances alike at any temperature.
    const double u = SubtractiveRandom();
    return temperature_ == 0 ? 0.0 : -temperature_ * std::log(u);
  }

  void sumVertices() {
    psum_.assign(ndim_, 0.0);
    for (const auto& vertex : p_)
      for (int j = 0; j < ndim_; ++j) psum_[j] += vertex[j];
  }

  void rank() {
    ilo_ = 0;
    ihi_ = 1;
    // Noise is added to stored scores here but subtracted from a trial's score, which favours the
    // trial and lets uphill moves through.
    ylo_ = ynhi_ = y_[0] + fluctuation();
    yhi_ = y_[1] + fluctuation();
    if (ylo_ > yhi_) {
      ihi_ = 0;
      ilo_ = 1;
      ynhi_ = yhi_;
      std::swap(ylo_, yhi_);
    }
    for (int i = 2; i <= ndim_; ++i) {
      const double yt = y_[i] + fluctuation();
      if (yt <= ylo_) {
        ilo_ = i;
        ylo_ = yt;
      }
      if (yt > yhi_) {
        ynhi_ = yhi_;
        ihi_ = i;
        yhi_ = yt;
      } else if (yt > ynhi_) {
        ynhi_ = yt;
      }
    }
  }

  double AnnealingSimplexTrial(double factor) {
    // Gives (1 - factor) times the mean of the other vertices plus factor times the worst. For
    // factor -1 and ndim 2, fac1 is 1 and fac2 is 2, so the point is a + b - worst.
    const double fac1 = (1 - factor) / ndim_;
    const double fac2 = fac1 - factor;
    std::vector<double> point(ndim_);
    for (int j = 0; j < ndim_; ++j) point[j] = psum_[j] * fac1 - p_[ihi_][j] * fac2;
    const double ytry = objective_(point);
    const double yflu = ytry - fluctuation();
    if (yflu < yhi_) {
      // The vertex stores the plain score, while yhi_ takes the noisy one for the comparisons in
      // run().
      y_[ihi_] = ytry;
      yhi_ = yflu;
      // Updates the sum by the difference; this must come before the old vertex is overwritten.
      for (int j = 0; j < ndim_; ++j) psum_[j] += point[j] - p_[ihi_][j];
      p_[ihi_] = std::move(point);
    }
    return yflu;
  }

  void shrink() {
    for (int i = 0; i <= ndim_; ++i) {
      if (i == ilo_) continue;
      for (int j = 0; j < ndim_; ++j) p_[i][j] = 0.5 * (p_[i][j] + p_[ilo_][j]);
      y_[i] = objective_(p_[i]);
    }
    // Nearly the whole simplex has moved, so the sum is built afresh.
    sumVertices();
  }

  std::vector<std::vector<double>>& p_;
  std::vector<double>& y_;
  const int ndim_;
  const double temperature_;
  const Objective& objective_;
  std::vector<double> psum_;
  int ilo_ = 0, ihi_ = 1;
  double ylo_ = 0, yhi_ = 0, ynhi_ = 0;
};

}  // namespace

long AnnealingSimplexMinimize(Simplex& simplex, double ftol, long budget, double temperature,
                              const Objective& objective) {
  return Search(simplex, temperature, objective).run(ftol, budget);
}

double SubtractiveRandom() { return generator().draw(); }

}  // namespace setup
