#pragma once
// The labels of a VAMAS block taken from a dataset's region name: 'C1s' gives the block
// identifier 'C 1s', the species 'C' and the transition '1s'.
#include <string>
#include <string_view>

namespace vornexport {

struct RegionLabels {
  std::string blockIdentifier;
  std::string species;
  std::string transition;
  bool operator==(const RegionLabels&) const = default;
};

// A region the rules do not settle ('Survey', 'Au4f7/2', 'C-1s') keeps its name as block
// identifier and species ("None" when blank) with no transition.
RegionLabels parseRegion(std::string_view region);

}  // namespace vornexport
