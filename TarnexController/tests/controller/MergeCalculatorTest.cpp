/*
 * These tests drive the merge calculator as a script would, through late-bound calls on its
 * dispatch interface, and check what it reports back. Initialize fixes the energy window and the
 * detector geometry and has to come first; MergeData then adds detector reads centred on a binding
 * energy, and GetSpectrumData returns the merged points with the bounds of the filled range. The
 * fixture wraps these three calls and the property reads, so a test is a short sequence of them.
 * Refusals are checked by error text or HRESULT, often followed by a second look at the state to
 * show that nothing changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "engine/AnalyzerState.h"
#include "enginetesting/EngineFixture.h"
#include "ScriptError.h"
#include "com/Dispatch.h"
#include "interfaces/TarnexController.h"

namespace controller_test {
namespace {

const std::string Source = "TarnexController.MergeCalculator";

// A script client of the merge calculator, beside a running simulated instrument.
class MergeCalculatorTest : public controller::EngineTest {
 protected:
  // The driver is started before the calculator exists, so the tests run beside a live instrument
  // whose ports and resolution can be watched for interference.
  MergeCalculatorTest() {
    startDriver();
    calculator = com::createObject<IDispatch>("TarnexController.MergeCalculator");
  }

  static com::Variant doubles(const std::vector<double>& values) {
    return com::Variant::fromArray(com::SafeArray::of(VT_R8, values).Detach());
  }
  static com::Variant longs(const std::vector<LONG>& values) {
    return com::Variant::fromArray(com::SafeArray::of(VT_I4, values).Detach());
  }
  // The coefficients come third order first and first order last, so {0, 0, 0.25} describes
  // channels 0.25 wide. They are taken by value because the call passes them by reference and
  // needs a variable that lives until it returns. With the defaults the window runs from 100 to
  // 132.
  void initialize(com::Variant coefficients, LONG resolution = 2, double lowbe = 100, double ww = 32) {
    com::callMethod(
        calculator.get(), "Initialize",
        {com::Variant::byRef(&coefficients), com::Variant(resolution), com::Variant(lowbe), com::Variant(ww)});
  }
  // The count is passed apart from the array so that a test can make the two disagree; the
  // overload below derives it from the vector and keeps them equal.
  void merge(double cbe, LONG count, com::Variant data) {
    com::callMethod(calculator.get(), "MergeData",
                    {com::Variant(cbe), com::Variant(count), com::Variant::byRef(&data)});
  }
  void merge(double cbe, const std::vector<LONG>& data) { merge(cbe, static_cast<LONG>(data.size()), longs(data)); }
  // The filled points are the half-open index range from startValid up to, but not including,
  // firstInvalid. The -1 defaults are no valid index, so a result whose buffer could not be read
  // stands out from an empty spectrum.
  struct Spectrum {
    std::vector<LONG> points;
    LONG lowerBound = -1;
    LONG startValid = -1;
    LONG firstInvalid = -1;
  };
  Spectrum spectrum() {
    com::Variant buffer, start, end;
    com::callMethod(calculator.get(), "GetSpectrumData",
                    {com::Variant::byRef(&buffer), com::Variant::byRef(&start), com::Variant::byRef(&end)});
    Spectrum result;
    result.startValid = start.toLong();
    result.firstInvalid = end.toLong();
    // A result without an array keeps its two bounds but has no points, so tests that index the
    // points assert their number first.
    if (!buffer.isArray()) return result;
    SAFEARRAY* copy = nullptr;
    // The elements are read from a copy with an owner of its own, which leaves the returned
    // variant in charge of its own array.
    if (FAILED(SafeArrayCopy(buffer.parray, &copy))) return result;
    com::SafeArray owned(copy);
    result.lowerBound = owned.lbound();
    for (LONG i = owned.lbound(); i <= owned.ubound(); ++i) result.points.push_back(owned.at<LONG>(i));
    return result;
  }
  com::Variant get(std::string_view name) { return com::getProperty(calculator.get(), name); }
  template <class Call>
  std::string error(Call&& call) {
    return scriptError(Source, std::forward<Call>(call));
  }
  // Gives the bare HRESULT for refusals whose text does not matter. A call that succeeds yields
  // S_OK, so comparing with an error code also fails when nothing was thrown.
  static HRESULT failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const com::ComError& e) { return e.hr(); }
    return S_OK;
  }
  // One count per channel, 1 … 128 from the first value on.
  static std::vector<LONG> ramp() {
    std::vector<LONG> values(128);
    std::iota(values.begin(), values.end(), 1);
    return values;
  }

  com::ComPtr<IDispatch> calculator;
};

// The step is the window width divided by the 128 points: 32 / 128 = 0.25, which here equals the
// channel width.
TEST_F(MergeCalculatorTest, TakesItsGeometryFromTheArgumentsAndItsOwnResolution) {
  initialize(doubles({0, 0, 0.25}), 2, 100, 32);
  EXPECT_DOUBLE_EQ(get("Stepsize").toDouble(), 0.25);
  EXPECT_EQ(get("PointsInSpectrum").toLong(), 128);
  EXPECT_DOUBLE_EQ(get("Lowbe").toDouble(), 100);
  EXPECT_DOUBLE_EQ(get("WindowWidth").toDouble(), 32);
  EXPECT_EQ(get("resolution").toLong(), 2);
}

TEST_F(MergeCalculatorTest, NeverTouchesTheInstrumentNorTheProcesssResolution) {
  const USHORT resolution = controller::analyzerState().resolution;
  const unsigned boardResolution = boards_->resolution();
  // Journalling covers the whole cycle of initialize, merge and read-out, so a single port access
  // in any of the three would leave the journal non-empty.
  boards_->setJournalling(true);
  initialize(doubles({0, 0, 0.25}), 4, 100, 32);
  merge(116, ramp());
  spectrum();
  boards_->setJournalling(false);
  EXPECT_EQ(get("resolution").toLong(), 4);
  EXPECT_EQ(controller::analyzerState().resolution, resolution);
  EXPECT_EQ(boards_->resolution(), boardResolution);
  EXPECT_TRUE(boards_->portAccesses().empty());
}

TEST_F(MergeCalculatorTest, BeforeInitializeEveryMemberIsRefused) {
  const char* text = "MergeCalculator: not properly initialized";
  for (const char* property : {"Lowbe", "WindowWidth", "PointsInSpectrum", "Stepsize", "resolution"}) {
    SCOPED_TRACE(property);
    EXPECT_EQ(error([&] { get(property); }), text);
  }
  EXPECT_EQ(error([&] { spectrum(); }), text);
  EXPECT_EQ(error([&] { merge(116, ramp()); }), text);
}

// An empty spectrum is marked by crossed bounds: the start is the last index, 127, and the end is
// 0, so a loop from one to the other does nothing. The buffer still has its full 128 points, all
// zero.
TEST_F(MergeCalculatorTest, EmptyBeforeAnyRead) {
  initialize(doubles({0, 0, 0.25}));
  const Spectrum empty = spectrum();
  EXPECT_EQ(empty.lowerBound, 0);
  EXPECT_EQ(empty.points, std::vector<LONG>(128, 0));
  EXPECT_EQ(empty.startValid, 127);
  EXPECT_EQ(empty.firstInvalid, 0);
}

// With channels as wide as the points, a read centred on the window fills it point for point:
// the first value lies at the detector's high end and the spectrum comes highest point first.
TEST_F(MergeCalculatorTest, ACentredReadFillsTheWindowPointForPoint) {
  initialize(doubles({0, 0, 0.25}));
  merge(116, ramp());
  const Spectrum merged = spectrum();
  EXPECT_EQ(merged.points, ramp());
  EXPECT_EQ(merged.startValid, 0);
  EXPECT_EQ(merged.firstInvalid, 128);
}

// A read centred on 100 spans 84 to 116, and only its part above 100 lies in the window. As the
// buffer starts at 132 and falls by 0.25 per point, 116 is reached at index 64. That is where the
// first value, 1, lands; index 127 gets 64.
TEST_F(MergeCalculatorTest, AReadAtTheLowEdgeFillsTheUpperHalfOfTheBuffer) {
  initialize(doubles({0, 0, 0.25}));
  merge(100, ramp());
  const Spectrum merged = spectrum();
  ASSERT_EQ(merged.points.size(), 128u);
  for (int j = 0; j < 128; ++j) EXPECT_EQ(merged.points[j], j < 64 ? 0 : j - 63) << j;
  EXPECT_EQ(merged.startValid, 64);
  EXPECT_EQ(merged.firstInvalid, 128);
}

// Four values in 128 channels leave (128 - 4) / 2 = 62 on either side. Indexes 0 to 61 hold 5,
// indexes 62 to 65 hold 5 to 8 (62 - 57 = 5), and the rest hold 8.
TEST_F(MergeCalculatorTest, AShortReadIsCentredAndPaddedWithItsEndValues) {
  initialize(doubles({0, 0, 0.25}));
  merge(116, {5, 6, 7, 8});  // pad 62: the low channels repeat 8, the high ones 5
  const Spectrum merged = spectrum();
  ASSERT_EQ(merged.points.size(), 128u);
  for (int j = 0; j < 128; ++j) EXPECT_EQ(merged.points[j], j < 62 ? 5 : j < 66 ? j - 57 : 8) << j;
}

TEST_F(MergeCalculatorTest, ReadsOutsideTheWindowAreRefusedAndChangeNothing) {
  initialize(doubles({0, 0, 0.25}));
  // Merging at the edge first gives the later comparison a spectrum with content, so a refused
  // read that cleared or added something would show.
  merge(132, ramp());  // the high edge is inside
  const Spectrum before = spectrum();
  for (double cbe : {99.99, 132.01}) {
    SCOPED_TRACE(cbe);
    EXPECT_EQ(error([&] { merge(cbe, ramp()); }), "TMergeCalculator::MergeDataIn: be out of range");
  }
  const Spectrum after = spectrum();
  EXPECT_EQ(after.points, before.points);
  EXPECT_EQ(after.startValid, before.startValid);
  EXPECT_EQ(after.firstInvalid, before.firstInvalid);
}

TEST_F(MergeCalculatorTest, InitializeAgainDiscardsWhatWasMerged) {
  initialize(doubles({0, 0, 0.25}));
  merge(116, ramp());
  // Every argument differs from the first call, so a value left over from it would be noticed: the
  // new step is 16 / 128 = 0.125.
  initialize(doubles({0, 0, 0.125}), 1, 200, 16);
  EXPECT_EQ(get("resolution").toLong(), 1);
  EXPECT_DOUBLE_EQ(get("Stepsize").toDouble(), 0.125);
  const Spectrum fresh = spectrum();
  EXPECT_EQ(fresh.points, std::vector<LONG>(128, 0));
  EXPECT_EQ(fresh.startValid, 127);
}

// Each case spoils one argument and keeps the others valid. The HRESULT is checked in all of them;
// an empty text means that the description is not compared.
TEST_F(MergeCalculatorTest, BadInitializeArgumentsAreRefused) {
  struct Case {
    const char* what;
    com::Variant coefficients;
    LONG resolution;
    double ww;
    HRESULT hr;
    const char* text;
  };
  const char* invalid = "TMergeCalculatorImpl::Initialize -- invalid detector coefficient array";
  const Case cases[] = {
      {"two coefficients", doubles({0, 0.25}), 2, 32, E_INVALIDARG, ""},
      {"four coefficients", doubles({0, 0, 0.25, 1}), 2, 32, E_INVALIDARG, ""},
      {"two dimensions", com::Variant::fromArray(com::SafeArray(VT_R8, {{3, 0}, {1, 0}}).Detach()), 2, 32,
       DISP_E_EXCEPTION, invalid},
      {"integers", longs({0, 0, 1}), 2, 32, DISP_E_EXCEPTION, invalid},
      {"resolution 5", doubles({0, 0, 0.25}), 5, 32, E_INVALIDARG, ""},
      {"resolution -1", doubles({0, 0, 0.25}), -1, 32, E_INVALIDARG, ""},
      {"no width", doubles({0, 0, 0.25}), 2, 0, E_INVALIDARG, ""},
      {"channels of no width", doubles({0, 0, 0}), 2, 32, DISP_E_EXCEPTION, "Detector ComputeMergeC: ichw < 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // A normal return reaches the failure on the next line, since a refusal leaves the block as
      // an exception.
      initialize(c.coefficients, c.resolution, 100, c.ww);
      ADD_FAILURE() << "accepted";
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.hr(), c.hr);
      if (*c.text) { EXPECT_EQ(e.description(), c.text); }
    }
  }
}

// Arguments whose merge would not fit a spectrum of 65535 points, or that are not numbers, are
// refused before anything is built: the calculator made before stays.
TEST_F(MergeCalculatorTest, HostileInitializeArgumentsAreRefusedBeforeBuilding) {
  struct Case {
    const char* what;
    std::vector<double> coefficients;
    double lowbe;
    double ww;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const char* tooNarrow =
      "TMergeCalculatorImpl::Initialize -- WindowWidth too small: the detector would span over "
      "65535 points";
  const char* notFinite = "TMergeCalculatorImpl::Initialize -- Lowbe, WindowWidth and the coefficients must be finite";
  // The detector covers 128 channels of 0.25, or 32. A window of 0.0625 has steps of 0.0625 / 128,
  // so the detector would span 32 * 128 / 0.0625 = 65536 points, one over the limit.
  const Case cases[] = {
      {"a micro-electronvolt window", {0, 0, 0.25}, 100, 1e-6, tooNarrow},
      {"the smallest window", {0, 0, 0.25}, 100, std::numeric_limits<double>::denorm_min(), tooNarrow},
      {"one point too narrow", {0, 0, 0.25}, 100, 0.0625, tooNarrow},
      {"megavolt channels", {0, 0, 1e6}, 100, 32, tooNarrow},
      {"a cubic term beyond any energy", {1e300, 0, 0.25}, 100, 32, tooNarrow},
      {"an infinite window", {0, 0, 0.25}, 100, inf, notFinite},
      {"no low energy", {0, 0, 0.25}, nan, 32, notFinite},
      {"an infinitely low energy", {0, 0, 0.25}, -inf, 32, notFinite},
      {"no first-order coefficient", {0, 0, nan}, 100, 32, notFinite},
      {"an infinite third-order coefficient", {inf, 0, 0.25}, 100, 32, notFinite},
  };
  initialize(doubles({0, 0, 0.25}), 2, 100, 32);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Resolution 3 differs from the 2 set up before the loop, so the checks after each refusal
      // would notice even a partly applied call.
      initialize(doubles(c.coefficients), 3, c.lowbe, c.ww);
      ADD_FAILURE() << "accepted";
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
      EXPECT_EQ(e.description(), c.text);
      EXPECT_EQ(e.source(), Source);
    }
    EXPECT_EQ(get("resolution").toLong(), 2);
    EXPECT_DOUBLE_EQ(get("Stepsize").toDouble(), 0.25);
  }
}

// A window just wide enough for the detector to span 65,431 points.
TEST_F(MergeCalculatorTest, TheNarrowestWindowsAreMerged) {
  // The detector's 32 divided by steps of 0.0626 / 128 gives about 65,431 points, just below the
  // limit. One channel of 0.25 is about four times as wide as the whole window.
  initialize(doubles({0, 0, 0.25}), 2, 100, 0.0626);
  merge(100.0313, std::vector<LONG>(128, 60000));
  const Spectrum merged = spectrum();
  ASSERT_EQ(merged.points.size(), 128u);
  EXPECT_TRUE(std::all_of(merged.points.begin(), merged.points.end(), [](LONG point) { return point > 0; }));
  EXPECT_EQ(merged.startValid, 0);
  EXPECT_EQ(merged.firstInvalid, 128);
}

// Far from zero the energies step by more than a point: a centre that rounds past the scanned
// steps is refused like one outside the window.
TEST_F(MergeCalculatorTest, CentresTheEnergiesCannotPlaceAreRefused) {
  // Doubles near 1e5 are about 1.46e-11 apart, while a step is 1e-10 / 128, or about 7.8e-13, so
  // neighbouring energies lie some 19 points apart. Adding 1e-10 rounds to seven such spacings,
  // about 1.02e-10, which is past the width of the window.
  initialize(doubles({0, 0, 1e-16}), 2, 1e5, 1e-10);
  EXPECT_EQ(error([&] { merge(1e5 + 1e-10, ramp()); }), "TMergeCalculator::MergeDataIn: be out of range");
  EXPECT_EQ(spectrum().points, std::vector<LONG>(128, 0));
  merge(1e5, ramp());
  EXPECT_EQ(spectrum().startValid, 127);
}

TEST_F(MergeCalculatorTest, BadReadsAreRefused) {
  initialize(doubles({0, 0, 0.25}));
  // A count larger than the array and an empty read are refused by HRESULT, and an array of
  // doubles by text. The spectrum is read last to show that none of the three left anything
  // behind.
  EXPECT_EQ(failure([&] { merge(116, 5, longs({1, 2, 3, 4})); }), E_INVALIDARG);
  EXPECT_EQ(failure([&] { merge(116, 0, com::Variant::fromArray(com::SafeArray::vector(VT_I4, 0).Detach())); }),
            E_INVALIDARG);
  EXPECT_EQ(error([&] { merge(116, 3, doubles({1, 2, 3})); }), "MergeCalculator::MergeData -- invalid data array");
  EXPECT_EQ(spectrum().points, std::vector<LONG>(128, 0));
}

}  // namespace
}  // namespace controller_test
