/*
 * Checks the four peak search coefficients that are read and written through parameter objects but
 * stored once for the whole process. The tests write through one object and read back through the
 * same object, a later one or PeakSearchCoeffs, so they depend on the defaults being restored
 * after each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "spectrelcore/PeakSearch.h"
#include "SpectrelModule.h"

namespace {

class PeakSearchParamsTest : public testing::Test {
 protected:
  // The values outlive the parameter objects, so without this a test's coefficients would leak
  // into the next one.
  void TearDown() override { RestorePeakSearchDefaults(); }

  static com::ComPtr<IPeakSearchParams> newParams() {
    return com::createObject<IPeakSearchParams>("Spectrel.PeakSearchParams");
  }
  static double read(HRESULT (IPeakSearchParams::*get)(double*), IPeakSearchParams* params) {
    double value = 0;
    EXPECT_EQ((params->*get)(&value), S_OK);
    return value;
  }
};

TEST_F(PeakSearchParamsTest, ValuesAreKeptInSinglePrecision) {
  auto params = newParams();
  ASSERT_EQ(params->put_IncCoeff(1.3), S_OK);
  // 1.3 has no exact float form; the stored float widens to this double, so comparing with 1.3
  // itself would fail.
  EXPECT_EQ(read(&IPeakSearchParams::get_IncCoeff, params.get()), 1.2999999523162842);
  EXPECT_EQ(PeakSearchCoeffs().IncCoeff, 1.3f);
}

TEST_F(PeakSearchParamsTest, EveryObjectSharesTheProcessValues) {
  auto first = newParams();
  ASSERT_EQ(first->put_IncCoeff(2.0), S_OK);
  ASSERT_EQ(first->put_EdgeCoeff(4.0), S_OK);
  ASSERT_EQ(first->put_MultipletDeltaChCoeff(1.5), S_OK);
  ASSERT_EQ(first->put_SdCoeff(10.0), S_OK);
  // Releasing the first object before creating the second proves that the values do not live in
  // the object.
  first.reset();

  auto second = newParams();
  EXPECT_EQ(read(&IPeakSearchParams::get_IncCoeff, second.get()), 2.0);
  EXPECT_EQ(read(&IPeakSearchParams::get_EdgeCoeff, second.get()), 4.0);
  EXPECT_EQ(read(&IPeakSearchParams::get_MultipletDeltaChCoeff, second.get()), 1.5);
  EXPECT_EQ(read(&IPeakSearchParams::get_SdCoeff, second.get()), 10.0);
}

TEST_F(PeakSearchParamsTest, RestoreDefaultsSetsAllFourBack) {
  auto params = newParams();
  ASSERT_EQ(params->put_IncCoeff(9.0), S_OK);
  ASSERT_EQ(params->put_EdgeCoeff(9.0), S_OK);
  ASSERT_EQ(params->put_MultipletDeltaChCoeff(9.0), S_OK);
  ASSERT_EQ(params->put_SdCoeff(9.0), S_OK);
  ASSERT_EQ(params->RestoreDefaults(), S_OK);
  // The casts repeat the float rounding of the store; 3.0 and 2.5 are exact in both types and need
  // none.
  EXPECT_EQ(read(&IPeakSearchParams::get_IncCoeff, params.get()), static_cast<double>(1.3f));
  EXPECT_EQ(read(&IPeakSearchParams::get_EdgeCoeff, params.get()), 3.0);
  EXPECT_EQ(read(&IPeakSearchParams::get_MultipletDeltaChCoeff, params.get()), 2.5);
  EXPECT_EQ(read(&IPeakSearchParams::get_SdCoeff, params.get()), static_cast<double>(21.166f));
}

TEST_F(PeakSearchParamsTest, NullTargetsAreRefused) {
  auto params = newParams();
  EXPECT_EQ(params->get_IncCoeff(nullptr), E_POINTER);
  EXPECT_EQ(params->get_EdgeCoeff(nullptr), E_POINTER);
  EXPECT_EQ(params->get_MultipletDeltaChCoeff(nullptr), E_POINTER);
  EXPECT_EQ(params->get_SdCoeff(nullptr), E_POINTER);
}

}  // namespace
