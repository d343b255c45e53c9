/*
 * Hands out chart data-set numbers, returned ones first in the order they came back, then new
 * ones; on a fresh object three calls of take give 1, 2 and 3.
 */
#include "GraphSets.h"

#include "vb/Errors.h"

namespace viewer {

std::int16_t GraphSets::take() {
  if (!free_.empty()) {
    const std::int16_t set = free_.front();
    free_.pop_front();
    return set;
  }
  if (first_) {
    first_ = false;
    return 1;
  }
  if (numsets_ == INT16_MAX) vb::raise(vb::kOverflow);
  return ++numsets_;
}

void GraphSets::giveBack(std::int16_t set) {
  if (set == numsets_ && numsets_ == 1)
    first_ = true;
  else if (set == numsets_)
    --numsets_;
  else
    free_.push_back(set);
}

void GraphSets::reset() {
  free_.clear();
  resetCount();
}

}  // namespace viewer
