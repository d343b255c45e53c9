#pragma once
// Points of several merged spectra binned by binding energy on a fixed grid; the score sums the
// scatter of the counts that share a bin.
#include <map>
#include <optional>
#include <vector>

#include "base/WinTypes.h"

namespace controller {

struct TSpMergePoint {
  LONG Index;
  LONG Value;
  double be;
};

struct TBeNode {
  double be;
  std::vector<TSpMergePoint> points;
  double score = 0.0;
};

class TSpectrumConvergenceMap {
 public:
  double lowbe() const { return m_Lowbe; }
  void setLowbe(double lowbe) { m_Lowbe = lowbe; }
  double stepsize() const { return m_Stepsize; }
  // Raises "ConvergenceMap: stepsize must be positive value" for a step not above 0.
  void setStepsize(double stepsize);

  // A point below Lowbe, or beyond the last bin index, is ignored.
  void add(double be, LONG value, LONG index);
  LONG binCount() const { return static_cast<LONG>(m_Bins.size()); }
  // The summed sample variance of all bins; raises when no bin holds two points.
  double calculateScore();
  // The bin of an energy: (be - Lowbe) / Stepsize + 0.5 truncated; none beyond the index range.
  std::optional<LONG> binIndex(double be) const;
  const TBeNode* bin(LONG index) const;
  const TBeNode* binOf(double be) const;

 private:
  double m_Lowbe = 0.0;
  double m_Stepsize = 1.0;
  std::map<LONG, TBeNode> m_Bins;
};

}  // namespace controller
