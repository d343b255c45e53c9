/*
 * Runs the spectrum dataset through its COM interfaces and checks what its operations give: sums,
 * resampling, alignment, smoothing, calculus, backgrounds and satellite subtraction. The usual
 * path is to build a small dataset through the engine, call one operation, take over the raw
 * pointer it hands back, and read counts, grid, transform and history from the result. Operations
 * that return a dataset leave their source's counts alone, while alignment and satellite
 * subtraction change a dataset in place. Failures are checked both by HRESULT and, where one is
 * raised, by the COM error information that goes with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "SerialNumbers.h"
#include "SpectrelModule.h"
#include "testing/MachineRootTest.h"

namespace {

using Counts = std::vector<LONG>;

// Expected word for word from both alignment and satellite subtraction when the dataset they would
// change is locked.
constexpr const char* kLocked = "SpectrumDataset is locked. Write access denied.";
constexpr LONG kMax = std::numeric_limits<LONG>::max();
constexpr LONG kMin = std::numeric_limits<LONG>::min();

using Dataset = com::ComPtr<ISpectrumDataset2>;

// Counts are stored from the highest energy down: with n counts, index i lies at lowBe + (n - 1 -
// i) * dBe. Ten counts from 100 in steps of 1 put index 0 at 109 and index 9 at 100. Nearly every
// expected array below depends on this order.
Dataset newDataset(const Counts& counts, double lowBe, double dBe, const char* history = "h") {
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  com::SafeArray data = com::SafeArray::of<LONG>(VT_I4, counts);
  com::ComPtr<ISpectrumDataset> dataset;
  // A non-fatal check, because the ASSERT macros need a function that returns void and this one
  // returns the dataset.
  EXPECT_EQ(engine->CreateSpectrumDataset(lowBe, dBe, static_cast<LONG>(counts.size()), 1, 1, 0, com::Bstr(history),
                                          data.get(), dataset.out()),
            S_OK);
  return dataset.query<ISpectrumDataset2>();
}

// Takes over the one reference an operation returns, without adding another, then asks for the
// wider interface. Call it exactly once for each returned pointer: a second call would release the
// same reference twice. The raw pointer is good only while the returned holder, or another
// reference, lives.
Dataset derived(ISpectrumDataset* dataset) {
  com::ComPtr<ISpectrumDataset> held = com::ComPtr<ISpectrumDataset>::attach(dataset);
  return held.query<ISpectrumDataset2>();
}

Counts countsOf(ISpectrumDataset* dataset) {
  com::Variant data;
  EXPECT_EQ(dataset->get_Data(&data), S_OK);
  // Detach empties the variant, so the array has a single owner and is freed once, by the
  // SafeArray.
  com::SafeArray array(data.Detach().parray);
  Counts values;
  // The upper bound of a SAFEARRAY is itself a valid index, hence the inclusive comparison.
  for (LONG i = array.lbound(); i <= array.ubound(); ++i) values.push_back(array.at<LONG>(i));
  return values;
}

std::string historyOf(ISpectrumDataset* dataset) {
  com::Bstr history;
  EXPECT_EQ(dataset->get_History(history.out()), S_OK);
  return history.str();
}

double lowBeOf(ISpectrumDataset* dataset) {
  double value = 0;
  EXPECT_EQ(dataset->get_LowBe(&value), S_OK);
  return value;
}

double dBeOf(ISpectrumDataset* dataset) {
  double value = 0;
  EXPECT_EQ(dataset->get_DBe(&value), S_OK);
  return value;
}

// The defaulted comparison is exact for all four doubles, so whole-transform checks suit values
// that come out without rounding error. Elsewhere in the alignment tests the members are compared
// one by one with a tolerance.
struct Transform {
  double beShift, xShift, yOffset, yScale;
  bool operator==(const Transform&) const = default;
};

Transform transformOf(ISpectrumDataset* dataset) {
  Transform t{};
  dataset->get_BEShift(&t.beShift);
  dataset->get_XShift(&t.xShift);
  dataset->get_YOffset(&t.yOffset);
  dataset->get_YScale(&t.yScale);
  return t;
}

// The identity: counts are transformed as (c + yOffset) * yScale, so the offset rests at 0 and the
// scale at 1.
constexpr Transform kDefaultTransform{0.0, 0.0, 0.0, 1.0};

// The error information must be taken right after the failing call, since another COM call could
// replace it. The interface identifier is part of the check: dataset operations report
// ISpectrumDataset, while satellite subtraction reports ISpectrumDataset2 and has to pass that in.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void expectError(HRESULT hr, const std::string& message, const IID& iid = IID_ISpectrumDataset) {
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << message;
  auto error = com::takeErrorInfo();
  ASSERT_TRUE(error) << message;
  EXPECT_EQ(error->description, message);
  EXPECT_EQ(error->iid, iid);
  EXPECT_EQ(error->source, "Spectrel.SpectrumDataset");
}

// Add and Subtract.

TEST(DatasetAdd, ADatasetAddedToItselfDoublesOverAllPoints) {
  // Restarting the numbering makes the identity predictable: the source takes 1 and the sum takes
  // 2.
  spectrel::resetSerialNumbers();
  Dataset a = newDataset({1, -2, 3, 400}, 100.0, 0.5, "raw");
  ISpectrumDataset* sum = nullptr;
  ASSERT_EQ(a->Add(a.get(), &sum), S_OK);
  Dataset result = derived(sum);
  EXPECT_EQ(countsOf(result.get()), (Counts{2, -4, 6, 800}));
  EXPECT_EQ(historyOf(result.get()), "SumOf(raw,raw)");
  EXPECT_EQ(lowBeOf(result.get()), 100.0);
  EXPECT_EQ(dBeOf(result.get()), 0.5);
  LONG id = 0;
  result->get_ID(&id);
  EXPECT_EQ(id, 2);
}

TEST(DatasetAdd, GridsInPhaseAreCombinedPointForPoint) {
  const Counts mine = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  const Counts theirs = {0, 1000, 0, 1000, 0, 1000, 0, 1000, 0, 1000};
  // Less than a thousandth of a step beyond two whole steps: no resampling.
  Dataset a = newDataset(mine, 100.0, 1.0, "a");
  // The offset between the grids is 2.0005 steps, so the phase error is 0.0005 of a step and the
  // counts are paired as they stand.
  Dataset b = newDataset(theirs, 102.0005, 1.0, "b");
  ISpectrumDataset* sum = nullptr;
  ASSERT_EQ(a->Add(b.get(), &sum), S_OK);
  Dataset result = derived(sum);
  // Seven points from 108.0005 down to 102.0005: this index k+1 meets the other's index k+3.
  Counts expected;
  // At k = 0 this pairs 20 at 108 with 1000 at 108.0005 and gives 1020; at k = 6 it pairs 80 at
  // 102 with 1000 at 102.0005 and gives 1080. The result keeps the other operand's low end,
  // 102.0005, not this grid's 102.
  for (std::size_t k = 0; k < 7; ++k) expected.push_back(mine[k + 1] + theirs[k + 3]);
  EXPECT_EQ(countsOf(result.get()), expected);
  EXPECT_EQ(lowBeOf(result.get()), 102.0005);
  EXPECT_EQ(historyOf(result.get()), "SumOf(a,b)");
}

TEST(DatasetAdd, GridsOutOfPhaseResampleTheOtherOperandFirst) {
  struct Case {
    double otherLow;
    double otherStep;
    double low;  // the first point of this grid at or above the other's low end
    LONG count;  // a resampled count keeps the counts per eV
    std::size_t points;
  };
  // The first grid is half a step out. The second falls 0.0005 short of a whole step and is still
  // resampled, so the tolerance holds only just above a whole step. The third is in phase at its
  // low end but has another step, and 1000000 / 1.0001 gives 999900. This grid ends at 109, so
  // starting at 103 leaves seven points and starting at 102 leaves eight.
  const Case cases[] = {
      {102.5, 1.0, 103.0, 1000000, 7}, {102.9995, 1.0, 103.0, 1000000, 7}, {102.0, 1.0001, 102.0, 999900, 8}};
  for (const Case& c : cases) {
    Dataset a = newDataset(Counts(10, 0), 100.0, 1.0);
    Dataset b = newDataset(Counts(10, 1000000), c.otherLow, c.otherStep);
    ISpectrumDataset* sum = nullptr;
    ASSERT_EQ(a->Add(b.get(), &sum), S_OK) << c.otherLow;
    Dataset result = derived(sum);
    EXPECT_EQ(lowBeOf(result.get()), c.low) << c.otherLow;
    EXPECT_EQ(countsOf(result.get()), Counts(c.points, c.count)) << c.otherLow;
  }
}

TEST(DatasetSubtract, UsesTheOperandsTransformButOnlyThisDatasetsShift) {
  Dataset a = newDataset({100, 100, 100, 100, 100, 100}, 10.0, 1.0, "a");
  // If this shift did enter, the grid would run 18..23 and miss the other's 12..17 altogether, so
  // the call would fail instead of giving five points.
  ASSERT_EQ(a->put_XShift(7.0), S_OK);  // ignored: only BEShift of this dataset enters
  // This dataset's own offset and scale must not touch its counts, which enter the difference as
  // plain 100s.
  ASSERT_EQ(a->put_YOffset(1000.0), S_OK);
  ASSERT_EQ(a->put_YScale(3.0), S_OK);
  ASSERT_EQ(a->put_BEShift(1.0), S_OK);  // this grid: 11..16
  Dataset b = newDataset({1, 2, 3, 4, 5, 6}, 10.0, 1.0, "b");
  ASSERT_EQ(b->put_BEShift(1.0), S_OK);
  ASSERT_EQ(b->put_XShift(1.0), S_OK);  // other grid: 12..17
  ASSERT_EQ(b->put_YOffset(10.0), S_OK);
  ASSERT_EQ(b->put_YScale(2.0), S_OK);
  ISpectrumDataset* difference = nullptr;
  ASSERT_EQ(a->Subtract(b.get(), &difference), S_OK);
  Dataset result = derived(difference);
  // Overlap 12..16: this indices 0..4 meet the other's indices 1..5 transformed (c + 10) * 2.
  EXPECT_EQ(countsOf(result.get()), (Counts{100 - 24, 100 - 26, 100 - 28, 100 - 30, 100 - 32}));
  EXPECT_EQ(lowBeOf(result.get()), 12.0);
  // The shifts are already in the low end of 12 and the operand's offset and scale are already in
  // the counts, so a transform left on the result would apply them twice.
  EXPECT_EQ(transformOf(result.get()), kDefaultTransform);
  EXPECT_EQ(historyOf(result.get()), "DifferenceOf(a,b)");
}

// Out-of-range results stop at the limit instead of wrapping: kMax + 1 stays kMax, kMin - 1 stays
// kMin, and 1 - kMin, one more than 2^31, becomes kMax. Neighbouring values such as kMax - 1 show
// that results within range stay exact.
TEST(DatasetSubtract, SumsAndDifferencesSaturateAtTheCountLimits) {
  Dataset high = newDataset({kMax, kMax, 1}, 0.0, 1.0);
  Dataset low = newDataset({kMin, 1, kMin}, 0.0, 1.0);
  Dataset ones = newDataset({1, -1, -1}, 0.0, 1.0);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(high->Add(ones.get(), &result), S_OK);
  // The temporary holder lives to the end of the full expression, long enough to read the counts,
  // and then frees the dataset. The stale pointer left in result is simply overwritten by the next
  // call.
  EXPECT_EQ(countsOf(derived(result).get()), (Counts{kMax, kMax - 1, 0}));
  ASSERT_EQ(low->Subtract(ones.get(), &result), S_OK);
  EXPECT_EQ(countsOf(derived(result).get()), (Counts{kMin, 2, kMin + 1}));
  ASSERT_EQ(high->Subtract(low.get(), &result), S_OK);
  EXPECT_EQ(countsOf(derived(result).get()), (Counts{kMax, kMax - 1, kMax}));
}

TEST(DatasetSubtract, SpectraWithoutOverlapAreRefused) {
  Dataset a = newDataset({1, 2, 3}, 100.0, 1.0);
  Dataset touching = newDataset({1, 2, 3}, 103.0, 1.0);  // its low end is a's top
  Dataset below = newDataset({1, 2, 3}, 90.0, 1.0);
  ISpectrumDataset* result = nullptr;
  expectError(a->Subtract(touching.get(), &result),
              "TSpectrumDatasetImpl::Subtract: spectra must have an area of overlap");
  expectError(a->Add(touching.get(), &result), "TSpectrumDatasetImpl::Add: spectra must have an area of overlap");
  expectError(a->Add(below.get(), &result), "TSpectrumDatasetImpl::Add: spectra must have an area of overlap");
  // Each refusal has left the caller's pointer as it was. The two calls that follow check null
  // arguments, which give a plain E_POINTER.
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(a->Add(nullptr, &result), E_POINTER);
  EXPECT_EQ(a->Subtract(a.get(), nullptr), E_POINTER);
}

// Copies of one dataset.

TEST(DatasetClone, CopiesTheSettingsButNotTheIdentityLockOrChildren) {
  spectrel::resetSerialNumbers();
  // The settings are given values unlike those a new dataset reports, so that a copied value and a
  // fresh one can be told apart further down.
  Dataset a = newDataset({1, 2, 3}, 50.0, 0.25, "raw");
  ASSERT_EQ(a->put_Name(com::Bstr("C 1s")), S_OK);
  ASSERT_EQ(a->put_Recipe(com::Bstr("r")), S_OK);
  ASSERT_EQ(a->put_Cycle(4), S_OK);
  ASSERT_EQ(a->put_GroupID(9), S_OK);
  ASSERT_EQ(a->put_Resolution(7), S_OK);
  ASSERT_EQ(a->put_BEShift(1.5), S_OK);
  ASSERT_EQ(a->put_XShift(-0.5), S_OK);
  ASSERT_EQ(a->put_YOffset(3.0), S_OK);
  ASSERT_EQ(a->put_YScale(2.0), S_OK);
  ASSERT_EQ(a->put_SensFactorExp(0.6), S_OK);
  ASSERT_EQ(a->put_Visible(VARIANT_FALSE), S_OK);
  ASSERT_EQ(a->put_SpotType(3), S_OK);
  ASSERT_EQ(a->put_SatelliteSubtracted(VARIANT_TRUE), S_OK);
  ASSERT_EQ(a->put_Tag(com::Variant(5)), S_OK);
  ASSERT_EQ(a->put_IsTemp(VARIANT_FALSE), S_OK);
  ASSERT_EQ(a->put_DRow(8), S_OK);
  ASSERT_EQ(a->put_DStatus(VARIANT_TRUE), S_OK);
  com::ComPtr<IPropertyList> properties;
  a->get_Properties(properties.out());
  ASSERT_EQ(properties->Add(com::Bstr("key"), com::Variant("value")), S_OK);
  // The lock goes on last, after the setters, and cloning must still succeed because it only reads
  // the locked source.
  ASSERT_EQ(a->put_Locked(VARIANT_TRUE), S_OK);

  ISpectrumDataset* copy = nullptr;
  ASSERT_EQ(a->Clone(&copy), S_OK);
  Dataset clone = derived(copy);
  EXPECT_EQ(countsOf(clone.get()), (Counts{1, 2, 3}));
  EXPECT_EQ(historyOf(clone.get()), "CloneOf(raw)");
  EXPECT_EQ(lowBeOf(clone.get()), 50.0);
  EXPECT_EQ(dBeOf(clone.get()), 0.25);
  EXPECT_EQ(transformOf(clone.get()), (Transform{1.5, -0.5, 3.0, 2.0}));
  com::Bstr text;
  clone->get_Name(text.out());
  EXPECT_EQ(text, "C 1s");
  clone->get_Recipe(text.out());
  EXPECT_EQ(text, "r");
  LONG number = 0;
  clone->get_Cycle(&number);
  EXPECT_EQ(number, 4);
  clone->get_GroupID(&number);
  EXPECT_EQ(number, 9);
  clone->get_Resolution(&number);
  EXPECT_EQ(number, 7);
  clone->get_SpotType(&number);
  EXPECT_EQ(number, 3);
  double value = 0;
  clone->get_SensFactorExp(&value);
  EXPECT_EQ(value, 0.6);
  VARIANT_BOOL flag = 0;
  clone->get_Visible(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  clone->get_SatelliteSubtracted(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);

  // From here on the clone must show its own state, not the source's: a new identity, an empty tag
  // instead of 5, row 0 instead of 8, temporary again, unlocked, and no properties although the
  // source has one.
  clone->get_ID(&number);
  EXPECT_EQ(number, 2);
  com::Variant tag;
  clone->get_Tag(&tag);
  EXPECT_TRUE(tag.isEmpty());
  clone->get_IsTemp(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  clone->get_DRow(&number);
  EXPECT_EQ(number, 0);
  clone->get_DStatus(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  clone->get_Locked(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  com::ComPtr<IPropertyList> cloneProperties;
  clone->get_Properties(cloneProperties.out());
  // Starting at -1 keeps a getter that writes nothing from passing as an empty list.
  LONG count = -1;
  cloneProperties->get_Count(&count);
  EXPECT_EQ(count, 0);
}

// Clone wants the result pointer to be null on entry and otherwise leaves it untouched. Other
// operations in these tests accept a pointer still set from an earlier call, so code that reuses
// one variable must clear it before Clone.
TEST(DatasetClone, RefusesAnOccupiedResult) {
  Dataset a = newDataset({1, 2}, 0.0, 1.0);
  ISpectrumDataset* occupied = a.get();
  EXPECT_EQ(a->Clone(&occupied), E_INVALIDARG);
  EXPECT_EQ(occupied, a.get());
  EXPECT_EQ(a->Clone(nullptr), E_POINTER);
}

// The history records the constant with its sign. The third count would be kMin + 2 - 5, below the
// range, and stops at kMin. Reading the source at the end shows that neither call changed it.
TEST(DatasetBckgSubtract, TakesTheConstantOffEveryCount) {
  Dataset a = newDataset({10, 0, kMin + 2}, 0.0, 1.0, "raw");
  ASSERT_EQ(a->put_Name(com::Bstr("n")), S_OK);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->BckgSubtract(5, &result), S_OK);
  Dataset shifted = derived(result);
  EXPECT_EQ(countsOf(shifted.get()), (Counts{5, -5, kMin}));
  EXPECT_EQ(historyOf(shifted.get()), "BackgroundSubtractOf(raw, 5)");
  com::Bstr name;
  shifted->get_Name(name.out());
  EXPECT_EQ(name, "n");
  ASSERT_EQ(a->BckgSubtract(-7, &result), S_OK);
  EXPECT_EQ(historyOf(derived(result).get()), "BackgroundSubtractOf(raw, -7)");
  EXPECT_EQ(countsOf(a.get()), (Counts{10, 0, kMin + 2}));
}

// Truncation is toward zero, so negative products are not rounded like positive ones: 3 * 2.7 +
// 0.5 = 8.6 gives 8, but -3 * 2.7 + 0.5 = -7.6 gives -7. Products beyond the range stop at the
// limits. The history shows the factor cut to a whole number, so 0.5 reads as 0 and 1e10 as
// 2147483647.
TEST(DatasetScale, RoundsByAddingOneHalfAndTruncating) {
  struct Case {
    double factor;
    Counts expected;
    const char* history;
  };
  const Case cases[] = {
      {0.5, {2, -1, 0, 5}, "ScaleOf(raw, 0)"},
      {2.7, {8, -7, 0, 27}, "ScaleOf(raw, 2)"},
      {-2.7, {-7, 8, 0, -26}, "ScaleOf(raw, -2)"},
      {1e10, {kMax, kMin, 0, kMax}, "ScaleOf(raw, 2147483647)"},
  };
  Dataset a = newDataset({3, -3, 0, 10}, 0.0, 1.0, "raw");
  for (const Case& c : cases) {
    ISpectrumDataset* result = nullptr;
    ASSERT_EQ(a->Scale(c.factor, &result), S_OK);
    Dataset scaled = derived(result);
    EXPECT_EQ(countsOf(scaled.get()), c.expected) << c.factor;
    EXPECT_EQ(historyOf(scaled.get()), c.history);
  }
}

// Resampling.

TEST(DatasetResample, OntoItsOwnGridDropsTheLastPoint) {
  // The shift of 2 moves the grid to 202..204.5. The point dropped is the one at the top energy,
  // 204.5, which is stored first, so the 5 at index 0 disappears and the other counts come back
  // unchanged.
  Dataset a = newDataset({5, 80, 3, 12, 40, 7}, 200.0, 0.5, "raw");
  ASSERT_EQ(a->put_BEShift(2.0), S_OK);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->ResampleSpectrum(202.0, 0.5, VARIANT_TRUE, &result), S_OK);
  Dataset resampled = derived(result);
  EXPECT_EQ(countsOf(resampled.get()), (Counts{80, 3, 12, 40, 7}));
  EXPECT_EQ(lowBeOf(resampled.get()), 202.0);
  EXPECT_EQ(transformOf(resampled.get()), kDefaultTransform);
  EXPECT_EQ(historyOf(resampled.get()), "ResampledSpectrumOf(raw)");
}

// Resampling keeps counts per eV: 10 counts in a 1 eV step become 20 in a 2 eV step. The source
// runs 100..110 and the new points are 100, 102, 104, 106 and 108, with the top energy again left
// out.
TEST(DatasetResample, OntoTwiceTheStepHalvesThePointsAndDoublesTheCounts) {
  Dataset a = newDataset(Counts(11, 10), 100.0, 1.0);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->ResampleSpectrum(100.0, 2.0, VARIANT_FALSE, &result), S_OK);
  Dataset resampled = derived(result);
  EXPECT_EQ(countsOf(resampled.get()), Counts(5, 20));
  EXPECT_EQ(dBeOf(resampled.get()), 2.0);
}

// The flag chooses where the shift ends up. With VARIANT_FALSE the grid is read unshifted from 100
// and the result still carries the shift of 1; with VARIANT_TRUE the shift is used up in the grid
// starting at 101 and the result has the default transform.
TEST(DatasetResample, KeepsTheXShiftUnlessItIsApplied) {
  Dataset a = newDataset(Counts(6, 10), 100.0, 1.0);
  ASSERT_EQ(a->put_XShift(1.0), S_OK);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->ResampleSpectrum(100.0, 1.0, VARIANT_FALSE, &result), S_OK);
  EXPECT_EQ(transformOf(derived(result).get()), (Transform{0.0, 1.0, 0.0, 1.0}));
  ASSERT_EQ(a->ResampleSpectrum(101.0, 1.0, VARIANT_TRUE, &result), S_OK);
  EXPECT_EQ(transformOf(derived(result).get()), kDefaultTransform);
}

// The points run 100..105. A start of 99.5 lies below them, and 104.5 lies inside but less than
// one step from the top. Steps of zero or less are turned away with a plain E_INVALIDARG, before
// any result is written.
TEST(DatasetResample, RefusesGridsOutsideTheSpectrum) {
  Dataset a = newDataset(Counts(6, 10), 100.0, 1.0);
  ISpectrumDataset* result = nullptr;
  expectError(a->ResampleSpectrum(99.5, 1.0, VARIANT_FALSE, &result),
              "TSpectrumDatasetImpl::ResampleSpectrum -- spectra must overlap");
  expectError(a->ResampleSpectrum(104.5, 1.0, VARIANT_FALSE, &result),
              "TSpectrumDatasetImpl::ResampleSpectrum -- spectra must overlap");
  EXPECT_EQ(a->ResampleSpectrum(100.0, 0.0, VARIANT_FALSE, &result), E_INVALIDARG);
  EXPECT_EQ(a->ResampleSpectrum(100.0, -1.0, VARIANT_FALSE, &result), E_INVALIDARG);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(a->ResampleSpectrum(100.0, 1.0, VARIANT_FALSE, nullptr), E_POINTER);
}

// Alignment.

class DatasetAlign : public testing::Test {
 protected:
  // Both on 100..109 eV in 1 eV steps; the energies 102 and 106 are indices 7 and 3.
  Dataset reference = newDataset({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 100.0, 1.0);
  // The dataset that alignment changes in place. Both members are built anew for each test, so
  // transforms and locks do not carry over.
  Dataset toChange = newDataset({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 100.0, 1.0);

  static void set(const Dataset& dataset, LONG index, LONG count) {
    ASSERT_EQ(dataset->put_DPoint(index, count), S_OK);
  }
  // The target is passed by the address of a borrowed pointer: toChange keeps the reference, and
  // the tests read the new transform from toChange afterwards.
  HRESULT align() {
    ISpectrumDataset* target = toChange.get();
    return reference->AlignSpectrum(102.0, 106.0, &target);
  }
  // Reads the count with the transform applied, which is what alignment is meant to make equal to
  // the reference.
  LONG transformed(LONG index) {
    LONG value = 0;
    EXPECT_EQ(toChange->get_TDPoint(index, &value), S_OK);
    return value;
  }
};

// Two conditions fix two unknowns: the scale is (300 - 100) / (50 - 10) = 5 and the offset is 300
// / 5 - 50 = 10. Checking back, (50 + 10) * 5 = 300 and (10 + 10) * 5 = 100. The offset is added
// before scaling, so swapping that order would give other values.
TEST_F(DatasetAlign, ScalesAndOffsetsToMatchAtBothEnergies) {
  set(reference, 7, 300);
  set(reference, 3, 100);
  set(toChange, 7, 50);
  set(toChange, 3, 10);
  ASSERT_EQ(toChange->put_YScale(9.0), S_OK);  // the present transform plays no part
  ASSERT_EQ(align(), S_OK);
  Transform t = transformOf(toChange.get());
  EXPECT_DOUBLE_EQ(t.yScale, 5.0);
  EXPECT_DOUBLE_EQ(t.yOffset, 10.0);
  EXPECT_EQ(transformed(7), 300);
  EXPECT_EQ(transformed(3), 100);
}

TEST_F(DatasetAlign, AScriptAlignsThroughTheByReferenceDataset) {
  set(reference, 7, 300);
  set(reference, 3, 100);
  set(toChange, 7, 50);
  set(toChange, 3, 10);
  IDispatch* target = toChange.get();  // the script's variable holds its own reference
  target->AddRef();
  VARIANT byRef;
  // A by-reference variant carries the address of the caller's variable, so the callee could put
  // another pointer there. The check after the call makes sure it did not, and the Release then
  // balances the AddRef above.
  byRef.vt = VT_BYREF | VT_DISPATCH;
  byRef.ppdispVal = &target;
  com::callMethod(reference.query<IDispatch>(), "AlignSpectrum", {102.0, 106.0, byRef});
  EXPECT_EQ(target, static_cast<IDispatch*>(toChange.get())) << "the caller keeps its dataset";
  target->Release();
  EXPECT_EQ(transformed(7), 300);
  EXPECT_EQ(transformed(3), 100);
}

// With equal counts at both energies the two-point slope is 0 / 0, so one parameter is set alone.
// A target of 0 cannot be scaled to 40, so it gets the offset 40; a target of 8 gets the scale 40
// / 8 = 5. The second alignment also clears the offset left by the first.
TEST_F(DatasetAlign, FlatSpectraAreOffsetWhenOneIsZeroAndScaledOtherwise) {
  for (LONG index : {3, 7}) set(reference, index, 40);
  ASSERT_EQ(align(), S_OK);
  EXPECT_EQ(transformOf(toChange.get()), (Transform{0.0, 0.0, 40.0, 1.0}));
  for (LONG index : {3, 7}) set(toChange, index, 8);
  ASSERT_EQ(align(), S_OK);
  EXPECT_EQ(transformOf(toChange.get()), (Transform{0.0, 0.0, 0.0, 5.0}));
}

// The target has 8 at both energies while the reference has 300 and 0. One scale and offset cannot
// turn equal counts into different ones, so the call fails and the transform stays at its default.
TEST_F(DatasetAlign, RefusesSpectraThatMatchAtOnlyOneEnergy) {
  set(reference, 7, 300);
  for (LONG index : {3, 7}) set(toChange, index, 8);
  expectError(align(), "AlignSpectrum error: Cannot align when spectra already match at one but not the other point");
  EXPECT_EQ(transformOf(toChange.get()), kDefaultTransform);
}

// Both spectra must cover both energies: 101 lies in the reference but below the shifted target,
// and 110 lies in the target but above the reference's 109. A null address gives E_POINTER,
// whereas a valid address holding a null dataset gives E_INVALIDARG.
TEST_F(DatasetAlign, RefusesDifferentStepsEnergiesOutsideAndMissingTargets) {
  Dataset coarse = newDataset(Counts(10, 1), 100.0, 1.5);
  ISpectrumDataset* target = coarse.get();
  expectError(reference->AlignSpectrum(102.0, 106.0, &target),
              "AlignSpectrum error: Spectra have different stepsizes. Resample one of them first");
  ASSERT_EQ(toChange->put_XShift(2.0), S_OK);  // its energies now run 102..111
  target = toChange.get();
  EXPECT_EQ(reference->AlignSpectrum(101.0, 106.0, &target), E_INVALIDARG);
  EXPECT_EQ(reference->AlignSpectrum(102.0, 110.0, &target), E_INVALIDARG);
  EXPECT_EQ(reference->AlignSpectrum(102.0, 106.0, nullptr), E_POINTER);
  target = nullptr;
  EXPECT_EQ(reference->AlignSpectrum(102.0, 106.0, &target), E_INVALIDARG);
}

// The counts are the ones that align successfully in the first test of this fixture, so the lock
// alone causes the refusal.
TEST_F(DatasetAlign, ALockedTargetRefusesWithItsLockAndKeepsItsTransform) {
  set(reference, 7, 300);
  set(reference, 3, 100);
  set(toChange, 7, 50);
  set(toChange, 3, 10);
  ASSERT_EQ(toChange->put_Locked(VARIANT_TRUE), S_OK);
  expectError(align(), kLocked);
  EXPECT_EQ(transformOf(toChange.get()), kDefaultTransform);
}

// Counts at an energy.

class DatasetCounts : public testing::MachineRootTest {};

TEST_F(DatasetCounts, InterpolatesCubicallyInsideTheGridAndGivesZeroOutside) {
  // Counts that follow be^2 are reproduced exactly between the points.
  Counts counts;
  // Descending, because index 0 is the top energy: 19 squared comes first and 10 squared last.
  for (int be = 19; be >= 10; --be) counts.push_back(be * be);
  Dataset a = newDataset(counts, 10.0, 1.0);
  // With the shift applied the grid would start at 15, and the points at 10 and 12.5 would read as
  // zero.
  ASSERT_EQ(a->put_BEShift(5.0), S_OK);  // not applied
  struct Case {
    double be;
    double expected;
  };
  for (const Case c : {Case{10.0, 100.0}, Case{15.0, 225.0}, Case{12.5, 156.25}, Case{18.75, 351.5625}, Case{9.0, 0.0},
                       Case{20.0, 0.0}}) {
    // An energy outside the grid is no error: the call succeeds and writes 0. Starting at -1 tells
    // that apart from a call that writes nothing.
    double value = -1;
    EXPECT_EQ(a->get_Counts(c.be, &value), S_OK);
    EXPECT_NEAR(value, c.expected, 1e-6) << c.be;
  }
  EXPECT_EQ(a->get_Counts(12.0, nullptr), E_POINTER);
}

// Smoothing.

TEST(DatasetSmooth, MovingAverageWeighsTheCentreMost) {
  struct Case {
    Counts counts;
    LONG points;
    Counts expected;
  };
  // One point to each side means weights 1, 2, 1 over 4, so a lone 4 spreads to 1, 2, 1. At the
  // edge the end count stands in for the missing neighbour: (4 + 2 * 4 + 0) / 4 = 3. Zero points
  // leave the counts as they are. In the last row even two counts add up to more than a 32-bit
  // LONG holds, so the sum needs a wider type.
  const Case cases[] = {
      {{0, 0, 4, 0, 0}, 1, {0, 1, 2, 1, 0}},
      {{4, 0, 0}, 1, {3, 1, 0}},
      {{7, 0, 3}, 0, {7, 0, 3}},
      {{2000000000, 2000000000, 2000000000}, 2, {2000000000, 2000000000, 2000000000}},
  };
  for (const Case& c : cases) {
    Dataset a = newDataset(c.counts, 0.0, 1.0, "raw");
    ISpectrumDataset* result = nullptr;
    ASSERT_EQ(a->Smooth(SmthNormal, c.points, &result), S_OK);
    Dataset smoothed = derived(result);
    EXPECT_EQ(countsOf(smoothed.get()), c.expected);
    EXPECT_EQ(historyOf(smoothed.get()), "Smoothed(raw, " + std::to_string(c.points) + " point)");
  }
}

// A single spike reads out the filter weights. Four points to each side make a window of nine, and
// the quartic weights sum to 429, so a spike of 429000 leaves each weight times 1000, give or take
// one for rounding. Indices 5 and 15 are five away from the spike and must stay 0.
TEST(DatasetSmooth, SavitzkyGolayUsesTheQuarticWeights) {
  Counts counts(21, 0);
  counts[10] = 429000;
  Dataset a = newDataset(counts, 0.0, 1.0, "raw");
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->Smooth(SmthSavitskyGolay, 4, &result), S_OK);
  Dataset smoothed = derived(result);
  const Counts out = countsOf(smoothed.get());
  const double weights[] = {15, -55, 30, 135, 179, 135, 30, -55, 15};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out[6 + k], weights[k] * 1000, 1) << k;
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(out[15], 0);
  EXPECT_EQ(historyOf(smoothed.get()), "PolynomialSmoothed(raw, 4 pt interval, 4 order)");
}

// Zero points are fine for the moving average but not for the polynomial, which refuses 0, 2 and 3
// and takes 4 in the test above. That refusal comes with error information, while a bad type or a
// negative width gives a plain E_INVALIDARG.
TEST(DatasetSmooth, RefusesUnknownTypesNegativeWidthsAndNarrowPolynomialWindows) {
  Dataset a = newDataset(Counts(12, 5), 0.0, 1.0);
  ISpectrumDataset* result = nullptr;
  EXPECT_EQ(a->Smooth(static_cast<EnumSmoothType>(2), 1, &result), E_INVALIDARG);
  EXPECT_EQ(a->Smooth(SmthNormal, -1, &result), E_INVALIDARG);
  EXPECT_EQ(a->Smooth(SmthNormal, 1, nullptr), E_POINTER);
  for (LONG points : {0, 2, 3})
    expectError(a->Smooth(SmthSavitskyGolay, points, &result), "GenerateSVG_Vector: invalid arguments");
  EXPECT_EQ(result, nullptr);
}

// Derivative and integral.

TEST(DatasetCalculus, IntegralThenDerivativeGivesBackTheCountsExactly) {
  // The round trip is exact because the integral remembers the counts it came from and
  // Differentiate hands them back; the tests below show that a computed derivative would differ.
  // The energy shift of 1 is neither carried over nor added to the low end.
  const Counts counts = {5, -3, 1000, 7, 0, 12, -40, 3};
  Dataset a = newDataset(counts, 300.0, 0.5, "raw");
  ASSERT_EQ(a->put_BEShift(1.0), S_OK);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->Integrate(&result), S_OK);
  Dataset integral = derived(result);
  EXPECT_EQ(historyOf(integral.get()), "IntegralOf(raw)");
  EXPECT_EQ(lowBeOf(integral.get()), 300.0);
  EXPECT_EQ(dBeOf(integral.get()), 0.5);
  EXPECT_EQ(transformOf(integral.get()), kDefaultTransform);
  ASSERT_EQ(integral->Differentiate(&result), S_OK);
  Dataset back = derived(result);
  EXPECT_EQ(countsOf(back.get()), counts);
  EXPECT_EQ(historyOf(back.get()), "DerivativeOf(IntegralOf(raw))");
}

// The same memory works the other way round, and it comes before the length check: Integrate
// refuses six ordinary points but accepts them here.
TEST(DatasetCalculus, DerivativeThenIntegralGivesBackTheCountsExactly) {
  const Counts counts = {1, 4, 9, 16, -25, 36};
  Dataset a = newDataset(counts, 0.0, 1.0, "raw");
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->Differentiate(&result), S_OK);
  Dataset derivative = derived(result);
  ASSERT_EQ(derivative->Integrate(&result), S_OK);  // six points: restored, not computed
  Dataset back = derived(result);
  EXPECT_EQ(countsOf(back.get()), counts);
  EXPECT_EQ(historyOf(back.get()), "IntegralOf(DerivativeOf(raw))");
}

// Smoothing with zero points changes no count, and a clone has equal counts, yet neither result
// passes on the remembered spectrum. The derivative is then computed and does not match the
// original exactly.
TEST(DatasetCalculus, AnyOtherOperationBetweenStartsTheChainAfresh) {
  const Counts counts = {0, 0, 0, 100, 0, 0, 0, 0};
  Dataset a = newDataset(counts, 0.0, 1.0);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->Integrate(&result), S_OK);
  Dataset integral = derived(result);
  ASSERT_EQ(integral->Smooth(SmthNormal, 0, &result), S_OK);
  Dataset smoothed = derived(result);
  ASSERT_EQ(smoothed->Differentiate(&result), S_OK);
  EXPECT_NE(countsOf(derived(result).get()), counts);
  // Clone refuses a result pointer that is not null, and this one still holds the address from the
  // last call.
  result = nullptr;
  ASSERT_EQ(integral->Clone(&result), S_OK);
  Dataset clone = derived(result);
  ASSERT_EQ(clone->Differentiate(&result), S_OK);
  EXPECT_NE(countsOf(derived(result).get()), counts);
}

// Writing counts into an integral must make it forget the spectrum it came from, or Differentiate
// would return the old counts. The expected values come from a new dataset with the same counts
// and no history of integration. Both ways of writing are tried, the whole array at once and point
// by point.
TEST(DatasetCalculus, CountsChangedInPlaceAreNotReplacedBySavedOnes) {
  const Counts changed = {3, 1, 4, 1, 5, 9, 2, 6};
  Dataset fresh = newDataset(changed, 0.0, 1.0);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(fresh->Differentiate(&result), S_OK);
  const Counts expected = countsOf(derived(result).get());

  // The lambdas return void because they use ASSERT, and a failure there ends only the lambda.
  auto editors = std::vector<std::function<void(ISpectrumDataset2*)>>{
      [&](ISpectrumDataset2* d) {
        com::Variant data = com::Variant::fromArray(com::SafeArray::of<LONG>(VT_I4, changed).Detach());
        ASSERT_EQ(d->put_Data(data), S_OK);
      },
      [&](ISpectrumDataset2* d) {
        for (LONG i = 0; i < static_cast<LONG>(changed.size()); ++i)
          ASSERT_EQ(d->put_DPoint(i, changed[static_cast<std::size_t>(i)]), S_OK);
      },
  };
  for (const auto& edit : editors) {
    Dataset a = newDataset({0, 0, 0, 100, 0, 0, 0, 0}, 0.0, 1.0);
    ASSERT_EQ(a->Integrate(&result), S_OK);
    Dataset integral = derived(result);
    edit(integral.get());
    ASSERT_EQ(integral->Differentiate(&result), S_OK);
    EXPECT_EQ(countsOf(derived(result).get()), expected);
  }
}

// The running sum starts at 0 at the lowest energy, which is the last index, and grows toward
// index 0: eight steps of width 1 under a height of 1 give 8.
TEST(DatasetCalculus, IntegralRunsFromTheLowestEnergyUp) {
  Dataset a = newDataset(Counts(9, 1), 0.0, 1.0);
  ISpectrumDataset* result = nullptr;
  ASSERT_EQ(a->Integrate(&result), S_OK);
  EXPECT_EQ(countsOf(derived(result).get()), (Counts{8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

// Integrate has two limits with separate messages: four points fail the limit of five, and six
// pass it but fail the limit of seven. The texts are compared letter for letter as spelled here.
TEST(DatasetCalculus, ShortSpectraAreRefused) {
  ISpectrumDataset* result = nullptr;
  expectError(newDataset({1, 2, 3, 4}, 0.0, 1.0)->Differentiate(&result),
              "Derivative calculation requires a spectrum of at least five data points");
  EXPECT_EQ(newDataset({1, 2, 3, 4, 5}, 0.0, 1.0)->Differentiate(&result), S_OK);
  // Takes over the derivative just returned and drops it at once, so its reference is not lost
  // when result is reused.
  derived(result);
  expectError(newDataset({1, 2, 3, 4}, 0.0, 1.0)->Integrate(&result),
              "Ingegral calculation requires a spectrum of at least five data points");
  expectError(newDataset({1, 2, 3, 4, 5, 6}, 0.0, 1.0)->Integrate(&result),
              "Integral calculation requires a spectrum of at least seven data points");
  EXPECT_EQ(newDataset({1, 2, 3, 4, 5, 6, 7}, 0.0, 1.0)->Integrate(nullptr), E_POINTER);
}

// Backgrounds under a region.

Counts backgroundOf(const Dataset& dataset, LONG low, LONG mid, LONG high, LONG ends, LONG type) {
  // The arguments are indices, not energies, so low is the larger number and high the smaller. The
  // result starts at 0 whatever high is and holds one value for each index from high to low.
  com::Variant value;
  EXPECT_EQ(dataset->CalculateBackground(low, mid, high, ends, type, &value), S_OK);
  EXPECT_EQ(value.vt, VT_ARRAY | VT_I4);
  com::SafeArray array(value.Detach().parray);
  EXPECT_EQ(array.lbound(), 0);
  Counts values;
  for (LONG i = array.lbound(); i <= array.ubound(); ++i) values.push_back(array.at<LONG>(i));
  return values;
}

// The line joins the end counts, here 10 and 4 with 7 between them, so changing the middle count
// to 9 makes no difference. An interval of a single index is allowed, and BckNone fills it with 0.
TEST(DatasetBackground, LinearRunsBetweenTheEndLevels) {
  EXPECT_EQ(backgroundOf(newDataset({10, 7, 4}, 0.0, 1.0), 2, 2, 0, 0, BckLinear), (Counts{10, 7, 4}));
  EXPECT_EQ(backgroundOf(newDataset({10, 9, 4}, 0.0, 1.0), 2, 2, 0, 0, BckLinear), (Counts{10, 7, 4}));
  EXPECT_EQ(backgroundOf(newDataset({10, 9, 4}, 0.0, 1.0), 1, 1, 1, 0, BckNone), (Counts{0}));
}

// Rising indices mean falling energy, so the background steps down from at most 100 to 20 as it
// passes the peak. The checks bound its shape and do not pin each value.
TEST(DatasetBackground, ShirleyStaysBetweenTheEndLevelsAndNeverRises) {
  Dataset peak = newDataset({100, 100, 100, 300, 600, 300, 50, 20, 20, 20}, 0.0, 1.0);
  const Counts background = backgroundOf(peak, 9, 9, 0, 0, BckShirley);
  ASSERT_EQ(background.size(), 10u);
  EXPECT_LE(background.front(), 100);
  EXPECT_EQ(background.back(), 20);
  for (std::size_t i = 1; i < background.size(); ++i) {
    EXPECT_LE(background[i], background[i - 1]) << i;
    EXPECT_GE(background[i], 20) << i;
  }
  // The step lies under the peak, not at either end.
  EXPECT_GT(background[2], background[6] + 30);
}

// The order must be 0 <= high <= mid <= low < 4. The cases break it in turn: mid below high, mid
// above low, low past the last index, and high negative. The last two have a negative ends value
// and an unknown type. The output variant must stay empty each time.
TEST(DatasetBackground, RefusesIntervalsOutsideTheCounts) {
  Dataset dataset = newDataset({10, 9, 8, 7}, 0.0, 1.0);
  struct Case {
    LONG low, mid, high, ends, type;
  };
  const Case cases[] = {{3, 1, 2, 0, BckLinear},  {1, 2, 0, 0, BckLinear},  {4, 2, 0, 0, BckLinear},
                        {3, 2, -1, 0, BckLinear}, {3, 2, 0, -1, BckLinear}, {3, 2, 0, 0, 3}};
  for (const Case& c : cases) {
    com::Variant value;
    EXPECT_EQ(dataset->CalculateBackground(c.low, c.mid, c.high, c.ends, c.type, &value), E_INVALIDARG)
        << c.low << " " << c.mid << " " << c.high << " " << c.ends << " " << c.type;
    EXPECT_TRUE(value.isEmpty());
  }
  EXPECT_EQ(dataset->CalculateBackground(3, 2, 0, 0, BckLinear, nullptr), E_POINTER);
}

// Satellite subtraction.

class ForeignSatelliteGroup : public com::Object<com::Dual<IXRaySatelliteGroup>> {
 public:
  // Each method fails, so the class has the right interface but no usable data. SubtractSatellites
  // has to turn it away with its own message instead of passing on one of these codes.
  HRESULT get_Count(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Item(VARIANT, IXraySatellite**) override { return E_NOTIMPL; }
  HRESULT get_AdjustedItem(VARIANT, IXraySatellite**) override { return E_NOTIMPL; }
  HRESULT get_Source(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_SourceEnergy(double*) override { return E_NOTIMPL; }
  HRESULT get_filterMode(EnumSatelliteFilterMode*) override { return E_NOTIMPL; }
  HRESULT put_filterMode(EnumSatelliteFilterMode) override { return E_NOTIMPL; }
  HRESULT get_FilterCoefm(double*) override { return E_NOTIMPL; }
  HRESULT put_FilterCoefm(double) override { return E_NOTIMPL; }
  HRESULT get_FilterCoefb(double*) override { return E_NOTIMPL; }
  HRESULT put_FilterCoefb(double) override { return E_NOTIMPL; }
  HRESULT Serialize(BSTR*) override { return E_NOTIMPL; }
  HRESULT AddSatellite(BSTR, double, double) override { return E_NOTIMPL; }
  HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

class DatasetSatellites : public testing::Test {
 protected:
  // Separation is in eV and percent is the satellite's height relative to the main line. The
  // filter mode is none, so these values apply as given.
  com::ComPtr<IXRaySatelliteGroup> oneSatellite(double separation, double percent) {
    com::ComPtr<IXRaySatelliteGroup> group;
    EXPECT_EQ(engine->CreateSatelliteGroup(com::Bstr("Test"), 1000.0, FilterModeNone, 1.0, 0.0, group.out()), S_OK);
    EXPECT_EQ(group->AddSatellite(com::Bstr("s"), separation, percent), S_OK);
    return group;
  }
  static bool subtracted(ISpectrumDataset2* dataset) {
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(dataset->get_SatelliteSubtracted(&flag), S_OK);
    return flag == VARIANT_TRUE;
  }
  // Satellite subtraction belongs to the second interface, so its errors carry that identifier.
  void expectRefused(HRESULT hr, const std::string& message) { expectError(hr, message, IID_ISpectrumDataset2); }

  com::ComPtr<IDataReductionEngine> engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  Dataset spectrum = newDataset({0, 1000, 0, 150, 50, 0}, 0.0, 1.0);
};

// Two eV at a 1 eV step are two indices, toward lower energy. Ten percent of the 1000 at index 1
// takes 100 off the 150 at index 3 and leaves 50. The replica of index 3 falls on index 5, whose
// count is already 0 and goes no lower.
TEST_F(DatasetSatellites, TakesEachReplicaOffTheAlreadyCorrectedCounts) {
  ASSERT_EQ(spectrum->SubtractSatellites(oneSatellite(2.0, 10.0).get()), S_OK);
  EXPECT_EQ(countsOf(spectrum.get()), (Counts{0, 1000, 0, 50, 50, 0}));
  EXPECT_TRUE(subtracted(spectrum.get()));
}

// The flag records that a subtraction took place but does not prevent another. The second call
// takes a further 100 off the 50 at index 3, which stops at 0 and does not go negative.
TEST_F(DatasetSatellites, ASecondCallSubtractsAgain) {
  auto group = oneSatellite(2.0, 10.0);
  ASSERT_EQ(spectrum->SubtractSatellites(group.get()), S_OK);
  ASSERT_EQ(spectrum->SubtractSatellites(group.get()), S_OK);
  EXPECT_EQ(countsOf(spectrum.get()), (Counts{0, 1000, 0, 0, 50, 0}));
  EXPECT_TRUE(subtracted(spectrum.get()));
}

TEST_F(DatasetSatellites, ShiftsByTheSeparationInChannelsOfTheStep) {
  Dataset fine = newDataset({0, 1000, 0, 0, 0, 300, 0}, 0.0, 0.5);
  ASSERT_EQ(fine->SubtractSatellites(oneSatellite(2.1, 10.0).get()), S_OK);  // 4.2 channels: 4
  EXPECT_EQ(countsOf(fine.get()), (Counts{0, 1000, 0, 0, 0, 200, 0}));
}

// The flag is set even though no count changes, so it means that the operation ran, not that the
// data differ.
TEST_F(DatasetSatellites, TheMonochromatedGroupChangesNoCount) {
  com::ComPtr<IXRaySatelliteGroup> mono;
  ASSERT_EQ(engine->CreateBuiltinSatelliteGroup(SrcMono, mono.out()), S_OK);
  ASSERT_EQ(spectrum->SubtractSatellites(mono.get()), S_OK);
  EXPECT_EQ(countsOf(spectrum.get()), (Counts{0, 1000, 0, 150, 50, 0}));
  EXPECT_TRUE(subtracted(spectrum.get()));
}

TEST_F(DatasetSatellites, ALockedDatasetRefusesWithItsLock) {
  ASSERT_EQ(spectrum->put_Locked(VARIANT_TRUE), S_OK);
  expectRefused(spectrum->SubtractSatellites(oneSatellite(2.0, 10.0).get()), kLocked);
  EXPECT_EQ(countsOf(spectrum.get()), (Counts{0, 1000, 0, 150, 50, 0}));
  EXPECT_FALSE(subtracted(spectrum.get()));
}

// The setter accepts mode 5, and the failure comes only when the adjusted values are needed. All
// refusals must happen before the first count is written, which the last two checks confirm for
// the counts and the flag together.
TEST_F(DatasetSatellites, RefusedGroupsChangeNothing) {
  auto badMode = oneSatellite(2.0, 10.0);
  ASSERT_EQ(badMode->put_filterMode(static_cast<EnumSatelliteFilterMode>(5)), S_OK);
  expectRefused(spectrum->SubtractSatellites(badMode.get()),
                "TSatelliteGroup: invalid filter mode in get_adjusted_item_values");
  expectRefused(spectrum->SubtractSatellites(com::make<ForeignSatelliteGroup>().get()),
                "Invalid Satellite group in SubtractSatellites");
  // Created directly and not through the engine, the group has no source or satellites yet.
  expectRefused(
      spectrum->SubtractSatellites(com::createObject<IXRaySatelliteGroup>("Spectrel.XRaySatelliteGroup").get()),
      "Use of satellite group before it is initialized");
  EXPECT_EQ(spectrum->SubtractSatellites(nullptr), E_INVALIDARG);
  EXPECT_EQ(countsOf(spectrum.get()), (Counts{0, 1000, 0, 150, 50, 0}));
  EXPECT_FALSE(subtracted(spectrum.get()));
}

// Lifetimes of derived datasets.

TEST(DatasetArithmetic, DerivedDatasetsAreIndependentAndFreedOnce) {
  // The inner block matters: the source and the results must be gone before the count is compared,
  // and a single leaked object would leave it higher.
  const long before = com::Module::lockCount();
  {
    Dataset a = newDataset({1, 2, 3, 4, 5, 6, 7, 8}, 0.0, 1.0);
    // The pointers start as null, which Clone requires.
    ISpectrumDataset* results[7] = {};
    ASSERT_EQ(a->Add(a.get(), &results[0]), S_OK);
    ASSERT_EQ(a->Subtract(a.get(), &results[1]), S_OK);
    ASSERT_EQ(a->Clone(&results[2]), S_OK);
    ASSERT_EQ(a->Scale(2.0, &results[3]), S_OK);
    ASSERT_EQ(a->Smooth(SmthNormal, 1, &results[4]), S_OK);
    ASSERT_EQ(a->Differentiate(&results[5]), S_OK);
    ASSERT_EQ(a->Integrate(&results[6]), S_OK);
    // Dropping the source first shows that the results do not depend on it. Each then has no
    // parent, and its Release must return 0, so the caller held the only reference.
    a.reset();
    for (ISpectrumDataset* result : results) {
      com::ComPtr<IEDoc> parent;
      EXPECT_EQ(result->get_Parent(parent.out()), S_OK);
      EXPECT_FALSE(parent);
      EXPECT_EQ(result->Release(), 0u);
    }
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

}  // namespace
