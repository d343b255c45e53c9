/*
 * Checks how parseRegion splits a typed region name into a block identifier, a species and a
 * transition, with one test for each row of a table.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "vornexport/RegionLabels.h"

namespace vornexport {
namespace {

struct RegionCase {
  const char* region;
  RegionLabels labels;
};

class RegionParse : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionParse, GivesTheBlockIdentifierSpeciesAndTransition) {
  EXPECT_EQ(parseRegion(GetParam().region), GetParam().labels);
}

// Letter case and outer spaces do not matter: "SI2P" gives "Si 2p". A name that does not parse is
// kept unchanged as both identifier and species. A blank one keeps its blanks as the identifier
// but has the species "None".
INSTANTIATE_TEST_SUITE_P(
    Regions, RegionParse,
    ::testing::Values(RegionCase{"C1s", {"C 1s", "C", "1s"}}, RegionCase{"o1s", {"O 1s", "O", "1s"}},
                      RegionCase{"Si2p", {"Si 2p", "Si", "2p"}}, RegionCase{"SI2P", {"Si 2p", "Si", "2p"}},
                      RegionCase{"Cu 2p3", {"Cu 2p3", "Cu", "2p3"}}, RegionCase{"O 1S", {"O 1s", "O", "1s"}},
                      RegionCase{"Au4f7", {"Au 4f7", "Au", "4f7"}}, RegionCase{"C1", {"C 1", "C", "1"}},
                      RegionCase{"  N1s ", {"N 1s", "N", "1s"}},
                      // Not parsed: the name stays, with no transition.
                      RegionCase{"Au4f8", {"Au4f8", "Au4f8", ""}}, RegionCase{"Survey", {"Survey", "Survey", ""}},
                      RegionCase{"Valence band", {"Valence band", "Valence band", ""}},
                      RegionCase{"Au4f7/2", {"Au4f7/2", "Au4f7/2", ""}}, RegionCase{"C-1s", {"C-1s", "C-1s", ""}},
                      RegionCase{"1s", {"1s", "1s", ""}}, RegionCase{"C", {"C", "C", ""}},
                      RegionCase{"", {"", "None", ""}}, RegionCase{"   ", {"   ", "None", ""}}),
    [](const ::testing::TestParamInfo<RegionCase>& info) {
      // Test names must be unique and may hold only letters, digits and underscores. The index
      // keeps them apart, so "Au4f7/2" becomes "Case12_Au4f7_2".
      std::string name = "Case" + std::to_string(info.index) + "_";
      for (char c : std::string(info.param.region)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace vornexport
