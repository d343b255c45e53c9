#pragma once
// The choice of the Au 4f7/2 and 4f5/2 lines among fitted peaks.
#include "com/ComPtr.h"
#include "interfaces/Spectrel.h"

namespace setup {

inline constexpr double kAu4f7 = 83.98;          // eV
inline constexpr double kAu4fSeparation = 3.68;  // eV, 4f5/2 above 4f7/2
inline constexpr double kAu4fAreaRatio = 1.2705570291777188;

// Two fitted peaks, lower binding energy first, scored by how far they are from the doublet's
// separation and area ratio.
class Doublet {
 public:
  Doublet(IPeak* a, IPeak* b);
  IPeak* first() const { return first_.get(); }
  IPeak* second() const { return second_.get(); }
  double firstBe() const { return firstBe_; }
  double secondBe() const { return secondBe_; }
  double score() const { return score_; }
  bool operator<(const Doublet& other) const { return score_ < other.score_; }

 private:
  com::ComPtr<IPeak> first_, second_;
  double firstBe_ = 0, secondBe_ = 0, score_ = 0;
};

// The best pair of the list as (4f7, 4f5); false for no list or fewer than two peaks.
bool FindAuDoublet(IPeakList* list, double& be4f7, double& be4f5);

}  // namespace setup
