/*
 * Checks rounding to one, two or three decimals, with results compared exactly. A table of cases
 * passes the number of places to RoundDecimals, while the plain tests hand Round1, Round2 and
 * Round3 values that are null, empty, text, integer or infinite.
 */
#include <gtest/gtest.h>

#include <limits>

#include "basDeclares.h"

namespace analysis {
namespace {

using com::Variant;

struct RoundingCase {
  int decimals;
  double value;
  double expected;
};

class Rounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(Rounding, GoesHalfwayUpOnTheShortestDecimalText) {
  const auto& c = GetParam();
  EXPECT_EQ(RoundDecimals(Variant(c.value), c.decimals), c.expected) << c.value << " to " << c.decimals;
}

// A half goes towards positive infinity: 2.675 gives 2.68, but -2.675 gives -2.67. The double
// nearest 2.675 lies slightly below it, so the tie exists only in the decimal text. Past the half,
// -0.26 gives -0.3.
INSTANTIATE_TEST_SUITE_P(
    Table, Rounding,
    ::testing::Values(RoundingCase{2, 2.675, 2.68}, RoundingCase{2, -2.675, -2.67}, RoundingCase{1, 0.25, 0.3},
                      RoundingCase{1, -0.25, -0.2}, RoundingCase{1, -0.26, -0.3}, RoundingCase{3, 1.0005, 1.001},
                      RoundingCase{3, 284.5004999, 284.5}, RoundingCase{3, 0.0004, 0}, RoundingCase{3, -0.0004, 0},
                      RoundingCase{3, -0.0005, 0}, RoundingCase{3, -0.00051, -0.001}, RoundingCase{2, 1e20, 1e20},
                      RoundingCase{2, 9.995, 10}, RoundingCase{1, 1234.56, 1234.6}, RoundingCase{3, 5e-324, 0}));

TEST(Rounding, NullAndEmptyGiveZero) {
  EXPECT_EQ(Round3(Variant::null()), 0);
  EXPECT_EQ(Round1(Variant()), 0);
}

TEST(Rounding, TextAndIntegersConvertAsNumbers) {
  EXPECT_EQ(Round2(Variant("2.675")), 2.68);
  EXPECT_EQ(Round1(Variant(7L)), 7);
}

TEST(Rounding, ANonNumberIsATypeMismatch) { EXPECT_THROW(Round2(Variant("abc")), std::exception); }

TEST(Rounding, InfinityPassesThrough) {
  EXPECT_EQ(Round2(Variant(std::numeric_limits<double>::infinity())), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace analysis
