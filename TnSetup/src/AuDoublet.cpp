/*
 * Finds the two fitted peaks that best match the gold 4f doublet. Pairs are ordered by binding
 * energy and scored by their squared errors in separation and area ratio, and the lowest score
 * wins. A list of exactly two peaks is returned in energy order without scoring.
 */
#include "AuDoublet.h"

#include <set>

#include "ui/FailedCheck.h"

namespace setup {
namespace {

template <class T>
T peakValue(IPeak& peak, HRESULT (IPeak::*get)(T*)) {
  T value{};
  HRCHECK((peak.*get)(&value));
  return value;
}

com::ComPtr<IPeak> item(IPeakList& list, LONG index) {
  com::ComPtr<IPeak> peak;
  HRCHECK(list.get_Item(index, peak.out()));
  return peak;
}

}  // namespace

Doublet::Doublet(IPeak* a, IPeak* b) {
  const double beA = peakValue(*a, &IPeak::get_Be);
  const double beB = peakValue(*b, &IPeak::get_Be);
  const bool ordered = beB > beA;
  first_ = com::ComPtr<IPeak>(ordered ? a : b);
  second_ = com::ComPtr<IPeak>(ordered ? b : a);
  firstBe_ = ordered ? beA : beB;
  secondBe_ = ordered ? beB : beA;
  const double secondArea = peakValue(*second_, &IPeak::get_Area);
  // A second peak without area gets a huge ratio, so its score near 1e12 loses to any plausible
  // pair.
  const double r = secondArea > 0 ? peakValue(*first_, &IPeak::get_Area) / secondArea : 1000000.0;
  const double dBe = secondBe_ - firstBe_;
  // A separation of 3.70 and a ratio of 1.25 score about 0.0004 + 0.0004 = 0.0008.
  score_ = (dBe - kAu4fSeparation) * (dBe - kAu4fSeparation) + (r - kAu4fAreaRatio) * (r - kAu4fAreaRatio);
}

bool FindAuDoublet(IPeakList* list, double& be4f7, double& be4f5) {
  if (!list) return false;
  LONG n = 0;
  HRCHECK(list->get_Count(&n));
  if (n < 2) return false;
  if (n == 2) {
    // The list counts from 1, unlike the vector below.
    be4f7 = peakValue(*item(*list, 1), &IPeak::get_Be);
    be4f5 = peakValue(*item(*list, 2), &IPeak::get_Be);
    if (be4f5 < be4f7) std::swap(be4f7, be4f5);
    return true;
  }
  std::vector<com::ComPtr<IPeak>> peaks;
  for (LONG i = 1; i <= n; ++i) peaks.push_back(item(*list, i));
  // A multiset keeps equal scores in the order they were made.
  std::multiset<Doublet> doublets;
  // Takes each unordered pair once: 4 peaks give 6 doublets.
  for (std::size_t i = 0; i + 1 < peaks.size(); ++i)
    for (std::size_t j = i + 1; j < peaks.size(); ++j) doublets.insert(Doublet(peaks[i].get(), peaks[j].get()));
  be4f7 = doublets.begin()->firstBe();
  be4f5 = doublets.begin()->secondBe();
  return true;
}

}  // namespace setup
