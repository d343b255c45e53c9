#pragma once
// Downhill simplex search with a thermal fluctuation (simulated annealing), and the
// process-wide subtractive random generator that draws the fluctuations.
#include <functional>
#include <vector>

namespace setup {

struct Simplex {
  std::vector<std::vector<double>> vertices;  // ndim + 1 points of ndim coordinates
  std::vector<double> scores;                 // the score of each vertex

  int ndim() const { return static_cast<int>(scores.size()) - 1; }
};

using Objective = std::function<double(const std::vector<double>& point)>;

// Runs the search on `simplex` in place until the scores meet `ftol`, both extreme scores
// are 0, or the budget of evaluations is spent; leaves the best vertex first and returns
// the budget that remains.
long AnnealingSimplexMinimize(Simplex& simplex, double ftol, long budget, double temperature,
                              const Objective& objective);

// Knuth's subtractive generator: a uniform draw in [0, 1), shared by the whole process.
double SubtractiveRandom();

}  // namespace setup
