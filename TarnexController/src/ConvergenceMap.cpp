/*
 * Assigns each point to a numbered bin of an energy grid and rates the spread of the counts within
 * the bins. add and binOf share binIndex, so a lookup finds the bin that an added point of the
 * same energy went to, as long as the grid has not been changed in between.
 */
#include "ConvergenceMap.h"

#include "com/ComError.h"

namespace controller {

void TSpectrumConvergenceMap::setStepsize(double stepsize) {
  // Written as a negation so that NaN is refused too; binIndex divides by the step.
  if (!(stepsize > 0)) com::fail("ConvergenceMap: stepsize must be positive value");
  m_Stepsize = stepsize;
}

std::optional<LONG> TSpectrumConvergenceMap::binIndex(double be) const {
  // The half step centres each bin on its grid point: with Lowbe 10 and step 0.5, an energy of
  // 10.7 gives 1.4 + 0.5 = 1.9 and so bin 1, centred on 10.5.
  const double position = (be - m_Lowbe) / m_Stepsize + 0.5;
  // Rejects NaN and whatever would overflow a LONG in the cast. Truncation goes towards zero, so
  // positions between -1 and 0 also land in bin 0.
  if (!(position > -1.0 && position < 2147483648.0)) return std::nullopt;
  return static_cast<LONG>(position);
}

void TSpectrumConvergenceMap::add(double be, LONG value, LONG index) {
  // Needed besides binIndex, which would still put energies up to one and a half steps below Lowbe
  // into bin 0.
  if (be < m_Lowbe) return;
  const auto k = binIndex(be);
  if (!k) return;
  // An existing bin is kept as it is, so its energy remains that of the first point added, not the
  // grid centre.
  auto& node = m_Bins.try_emplace(*k, TBeNode{be, {}}).first->second;
  node.points.push_back({index, value, be});
}

double TSpectrumConvergenceMap::calculateScore() {
  double total = 0.0;
  std::size_t duplicates = 0;
  for (auto& [index, node] : m_Bins) {
    const double n = static_cast<double>(node.points.size());
    double sum = 0.0;
    double squares = 0.0;
    for (const auto& point : node.points) {
      sum += point.Value;
      squares += static_cast<double>(point.Value) * point.Value;
    }
    // Counts 10 and 14 give a sum of 24 and squares of 296, so (2 * 296 - 576) / (2 * 1) = 8. A
    // single point would divide by zero and scores 0 instead.
    node.score = n > 1 ? (n * squares - sum * sum) / (n * (n - 1)) : 0.0;
    total += node.score;
    if (n > 1) duplicates += node.points.size();
  }
  // Tests the shared points, not the total, because equal counts in one bin rightly give a score
  // of 0.
  if (duplicates == 0) com::fail("ConvergeMap: Invalid score -- no duplicates");
  return total;
}

const TBeNode* TSpectrumConvergenceMap::binOf(double be) const {
  const auto k = binIndex(be);
  return k ? bin(*k) : nullptr;
}

const TBeNode* TSpectrumConvergenceMap::bin(LONG index) const {
  auto found = m_Bins.find(index);
  return found == m_Bins.end() ? nullptr : &found->second;
}

}  // namespace controller
