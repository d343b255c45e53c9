/*
 * Minimises a function of n variables with a downhill simplex whose comparisons are blurred by
 * random noise scaled by a temperature, so a warm search can leave a local minimum and one at
 * temperature zero is a plain simplex search. Each round ranks the noisy vertex values, then
 * reflects, expands, contracts or shrinks, while pb and yb keep the lowest noise-free value met.
 * The noise comes from one process-wide generator behind a mutex; a fit repeats its sequence only
 * after ResetFitRandom and with no other draws in between.
 */
#include "spectrelcore/AnnealedSimplex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>

namespace PKFIT {

namespace {

// Sizes a container for the elements lo..hi, reporting a range or size it cannot hold as failure.
template <typename Size>
void AllocateRange(long lo, long hi, const char* failure, Size size) {
  // hi = lo - 1 is accepted as an empty range of size 0; a lower hi would become a huge unsigned
  // size in the cast below.
  if (hi < lo - 1) throw SpectrelError(failure);
  try {
    size(static_cast<std::size_t>(hi - lo + 1));
  } catch (const std::bad_alloc&) { throw SpectrelError(failure); } catch (const std::length_error&) {
    throw SpectrelError(failure);
  }
}

}  // namespace

NumVector::NumVector(long lo, long hi) : lo_(lo) {
  AllocateRange(lo, hi, "allocation failure in vector()", [this](std::size_t n) { data_.resize(n); });
}

NumMatrix::NumMatrix(long rlo, long rhi, long clo, long chi) : rlo_(rlo) {
  AllocateRange(rlo, rhi, "allocation failure 1 in matrix()", [this](std::size_t n) { rows_.reserve(n); });
  try {
    for (long row = rlo; row <= rhi; ++row) rows_.emplace_back(clo, chi);
  } catch (const SpectrelError&) { throw SpectrelError("allocation failure 2 in matrix()"); }
}

namespace {

constexpr long kMBig = 1000000000;
constexpr long kMSeed = 161803398;

// State of Knuth's subtractive generator: slots 1 to 55 form a ring, slot 0 stays unused, and next
// and nextp walk round it a fixed distance apart.
struct SubtractiveTable {
  long values[56] = {};
  int next = 0;
  int nextp = 0;
  bool initialised = false;
};

// The table and the fit's seed are shared by every thread that fits.
std::mutex generatorLock;
SubtractiveTable generator;
long fitSeed = -1;

// Returns a number in [0, 1); the caller must hold generatorLock. A negative seed rebuilds the
// shared table and is then set to 1, so the sequence restarts once and later calls continue it.
double draw(long& seed) {
  SubtractiveTable& t = generator;
  if (seed < 0 || !t.initialised) {
    t.initialised = true;
    long mj = (kMSeed - std::labs(seed)) % kMBig;
    if (mj < 0) mj += kMBig;
    t.values[55] = mj;
    long mk = 1;
    for (int i = 1; i <= 54; ++i) {
      // 21 and 55 share no factor, so i = 1, 2, 3 gives slots 21, 42, 8 and the loop fills each
      // slot from 1 to 54 once.
      const int ii = (21 * i) % 55;
      t.values[ii] = mk;
      mk = mj - mk;
      if (mk < 0) mk += kMBig;
      mj = t.values[ii];
    }
    for (int cycle = 0; cycle < 4; ++cycle)
      for (int i = 1; i <= 55; ++i) {
        t.values[i] -= t.values[1 + (i + 30) % 55];
        if (t.values[i] < 0) t.values[i] += kMBig;
      }
    t.next = 0;
    t.nextp = 31;
    seed = 1;
  }
  if (++t.next == 56) t.next = 1;
  if (++t.nextp == 56) t.nextp = 1;
  long mj = t.values[t.next] - t.values[t.nextp];
  if (mj < 0) mj += kMBig;
  t.values[t.next] = mj;
  return static_cast<double>(mj) * 1e-9;
}

}  // namespace

double UniformRandom(long& seed) {
  std::lock_guard guard(generatorLock);
  return draw(seed);
}

double FitRandom() {
  std::lock_guard guard(generatorLock);
  return draw(fitSeed);
}

void ResetFitRandom() {
  std::lock_guard guard(generatorLock);
  fitSeed = -1;
}

namespace {

// Thermal noise, >= 0, of a draw; the generator is drawn from at every temperature so the sequence never
// depends on it.
double NoiseOf(double draw, double temperature) {
  // A draw of 0 would make the logarithm infinite; the floor limits the noise to about 20.7 times
  // the temperature.
  const double u = std::max(draw, 1e-9);
  return temperature > 0.0 ? -temperature * std::log(u) : 0.0;
}

double ThermalNoise(double temperature) { return NoiseOf(FitRandom(), temperature); }

struct Simplex {
  NumMatrix& p;
  NumVector& y;
  long n;
  NumVector& pb;
  double& yb;
  const Objective& objective;
  double temperature;
  NumVector psum;
  NumVector ptry;
  NumVector vertexNoise;

  // Noise for each vertex in turn, the draws taken together under one lock.
  void DrawVertexNoise() {
    {
      std::lock_guard guard(generatorLock);
      // Calls draw directly, since FitRandom would lock the mutex this thread already holds.
      for (long i = 1; i <= n + 1; ++i) vertexNoise[i] = draw(fitSeed);
    }
    for (long i = 1; i <= n + 1; ++i) vertexNoise[i] = NoiseOf(vertexNoise[i], temperature);
  }

  void SumVertices() {
    for (long j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (long i = 1; i <= n + 1; ++i) sum += p[i][j];
      psum[j] = sum;
    }
  }

  double Evaluate(const NumVector& point) {
    const double value = objective(point);
    if (value <= yb) {
      pb = point;
      yb = value;
    }
    return value;
  }

  // Reflects (fac -1), expands (2) or contracts (0.5) the highest vertex through the others.
  double TrySimplexPoint(long ihi, double& yhi, double fac) {
    // For n = 2 and fac = -1, fac1 is 1 and fac2 is 2, so the point is psum - 2 * p[ihi]: the
    // highest vertex mirrored through the midpoint of the other two.
    const double fac1 = (1.0 - fac) / static_cast<double>(n);
    const double fac2 = fac1 - fac;
    for (long j = 1; j <= n; ++j) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
    const double ytry = Evaluate(ptry);
    // Noise is subtracted here but added to the stored vertices, so at a positive temperature a
    // worse point can be accepted. y keeps the noise-free value, while yhi carries the noise for
    // this round's comparisons.
    const double yflu = ytry - ThermalNoise(temperature);
    if (yflu < yhi) {
      y[ihi] = ytry;
      yhi = yflu;
      for (long j = 1; j <= n; ++j) {
        psum[j] += ptry[j] - p[ihi][j];
        p[ihi][j] = ptry[j];
      }
    }
    return yflu;
  }

  void ShrinkTowards(long ilo) {
    for (long i = 1; i <= n + 1; ++i) {
      if (i == ilo) continue;
      for (long j = 1; j <= n; ++j) p[i][j] = (p[i][j] + p[ilo][j]) / 2.0;
      y[i] = Evaluate(p[i]);
    }
  }
};

}  // namespace

void AnnealedSimplex(NumMatrix& p, NumVector& y, long n, NumVector& pb, double& yb, double ftol,
                     const Objective& objective, long& iter, double temperature) {
  Simplex s{p, y, n, pb, yb, objective, temperature, NumVector(1, n), NumVector(1, n), NumVector(1, n + 1)};
  s.SumVertices();
  for (;;) {
    long ilo = 1;
    long ihi = 2;
    s.DrawVertexNoise();
    double ylo = y[1] + s.vertexNoise[1];
    double ynhi = ylo;
    double yhi = y[2] + s.vertexNoise[2];
    if (ylo > yhi) {
      ihi = 1;
      ilo = 2;
      ynhi = yhi;
      yhi = ylo;
      ylo = ynhi;
    }
    for (long i = 3; i <= n + 1; ++i) {
      const double t = y[i] + s.vertexNoise[i];
      if (t <= ylo) {
        ilo = i;
        ylo = t;
      }
      if (t > yhi) {
        ynhi = yhi;
        ihi = i;
        yhi = t;
      } else if (t > ynhi) {
        ynhi = t;
      }
    }

    const double rtol = 2.0 * std::fabs(yhi - ylo) / (std::fabs(ylo) + std::fabs(yhi));
    // iter is the caller's remaining budget of evaluations. It is tested only between rounds, so
    // it can end below zero.
    if (rtol < ftol || iter < 0) {
      std::swap(y[1], y[ilo]);
      p.SwapRows(1, ilo);
      return;
    }

    // Charges two evaluations in advance; the branch that stops after the reflection gives one
    // back.
    iter -= 2;
    double ytry = s.TrySimplexPoint(ihi, yhi, -1.0);
    if (ytry <= ylo) {
      s.TrySimplexPoint(ihi, yhi, 2.0);
    } else if (ytry >= ynhi) {
      const double ysave = yhi;
      ytry = s.TrySimplexPoint(ihi, yhi, 0.5);
      if (ytry >= ysave) {
        s.ShrinkTowards(ilo);
        iter -= n;
        // Accepted trial points keep psum current by themselves, but a shrink moves n vertices at
        // once, so the sums are rebuilt before the next reflection uses them.
        s.SumVertices();
      }
    } else {
      ++iter;
    }
  }
}

}  // namespace PKFIT
