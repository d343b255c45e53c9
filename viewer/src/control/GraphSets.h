#pragma once
// The data-set numbers the control hands out and takes back, and the number of sets
// ("numsets"), which the control keeps itself: its chart has no numbered sets.
#include <cstdint>
#include <deque>

namespace viewer {

class GraphSets {
 public:
  // The first free number; else 1 on the first request; else one set more.
  std::int16_t take();
  // The highest set goes; the only set is free again; any other number joins the free ones.
  void giveBack(std::int16_t set);
  // No free numbers and one set.
  void reset();
  // One set, the free numbers kept.
  void resetCount() { numsets_ = 1; }

 private:
  std::deque<std::int16_t> free_;
  bool first_ = true;
  std::int16_t numsets_ = 1;
};

}  // namespace viewer
