/*
 * Checks Differentiate and Integrate as a pair that undo each other exactly. Each operation saves
 * the counts it was given on its own stack and returns both stacks; the opposite operation takes
 * the latest saved counts back instead of computing, and computes only if there are none. The
 * stacks therefore have to travel with the spectrum from call to call, which Next does. The other
 * tests pin direction, point limits and saturation of the computed results.
 */
#include "spectrelcore/Calculus.h"

#include "ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace spectrel;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Shift and scale differ from 0 and 1 so that a test can see them being reset.
SpectrumData Spectrum(std::vector<std::int32_t> counts) {
  SpectrumData spectrum;
  spectrum.Counts = std::move(counts);
  spectrum.LowBe = 300.0;
  spectrum.DBe = 0.25;
  spectrum.BEShift = 1.5;
  spectrum.YScale = 3.0;
  spectrum.History = "h";
  return spectrum;
}

// Carries the saved counts of one result into the next call, as a dataset does.
CalculusResult Next(const CalculusResult& from,
                    CalculusResult (*operation)(const SpectrumData&, const SavedCountsStack&,
                                                const SavedCountsStack&)) {
  // Dropping either stack here would turn an exact restore into a fresh calculation.
  return operation(from.Spectrum, from.UndoIntegrate, from.UndoDifferentiate);
}

// Energy rises toward index 0, so counts falling by 2 per index have a slope of +2. It is per
// channel: dividing by the step of 0.25 would give 8. Shift and scale go back to 0 and 1, while
// the energy axis is kept.
TEST(Differentiate, PerChannelInDatasetOrder) {
  const CalculusResult result = Differentiate(Spectrum({100, 98, 96, 94, 92, 90, 88}), {}, {});
  EXPECT_THAT(result.Spectrum.Counts, Each(2));
  EXPECT_EQ(result.Spectrum.History, "DerivativeOf(h)");
  EXPECT_EQ(result.Spectrum.LowBe, 300.0);
  EXPECT_EQ(result.Spectrum.DBe, 0.25);
  EXPECT_EQ(result.Spectrum.BEShift, 0.0);
  EXPECT_EQ(result.Spectrum.YScale, 1.0);
  EXPECT_THAT(result.UndoIntegrate, IsEmpty());
  EXPECT_THAT(result.UndoDifferentiate, ElementsAre(ElementsAre(100, 98, 96, 94, 92, 90, 88)));
}

TEST(Differentiate, NeedsFivePoints) {
  EXPECT_EQ(ErrorOf([] {
              Differentiate(Spectrum({1, 2, 3, 4}), {}, {});
            }),
            "Derivative calculation requires a spectrum of at least five data points");
  EXPECT_EQ(Differentiate(Spectrum({1, 2, 3, 4, 5}), {}, {}).Spectrum.Npts(), 5);
}

// The sum starts at 0 on the last index, the lowest energy, and gains 1 per step, so nine points
// end at 8.
TEST(Integrate, RunsFromTheLowestEnergyUp) {
  const CalculusResult result = Integrate(Spectrum(std::vector<std::int32_t>(9, 1)), {}, {});
  EXPECT_THAT(result.Spectrum.Counts, ElementsAre(8, 7, 6, 5, 4, 3, 2, 1, 0));
  EXPECT_EQ(result.Spectrum.History, "IntegralOf(h)");
  EXPECT_THAT(result.UndoIntegrate, ElementsAre(Each(1)));
  EXPECT_THAT(result.UndoDifferentiate, IsEmpty());
}

// Fewer than five points are refused outright. Five or six pass that check but are too few to
// compute from, so they work only when saved counts can be brought back.
TEST(Integrate, NeedsFivePointsAndSevenToCompute) {
  EXPECT_EQ(ErrorOf([] {
              Integrate(Spectrum({1, 2, 3, 4}), {}, {});
            }),
            "Ingegral calculation requires a spectrum of at least five data points");
  EXPECT_EQ(ErrorOf([] {
              Integrate(Spectrum({1, 2, 3, 4, 5, 6}), {}, {});
            }),
            "Integral calculation requires a spectrum of at least seven data points");
  // A derivative of five points brings its counts back without computing.
  const CalculusResult derivative = Differentiate(Spectrum({1, 2, 3, 4, 5}), {}, {});
  EXPECT_THAT(Next(derivative, Integrate).Spectrum.Counts, ElementsAre(1, 2, 3, 4, 5));
}

// Nine steps of 1e9 make 9e9, which is clamped to the largest 32-bit value instead of wrapping
// round.
TEST(Integrate, LargeIntegralsSaturate) {
  const CalculusResult result = Integrate(Spectrum(std::vector<std::int32_t>(10, 1000000000)), {}, {});
  EXPECT_EQ(result.Spectrum.Counts.front(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(result.Spectrum.Counts.back(), 0);
}

// The values include both 32-bit limits, which saturating arithmetic could not reproduce; only the
// saved counts can.
TEST(InverseChains, GiveBackTheStartingCountsExactly) {
  const std::vector<std::int32_t> counts = {-3, 7, 0, -250, 1000000, 5, -1, 12, 2147483647, -2147483647 - 1};
  const SpectrumData start = Spectrum(counts);

  const CalculusResult integral = Integrate(start, {}, {});
  const CalculusResult back = Next(integral, Differentiate);
  EXPECT_EQ(back.Spectrum.Counts, counts);
  EXPECT_EQ(back.Spectrum.History, "DerivativeOf(IntegralOf(h))");
  // Restoring uses up the saved entry, yet the step itself is recorded: the integral's counts are
  // now saved for a later Integrate.
  EXPECT_THAT(back.UndoIntegrate, IsEmpty());
  EXPECT_THAT(back.UndoDifferentiate, ElementsAre(integral.Spectrum.Counts));

  const CalculusResult derivative = Differentiate(start, {}, {});
  EXPECT_EQ(Next(derivative, Integrate).Spectrum.Counts, counts);

  // Two integrations leave two saved entries, and they come back last in, first out: first the
  // single integral, then the starting counts.
  const CalculusResult twice = Next(Next(integral, Integrate), Differentiate);
  EXPECT_EQ(twice.Spectrum.Counts, integral.Spectrum.Counts);
  EXPECT_EQ(Next(twice, Differentiate).Spectrum.Counts, counts);
}

// Without the stacks the integral 8, 7, ... 0 is differentiated numerically, and its slope along
// rising energy is 1 at each point.
TEST(InverseChains, AnEmptyStackComputesAfresh) {
  const CalculusResult integral = Integrate(Spectrum(std::vector<std::int32_t>(9, 1)), {}, {});
  const CalculusResult derivative = Differentiate(integral.Spectrum, {}, {});
  EXPECT_THAT(derivative.Spectrum.Counts, Each(1)) << "the derivative along rising energy";
}

}  // namespace
