/*
 * Drives the convergence calculator as a script would, by late-bound calls on an object that the
 * fixture creates anew for each test. Points given with an energy and a value are sorted into bins
 * on a grid set by Lowbe and Stepsize. The tests then read the bins back by index or by energy and
 * check the score computed from them. Refused calls are compared by error text, while the last
 * test uses the typed interface to see plain result codes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ScriptError.h"
#include "com/Dispatch.h"
#include "com/ErrorInfo.h"
#include "interfaces/TarnexController.h"
#include "testing/MachineRootTest.h"

namespace {

// A script client of the calculator: by ProgID and member name.
class ConvergenceCalculator : public testing::MachineRootTest {
 protected:
  void add(double be, LONG value, LONG index = 0) {
    com::callMethod(calculator.get(), "AddBePoint", {com::Variant(be), com::Variant(value), com::Variant(index)});
  }
  LONG bins() { return com::callMethod(calculator.get(), "Count").toLong(); }
  // Works on a copy because com::SafeArray takes over the array it is given, and the variant still
  // owns the original. A variant without an array and an empty array both come back as an empty
  // vector, so a test that must tell them apart checks isArray itself.
  std::vector<LONG> valuesOf(const com::Variant& array) {
    std::vector<LONG> values;
    if (!array.isArray()) return values;
    SAFEARRAY* psa = nullptr;
    EXPECT_EQ(SafeArrayCopy(array.parray, &psa), S_OK);
    com::SafeArray copy(psa);
    EXPECT_EQ(copy.lbound(), 1);
    for (LONG i = copy.lbound(); i <= copy.ubound(); ++i) values.push_back(copy.at<LONG>(i));
    return values;
  }
  template <class Call>
  std::string refusal(Call&& call) {
    return controller_test::scriptError("TarnexController.ConvergenceCalculator", std::forward<Call>(call));
  }

  com::ComPtr<IDispatch> calculator = com::createObject<IDispatch>("TarnexController.ConvergenceCalculator");
};

TEST_F(ConvergenceCalculator, BinsEnergiesToTheNearestGridPointHalvesUpward) {
  EXPECT_EQ(com::getProperty(calculator.get(), "Lowbe").toDouble(), 0.0);
  EXPECT_EQ(com::getProperty(calculator.get(), "Stepsize").toDouble(), 1.0);
  com::putProperty(calculator.get(), "Lowbe", com::Variant(100.0));
  com::putProperty(calculator.get(), "Stepsize", com::Variant(0.5));
  // With a start of 100 and a step of 0.5, 100.24 lies 0.48 steps up and goes to bin 0, while
  // 100.26 lies 0.52 steps up and goes to bin 1. 100.25 is exactly half a step, free of binary
  // rounding, and joins bin 1.
  add(100.24, 1);
  add(100.26, 2);
  add(100.25, 3);
  EXPECT_EQ(bins(), 2);
  for (auto [index, values] : {std::pair{0, std::vector<LONG>{1}}, std::pair{1, std::vector<LONG>{2, 3}}}) {
    com::Variant be, array;
    com::callMethod(calculator.get(), "GetScatterAtIndex",
                    {com::Variant(index), com::Variant::byRef(&be), com::Variant::byRef(&array)});
    EXPECT_EQ(valuesOf(array), values) << index;
  }
}

TEST_F(ConvergenceCalculator, TheScoreSumsTheSampleVarianceOfEachBin) {
  add(101, 10);
  add(101, 14);
  add(105, 3);
  EXPECT_EQ(bins(), 2);
  // The values 10 and 14 have mean 12, so the squares sum to 8 and are divided by 2 - 1. The
  // single point at 105 adds nothing.
  EXPECT_DOUBLE_EQ(com::callMethod(calculator.get(), "CalculateScore").toDouble(), 8.0);
  add(105.2, 5);
  add(105.4, 9);
  // 105.2 and 105.4 both round to 105, whose values 3, 5 and 9 now have squared deviations of
  // 56/3, halved to 28/3.
  EXPECT_DOUBLE_EQ(com::callMethod(calculator.get(), "CalculateScore").toDouble(), 8.0 + 28.0 / 3.0);
}

TEST_F(ConvergenceCalculator, WithoutTwoPointsInOneBinThereIsNoScore) {
  EXPECT_EQ(refusal([&] { com::callMethod(calculator.get(), "CalculateScore"); }),
            "ConvergeMap: Invalid score -- no duplicates");
  add(101, 10);
  add(102, 14);
  EXPECT_EQ(refusal([&] { com::callMethod(calculator.get(), "CalculateScore"); }),
            "ConvergeMap: Invalid score -- no duplicates");
}

TEST_F(ConvergenceCalculator, PointsBelowLowbeAreIgnored) {
  com::putProperty(calculator.get(), "Lowbe", com::Variant(100.0));
  // Rounding alone would put 99.9 on the grid point 100, so the comparison with Lowbe has to be
  // made on the energy itself.
  add(99.9, 10);
  EXPECT_EQ(bins(), 0);
  // An energy far above any usable bin number is dropped as well, without an error.
  add(1e300, 10);
  EXPECT_EQ(bins(), 0);
}

TEST_F(ConvergenceCalculator, AStepNotAboveZeroIsRefusedAndTheStepKept) {
  for (double step : {0.0, -1.0}) {
    EXPECT_EQ(refusal([&] { com::putProperty(calculator.get(), "Stepsize", com::Variant(step)); }),
              "ConvergenceMap: stepsize must be positive value");
    EXPECT_EQ(com::getProperty(calculator.get(), "Stepsize").toDouble(), 1.0);
  }
}

TEST_F(ConvergenceCalculator, LookingUpAMissingBin) {
  // The energy starts at 1.0 so that the marker -999.99 can only come from the call.
  com::Variant be(1.0), array;
  com::callMethod(calculator.get(), "GetScatterAtIndex",
                  {com::Variant(3), com::Variant::byRef(&be), com::Variant::byRef(&array)});
  EXPECT_EQ(be.toDouble(), -999.99);
  EXPECT_TRUE(array.isArray());
  EXPECT_TRUE(valuesOf(array).empty());
  com::Variant none;
  // Lookup by energy differs from lookup by index here: a missing bin gives no array at all
  // instead of an empty one.
  com::callMethod(calculator.get(), "GetScatterAtBe", {com::Variant(3.0), com::Variant::byRef(&none)});
  EXPECT_FALSE(none.isArray());
}

TEST_F(ConvergenceCalculator, ScatterAtAnEnergyGivesTheValuesOfItsBinInOrder) {
  add(7.1, 4, 1);
  add(6.9, 8, 2);
  com::Variant array;
  com::callMethod(calculator.get(), "GetScatterAtBe", {com::Variant(7.0), com::Variant::byRef(&array)});
  EXPECT_EQ(valuesOf(array), (std::vector<LONG>{4, 8}));
  com::Variant be;
  com::Variant again;
  com::callMethod(calculator.get(), "GetScatterAtIndex",
                  {com::Variant(7), com::Variant::byRef(&be), com::Variant::byRef(&again)});
  // The bin reports the energy of its first added point, not the grid's 7.0.
  EXPECT_EQ(be.toDouble(), 7.1);
}

TEST_F(ConvergenceCalculator, ScatterAtAnEnergyRefusesAFilledArray) {
  add(7.0, 4);
  com::ComPtr<IConvergenceCalculator> direct;
  ASSERT_EQ(calculator->QueryInterface(IConvergenceCalculator::iid, direct.outVoid()), S_OK);
  // Called through the interface because the null and the preset array must reach the method as
  // they are.
  EXPECT_EQ(direct->GetScatterAtBe(7.0, nullptr), E_POINTER);
  com::SafeArray filled = com::SafeArray::vector(VT_I4, 1);
  SAFEARRAY* psa = filled.get();
  EXPECT_EQ(direct->GetScatterAtBe(7.0, &psa), E_INVALIDARG);
  // The refused array must stay in place, since the caller still owns it.
  EXPECT_EQ(psa, filled.get());
  double be = 0;
  EXPECT_EQ(direct->GetScatterAtIndex(7, &be, nullptr), E_POINTER);
}

}  // namespace
