/*
 * Drives a spectrum dataset, a row of 32-bit counts on an evenly spaced energy axis that falls as
 * the index rises. The last point sits at LowBe and each step towards index 0 adds DBe, so a
 * change in the number of counts moves the top of the axis. Most tests work through the COM
 * interface on a new object and read the counts back through Data; others call the implementation
 * class directly, watch the module's lock count for lifetimes, or go through IDispatch. Refusals
 * are either a bare HRESULT or DISP_E_EXCEPTION with a message, which expectError checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "spectreltesting/ObjectProbes.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace {

constexpr const char* kLocked = "SpectrumDataset is locked. Write access denied.";

// Pass the call under test as the first argument, so that nothing runs between it and the reading
// of its error information. The interface named in the error is ISpectrumDataset even when the
// call came through ISpectrumDataset2.
void expectError(HRESULT hr, const char* message) {
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << message;
  auto error = com::takeErrorInfo();
  ASSERT_TRUE(error) << message;
  EXPECT_EQ(error->description, message);
  EXPECT_EQ(error->iid, IID_ISpectrumDataset);
  EXPECT_EQ(error->source, "Spectrel.SpectrumDataset");
}

// The element type is given twice, as T and as vt, and the caller must keep the two in step.
// lowerBound is the index of the first element.
template <class T>
com::Variant arrayOf(VARTYPE vt, const std::vector<T>& values, LONG lowerBound = 0) {
  return com::Variant::fromArray(com::SafeArray::of<T>(vt, values, lowerBound).Detach());
}

class SpectrumDatasetTest : public testing::Test {
 protected:
  SpectrumDatasetTest() : ds(com::createObject<ISpectrumDataset2>("Spectrel.SpectrumDataset")) {}

  // Reads the counts the way a client does and checks on the way that the array holds longs and
  // starts at index 0, so a test that compares counts covers the form of Data as well.
  std::vector<LONG> counts() {
    com::Variant data;
    EXPECT_EQ(ds->get_Data(&data), S_OK);
    EXPECT_EQ(data.vt, VT_ARRAY | VT_I4);
    // The array moves from the variant to a SafeArray, which reads the elements and owns it from
    // here on.
    com::SafeArray array(data.Detach().parray);
    EXPECT_EQ(array.lbound(), 0);
    std::vector<LONG> values;
    for (LONG i = array.lbound(); i <= array.ubound(); ++i) values.push_back(array.at<LONG>(i));
    return values;
  }
  LONG npts() {
    LONG n = 0;
    EXPECT_EQ(ds->get_Npts(&n), S_OK);
    return n;
  }
  // The grid of the worked example: 41 points from 300 eV down to 280 eV.
  void useExampleGrid() {
    // The number of points can be changed through Data alone, so 41 zeros stand in for a
    // measurement. Index 0 then lies at 280 + 40 * 0.5 = 300.
    ASSERT_EQ(ds->put_Data(arrayOf<LONG>(VT_I4, std::vector<LONG>(41, 0))), S_OK);
    ASSERT_EQ(ds->put_LowBe(280.0), S_OK);
    ASSERT_EQ(ds->put_DBe(0.5), S_OK);
  }

  com::ComPtr<ISpectrumDataset2> ds;
};

TEST_F(SpectrumDatasetTest, NewDatasetHasTheDocumentedDefaults) {
  EXPECT_EQ(npts(), 2);
  EXPECT_EQ(counts(), (std::vector<LONG>{0, 0}));
  // Each expected double differs from the one read before it, so a getter that leaves the variable
  // alone is caught.
  double value = -1;
  ds->get_DBe(&value);
  EXPECT_EQ(value, 1.0);
  ds->get_LowBe(&value);
  EXPECT_EQ(value, 0.0);
  ds->get_YScale(&value);
  EXPECT_EQ(value, 1.0);
  ds->get_SensFactorExp(&value);
  EXPECT_EQ(value, 0.7);
  LONG cycle = 0;
  ds->get_Cycle(&cycle);
  EXPECT_EQ(cycle, 1);
  VARIANT_BOOL flag = 0;
  ds->get_IsTemp(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  ds->get_Visible(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  ds->get_Locked(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // Two points with step 1 above LowBe 0 put index 0 at 0 + 1 * 1 = 1 and index 1 at 0.
  ds->BEofIndex(0, &value);
  EXPECT_EQ(value, 1.0);
  ds->BEofIndex(1, &value);
  EXPECT_EQ(value, 0.0);
  com::Bstr recipe;
  EXPECT_EQ(ds->get_Recipe(recipe.out()), S_OK);
  EXPECT_EQ(recipe.view(), "");
  // Starts as the other type, so that the getter has to write dtLong itself.
  EnumDataTypes type = dtDouble;
  ds->get_DataType(&type);
  EXPECT_EQ(type, dtLong);
}

TEST_F(SpectrumDatasetTest, EachNewDatasetTakesTheNextID) {
  // Made through the second class ID, which shows that both classes draw their IDs from one
  // sequence.
  com::ComPtr<ISpectrumDataset> second;
  ASSERT_EQ(
      CoCreateInstance(CLSID_SpectrumDataset2, nullptr, CLSCTX_INPROC_SERVER, ISpectrumDataset::iid, second.outVoid()),
      S_OK);
  LONG first = 0;
  LONG next = 0;
  ds->get_ID(&first);
  second->get_ID(&next);
  EXPECT_EQ(next, first + 1);
}

TEST_F(SpectrumDatasetTest, ConversionsOnTheExampleGrid) {
  useExampleGrid();
  double be = 0;
  LONG index = 0;
  ds->BEofIndex(0, &be);
  EXPECT_DOUBLE_EQ(be, 300.0);
  ds->BEofIndex(40, &be);
  EXPECT_DOUBLE_EQ(be, 280.0);
  // Index -2 lies 42 steps above the last point: 280 + 42 * 0.5 = 301.
  ds->BEofIndex(-2, &be);  // no range check
  EXPECT_DOUBLE_EQ(be, 301.0);

  struct Case {
    double be;
    LONG clamped;
    LONG unclamped;
  };
  // The energy 290.2 lies 20.4 steps above 280, which rounds to 20, so the index is 40 - 20 = 20.
  // The change from index 40 to 39 falls half a step up, at 280.25, hence the pair 280.24 and
  // 280.26. The clamped form stays within 0 to 40. No shift is set, so the T and S forms agree.
  const Case cases[] = {{290.2, 20, 20}, {400.0, 0, -200}, {100.0, 40, 399}, {280.0, 40, 40},
                        {300.0, 0, 0},   {280.24, 40, 40}, {280.26, 39, 39}};
  for (const auto& c : cases) {
    EXPECT_EQ(ds->IndexofBE(c.be, &index), S_OK);
    EXPECT_EQ(index, c.clamped) << c.be;
    EXPECT_EQ(ds->TIndexofBE(c.be, &index), S_OK);
    EXPECT_EQ(index, c.unclamped) << c.be;
    EXPECT_EQ(ds->SIndexofBE(c.be, &index), S_OK);
    EXPECT_EQ(index, c.unclamped) << c.be;
  }
  double width = 0;
  ds->get_WindowWidth(&width);
  // The width counts points, not the gaps between them: 41 * 0.5 = 20.5, though the first and last
  // points are 20 apart.
  EXPECT_DOUBLE_EQ(width, 20.5);
}

TEST_F(SpectrumDatasetTest, ShiftedConversions) {
  useExampleGrid();
  // The T conversions add both shifts, 300 + 1 + 2 = 303, the S conversions add BEShift alone,
  // 301, and the plain ones add neither. Two different amounts keep the shifts from being
  // confused.
  ASSERT_EQ(ds->put_BEShift(1.0), S_OK);
  ASSERT_EQ(ds->put_XShift(2.0), S_OK);
  double be = 0;
  ASSERT_EQ(ds->TBEofIndex(0, &be), S_OK);
  EXPECT_DOUBLE_EQ(be, 303.0);
  ASSERT_EQ(ds->SBEofIndex(0, &be), S_OK);
  EXPECT_DOUBLE_EQ(be, 301.0);
  ds->BEofIndex(0, &be);
  EXPECT_DOUBLE_EQ(be, 300.0);
  LONG index = -1;
  ds->TIndexofBE(303.0, &index);
  EXPECT_EQ(index, 0);
  ds->SIndexofBE(301.0, &index);
  EXPECT_EQ(index, 0);
  // Without the shift 301 lies two steps above index 0, so the 0 here comes from clamping and not
  // from a match.
  ds->IndexofBE(301.0, &index);  // unshifted, clamped
  EXPECT_EQ(index, 0);
  // The low end moves by the same amount: 280 + 1 + 2 = 283 is the last point, index 40.
  ds->TIndexofBE(283.0, &index);
  EXPECT_EQ(index, 40);
}

TEST_F(SpectrumDatasetTest, IndexedConversionsRefuseIndicesOutsideTheCounts) {
  useExampleGrid();
  double be = 0;
  // These two check the index against the counts, while BEofIndex extrapolates. The lowest LONG is
  // included because subtracting it from the last index would overflow 32 bits.
  for (LONG index : {-1, 41, std::numeric_limits<LONG>::min()}) {
    EXPECT_EQ(ds->TBEofIndex(index, &be), E_INVALIDARG) << index;
    EXPECT_EQ(ds->SBEofIndex(index, &be), E_INVALIDARG) << index;
  }
  // A null out gives E_INVALIDARG here, whereas BEofIndex answers E_POINTER.
  EXPECT_EQ(ds->TBEofIndex(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(ds->SBEofIndex(0, nullptr), E_INVALIDARG);
}

TEST_F(SpectrumDatasetTest, UnclampedIndicesThatCannotBeAnsweredAreRefused) {
  useExampleGrid();
  LONG index = 7;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // At 0.5 per step 1e12 lies about 2e12 steps away, far more than a LONG can hold, so there is no
  // index to return.
  for (double be : {nan, 1e12, -1e12, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(ds->TIndexofBE(be, &index), E_INVALIDARG) << be;
    EXPECT_EQ(ds->SIndexofBE(be, &index), E_INVALIDARG) << be;
  }
  // Clamping needs a value that can be compared, and NaN is neither above nor below the grid, so
  // even the clamped form refuses it.
  EXPECT_EQ(ds->IndexofBE(nan, &index), E_INVALIDARG);
  EXPECT_EQ(ds->IndexofBE(1e12, &index), S_OK);  // clamped
  EXPECT_EQ(index, 0);
}

TEST_F(SpectrumDatasetTest, DataPutConvertsEachElementType) {
  struct Case {
    const char* what;
    com::Variant value;
    std::vector<LONG> expected;
  };
  com::SafeArray referenced = com::SafeArray::of<LONG>(VT_I4, {4, 5, 6});
  SAFEARRAY* referencedArray = referenced.get();
  // A by-reference array variant holds the address of a SAFEARRAY pointer, not the array itself,
  // so both referenced and referencedArray must stay in scope while the cases are used.
  VARIANT byRef;
  byRef.vt = VT_ARRAY | VT_I4 | VT_BYREF;
  byRef.pparray = &referencedArray;
  // The range is judged after truncation: 2147483647.9 becomes the largest LONG and -2147483648.9
  // the smallest, and both pass. The smallest is written as -2147483647 - 1 because 2147483648
  // does not fit in an int.
  const Case cases[] = {
      {"doubles truncate toward zero", arrayOf<double>(VT_R8, {1.9, -1.9, 2.5}), {1, -1, 2}},
      {"floats truncate toward zero", arrayOf<float>(VT_R4, {1.5f, -0.5f}), {1, 0}},
      {"shorts widen", arrayOf<SHORT>(VT_I2, {-3, 7}), {-3, 7}},
      {"the lower bound does not matter", arrayOf<LONG>(VT_I4, {5, 6, 7, 8}, 1), {5, 6, 7, 8}},
      {"the 32-bit limits", arrayOf<double>(VT_R8, {2147483647.9, -2147483648.9}), {2147483647, -2147483647 - 1}},
      {"by reference", byRef, {4, 5, 6}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ds->put_Data(c.value), S_OK) << c.what;
    EXPECT_EQ(counts(), c.expected) << c.what;
    EXPECT_EQ(npts(), static_cast<LONG>(c.expected.size())) << c.what;
  }
}

TEST_F(SpectrumDatasetTest, DataPutKeepsTheEnergyAxisAndTheCallersArray) {
  ASSERT_EQ(ds->put_LowBe(100.0), S_OK);
  com::Variant value = arrayOf<LONG>(VT_I4, {1, 2, 3});
  ASSERT_EQ(ds->put_Data(value), S_OK);
  double be = 0;
  ds->get_LowBe(&be);
  EXPECT_EQ(be, 100.0);
  ds->BEofIndex(0, &be);
  // LowBe stays at 100 and the default step at 1, so three counts put index 0 at 100 + 2 * 1 =
  // 102, one higher than with the two points before.
  EXPECT_EQ(be, 102.0);
  // The caller's variant must still own its array with the old contents after the call.
  ASSERT_EQ(value.vt, VT_ARRAY | VT_I4);
  EXPECT_EQ(com::SafeArray(value.Detach().parray).at<LONG>(2), 3);
}

TEST_F(SpectrumDatasetTest, DataPutRefusalsLeaveTheCountsUnchanged) {
  // Counts unlike the initial zeros, so that both a reset and a partial write would show.
  ASSERT_EQ(ds->put_Data(arrayOf<LONG>(VT_I4, {9, 8, 7})), S_OK);
  const double inf = std::numeric_limits<double>::infinity();
  com::SafeArray twoD(VT_I4, {{2, 0}, {2, 0}});
  // Claims to be an array of longs while holding no array, so the type alone must not be relied on
  // before the pointer is used.
  com::Variant nullArray;
  nullArray.vt = VT_ARRAY | VT_I4;
  // An array of longs presented as doubles: the element size gives it away.
  com::Variant mislabelled = arrayOf<LONG>(VT_I4, {1, 2, 3, 4});
  mislabelled.vt = VT_ARRAY | VT_R8;
  struct Case {
    const char* what;
    com::Variant value;
  };
  // Several cases put a good element ahead of the bad one, as in 1.0 then NaN. The whole array
  // therefore has to be converted before the stored counts are replaced, or the 9 would become a
  // 1. The values just outside 32 bits are the counterparts of the limits accepted above.
  const Case cases[] = {
      {"one element", arrayOf<LONG>(VT_I4, {1})},
      {"two dimensions", com::Variant::fromArray(twoD.Detach())},
      {"strings", arrayOf<std::string_view>(VT_BSTR, {"1", "2"})},
      {"variants", arrayOf<com::Variant>(VT_VARIANT, {com::Variant(1), com::Variant(2)})},
      {"not an array", com::Variant(5)},
      {"no array", std::move(nullArray)},
      {"NaN", arrayOf<double>(VT_R8, {1.0, std::nan("")})},
      {"infinity", arrayOf<double>(VT_R8, {inf, 1.0})},
      {"minus infinity", arrayOf<float>(VT_R4, {1.0f, -std::numeric_limits<float>::infinity()})},
      {"above 32 bits", arrayOf<double>(VT_R8, {1.0, 2147483648.0})},
      {"below 32 bits", arrayOf<double>(VT_R8, {-2147483649.0, 1.0})},
      {"mislabelled elements", std::move(mislabelled)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ds->put_Data(c.value), E_INVALIDARG) << c.what;
    // This refusal is a bare HRESULT; it must not set a message as put_DBe does for a bad step.
    EXPECT_FALSE(com::takeErrorInfo()) << c.what;
    EXPECT_EQ(counts(), (std::vector<LONG>{9, 8, 7})) << c.what;
  }
}

TEST_F(SpectrumDatasetTest, DataGetGivesACopyFromIndexZero) {
  ASSERT_EQ(ds->put_Data(arrayOf<LONG>(VT_I4, {11, 22, 33})), S_OK);
  LONG first = 0;
  ASSERT_EQ(ds->get_DPoint(0, &first), S_OK);
  std::vector<LONG> values = counts();
  EXPECT_EQ(values.front(), first);
  // An out that already holds a value is replaced by the array.
  com::Variant old(7);
  ASSERT_EQ(ds->get_Data(&old), S_OK);
  EXPECT_EQ(old.vt, VT_ARRAY | VT_I4);
  EXPECT_EQ(ds->get_Data(nullptr), E_INVALIDARG);
}

TEST_F(SpectrumDatasetTest, PointAccess) {
  ASSERT_EQ(ds->put_Data(arrayOf<LONG>(VT_I4, {5, 6, 7})), S_OK);
  LONG value = 0;
  EXPECT_EQ(ds->get_DPoint(0, &value), S_OK);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(ds->put_DPoint(2, -4), S_OK);
  EXPECT_EQ(counts(), (std::vector<LONG>{5, 6, -4}));
  // The index just below the first point and the one just past the last; neither reading nor
  // writing extends the counts.
  for (LONG index : {-1, 3}) {
    EXPECT_EQ(ds->get_DPoint(index, &value), E_INVALIDARG) << index;
    EXPECT_EQ(ds->put_DPoint(index, 1), E_INVALIDARG) << index;
    EXPECT_EQ(ds->get_TDPoint(index, &value), E_INVALIDARG) << index;
  }
  EXPECT_EQ(ds->get_DPoint(0, nullptr), E_POINTER);
  EXPECT_EQ(ds->get_TDPoint(0, nullptr), E_POINTER);
}

TEST_F(SpectrumDatasetTest, TransformedPointAppliesOffsetThenScale) {
  ASSERT_EQ(ds->put_Data(arrayOf<LONG>(VT_I4, {5, -30})), S_OK);
  // The offset comes first: (5 + 10) * 0.5 = 7.5, returned as 7. Scaling first would give 5 * 0.5
  // + 10 = 12.5. The second point gives (-30 + 10) * 0.5 = -10.
  ds->put_YOffset(10.0);
  ds->put_YScale(0.5);
  LONG value = 0;
  ASSERT_EQ(ds->get_TDPoint(0, &value), S_OK);
  EXPECT_EQ(value, 7);
  ASSERT_EQ(ds->get_TDPoint(1, &value), S_OK);
  EXPECT_EQ(value, -10);
}

TEST_F(SpectrumDatasetTest, StepSizeMustBePositive) {
  // An index is an energy difference counted in steps, which a zero, NaN or infinite step cannot
  // give, and a negative one would turn the axis round. The old step of 1 has to survive every
  // refusal.
  for (double step : {0.0, -0.5, std::nan(""), std::numeric_limits<double>::infinity()})
    expectError(ds->put_DBe(step), "Spectrum stepsize must be positive");
  double value = 0;
  ds->get_DBe(&value);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(ds->put_DBe(0.25), S_OK);
  ds->get_DBe(&value);
  EXPECT_EQ(value, 0.25);
}

TEST_F(SpectrumDatasetTest, DerivedAndFixedProperties) {
  // The number of points follows from Data, and the window width from the number of points and the
  // step, so both refuse a write and say what to change instead. The data type can be written, but
  // dtLong is the one value accepted.
  expectError(ds->put_Npts(5), "Set the number of points by changing the Data property");
  expectError(ds->put_WindowWidth(5.0), "Window Width is a derived property. Set Npts or Dbe");
  expectError(ds->put_DataType(dtDouble), "Long is the only data type supported at present");
  EXPECT_EQ(ds->put_DataType(dtLong), S_OK);
  EXPECT_EQ(npts(), 2);
}

TEST_F(SpectrumDatasetTest, StoredFieldsComeBackAsGiven) {
  ASSERT_EQ(ds->put_Name(com::Bstr("Si 2p")), S_OK);
  ASSERT_EQ(ds->put_Comment(com::Bstr("Überstruktur")), S_OK);
  // Dither turns any non-zero value into VARIANT_TRUE, as the 5 shows, while Visible stores the 1
  // unchanged. Code that compares Visible with VARIANT_TRUE would miss it.
  ASSERT_EQ(ds->put_Dither(5), S_OK);
  ASSERT_EQ(ds->put_Visible(1), S_OK);
  // A DATE counts days, with the time of day as the fraction, so the .5 checks that noon is not
  // lost.
  ASSERT_EQ(ds->put_EndTime(36526.5), S_OK);
  ASSERT_EQ(ds->put_SpotType(3), S_OK);
  com::Bstr text;
  ds->get_Name(text.out());
  EXPECT_EQ(text.view(), "Si 2p");
  ds->get_Comment(text.out());
  EXPECT_EQ(text.view(), "Überstruktur");
  VARIANT_BOOL flag = 0;
  ds->get_Dither(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  ds->get_Visible(&flag);
  EXPECT_EQ(flag, 1);  // kept as given
  DATE when = 0;
  ds->get_EndTime(&when);
  EXPECT_EQ(when, 36526.5);
  LONG spot = 0;
  ds->get_SpotType(&spot);
  EXPECT_EQ(spot, 3);
}

TEST_F(SpectrumDatasetTest, TagHoldsACopy) {
  com::Variant target("attached");
  // The reference is followed at the time of the put, so the later change to target does not reach
  // the tag, and the tag reads back as a plain string.
  ASSERT_EQ(ds->put_Tag(com::Variant::byRef(&target)), S_OK);
  target = com::Variant("changed");
  com::Variant tag(3);
  ASSERT_EQ(ds->get_Tag(&tag), S_OK);
  EXPECT_EQ(tag.vt, VT_BSTR);
  EXPECT_EQ(tag.toString(), "attached");
}

// The returned pointer holds the one reference to a new object. Passed straight to put_ObjectRef
// it is released at the end of that statement, which leaves the dataset as the sole holder.
com::ComPtr<IDispatch> counted() {
  com::ComPtr<IDispatch> object;
  EXPECT_EQ(com::createInstance<Counted>(IDispatch::iid, object.outVoid()), S_OK);
  return object;
}

TEST_F(SpectrumDatasetTest, ObjectRefKeepsOneReference) {
  long before = com::Module::lockCount();
  ASSERT_EQ(ds->put_ObjectRef(counted()), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before + 1);
  com::ComPtr<IDispatch> held;
  ASSERT_EQ(ds->get_ObjectRef(held.out()), S_OK);
  ASSERT_TRUE(held);
  IDispatch* notEmpty = held.get();
  // The out variable must be null on entry. Writing over a pointer that is still held would lose
  // its reference, so the call is refused.
  EXPECT_EQ(ds->get_ObjectRef(&notEmpty), E_POINTER);
  EXPECT_EQ(ds->get_ObjectRef(nullptr), E_POINTER);
  // Released before the next put; otherwise the first object would live on through held and the
  // count would be before + 2.
  held.reset();
  ASSERT_EQ(ds->put_ObjectRef(counted()), S_OK);  // the first one goes
  EXPECT_EQ(com::Module::lockCount(), before + 1);
  ASSERT_EQ(ds->put_ObjectRef(nullptr), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before);
  // Having no object is a success with a null result, not an error.
  ASSERT_EQ(ds->get_ObjectRef(held.out()), S_OK);
  EXPECT_FALSE(held);
}

TEST_F(SpectrumDatasetTest, ChildGetters) {
  com::ComPtr<IPropertyList> properties;
  ASSERT_EQ(ds->get_Properties(properties.out()), S_OK);
  ASSERT_TRUE(properties);
  IPropertyList* full = properties.get();
  // The same rule as for ObjectRef, a filled out variable is refused, but the code here is
  // E_INVALIDARG instead of E_POINTER.
  EXPECT_EQ(ds->get_Properties(&full), E_INVALIDARG);
  EXPECT_EQ(ds->get_Properties(nullptr), E_INVALIDARG);
  com::ComPtr<ICompositionGroupCollection> groups;
  ASSERT_EQ(ds->get_CompositionGroups(groups.out()), S_OK);
  ASSERT_TRUE(groups);
  EXPECT_EQ(ds->get_CompositionGroups(nullptr), E_INVALIDARG);
  com::ComPtr<IAnnotationCollection> annotations;
  ASSERT_EQ(ds->get_Annotations(annotations.out()), S_OK);
  ASSERT_TRUE(annotations);
  EXPECT_EQ(ds->get_Annotations(nullptr), E_INVALIDARG);
  com::ComPtr<IPropertyList> again;
  ASSERT_EQ(ds->get_Properties(again.out()), S_OK);
  // A second request must give the same child, so that an entry added through one pointer is seen
  // through the other.
  EXPECT_EQ(again, properties);
}

TEST_F(SpectrumDatasetTest, ParentOfATopLevelDatasetIsNothing) {
  // A made-up non-null address that is never followed. It shows that the getter itself writes
  // null, and that it accepts a filled out variable, unlike the child getters.
  IEDoc* parent = reinterpret_cast<IEDoc*>(0x1);
  ASSERT_EQ(ds->get_Parent(&parent), S_OK);
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(ds->get_Parent(nullptr), E_POINTER);
}

TEST_F(SpectrumDatasetTest, NullOutPointers) {
  struct Case {
    const char* member;
    std::function<HRESULT(ISpectrumDataset2*)> call;
    HRESULT expected;
  };
  // The code for a null out depends on the member: DwellMs, GroupID, ID, NScans and Resolution
  // give E_INVALIDARG, the others in this table E_POINTER. Clients can tell the two apart, so a
  // shared helper for the getters would have to keep the difference.
  const Case cases[] = {
      {"CenterBE", [](auto* d) { return d->get_CenterBE(nullptr); }, E_POINTER},
      {"Comment", [](auto* d) { return d->get_Comment(nullptr); }, E_POINTER},
      {"DataType", [](auto* d) { return d->get_DataType(nullptr); }, E_POINTER},
      {"DBe", [](auto* d) { return d->get_DBe(nullptr); }, E_POINTER},
      {"Dither", [](auto* d) { return d->get_Dither(nullptr); }, E_POINTER},
      {"DwellMs", [](auto* d) { return d->get_DwellMs(nullptr); }, E_INVALIDARG},
      {"EndTime", [](auto* d) { return d->get_EndTime(nullptr); }, E_POINTER},
      {"GroupID", [](auto* d) { return d->get_GroupID(nullptr); }, E_INVALIDARG},
      {"History", [](auto* d) { return d->get_History(nullptr); }, E_POINTER},
      {"ID", [](auto* d) { return d->get_ID(nullptr); }, E_INVALIDARG},
      {"LowBe", [](auto* d) { return d->get_LowBe(nullptr); }, E_POINTER},
      {"Npts", [](auto* d) { return d->get_Npts(nullptr); }, E_POINTER},
      {"NScans", [](auto* d) { return d->get_NScans(nullptr); }, E_INVALIDARG},
      {"Resolution", [](auto* d) { return d->get_Resolution(nullptr); }, E_INVALIDARG},
      {"Tag", [](auto* d) { return d->get_Tag(nullptr); }, E_POINTER},
      {"WindowWidth", [](auto* d) { return d->get_WindowWidth(nullptr); }, E_POINTER},
      {"BEofIndex", [](auto* d) { return d->BEofIndex(0, nullptr); }, E_POINTER},
      {"IndexofBE", [](auto* d) { return d->IndexofBE(0, nullptr); }, E_POINTER},
      {"TIndexofBE", [](auto* d) { return d->TIndexofBE(0, nullptr); }, E_POINTER},
      {"SIndexofBE", [](auto* d) { return d->SIndexofBE(0, nullptr); }, E_POINTER},
      {"Recipe", [](auto* d) { return d->get_Recipe(nullptr); }, E_POINTER},
      {"Locked", [](auto* d) { return d->get_Locked(nullptr); }, E_POINTER},
      {"DRow", [](auto* d) { return d->get_DRow(nullptr); }, E_POINTER},
      {"SatelliteSubtracted", [](auto* d) { return d->get_SatelliteSubtracted(nullptr); }, E_POINTER},
      {"SpotType", [](auto* d) { return d->get_SpotType(nullptr); }, E_POINTER},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(ds.get()), c.expected) << c.member;
}

// Every write the lock covers, each with a value that would otherwise be accepted.
struct LockedWrite {
  const char* member;
  std::function<HRESULT(ISpectrumDataset2*)> put;
};

// Built once and used for both the locked and the unlocked pass. A new write that the lock is to
// cover needs a row here to be tested.
const std::vector<LockedWrite>& lockedWrites() {
  // Static, so the lambdas can use it without capturing it and it is still there whenever they
  // run.
  static const com::Bstr text("x");
  static const std::vector<LockedWrite> writes = {
      {"CenterBE", [](auto* d) { return d->put_CenterBE(1.0); }},
      {"Comment", [](auto* d) { return d->put_Comment(text); }},
      {"Data",
       [](auto* d) {
         return d->put_Data(arrayOf<LONG>(VT_I4, {1, 2, 3}));
       }},
      {"DBe", [](auto* d) { return d->put_DBe(2.0); }},
      {"Dither", [](auto* d) { return d->put_Dither(VARIANT_TRUE); }},
      {"DwellMs", [](auto* d) { return d->put_DwellMs(1); }},
      {"EndTime", [](auto* d) { return d->put_EndTime(1.0); }},
      {"ExperimentName", [](auto* d) { return d->put_ExperimentName(text); }},
      {"GroupID", [](auto* d) { return d->put_GroupID(1); }},
      {"History", [](auto* d) { return d->put_History(text); }},
      {"Hlin", [](auto* d) { return d->put_Hlin(VARIANT_TRUE); }},
      {"ID", [](auto* d) { return d->put_ID(99); }},
      {"IsTemp", [](auto* d) { return d->put_IsTemp(VARIANT_FALSE); }},
      {"LowBe", [](auto* d) { return d->put_LowBe(1.0); }},
      {"Method", [](auto* d) { return d->put_Method(text); }},
      {"Name", [](auto* d) { return d->put_Name(text); }},
      {"NScans", [](auto* d) { return d->put_NScans(1); }},
      {"ProjectName", [](auto* d) { return d->put_ProjectName(text); }},
      {"Resolution", [](auto* d) { return d->put_Resolution(1); }},
      {"ScriptLineNumber", [](auto* d) { return d->put_ScriptLineNumber(1); }},
      {"Sig", [](auto* d) { return d->put_Sig(VARIANT_TRUE); }},
      {"SpotSize", [](auto* d) { return d->put_SpotSize(1); }},
      {"StartTime", [](auto* d) { return d->put_StartTime(1.0); }},
      {"Tag", [](auto* d) { return d->put_Tag(com::Variant(1)); }},
      {"Template", [](auto* d) { return d->put_Template(text); }},
      {"Xray", [](auto* d) { return d->put_Xray(1); }},
      {"IsScanned", [](auto* d) { return d->put_IsScanned(VARIANT_TRUE); }},
      {"FGeV", [](auto* d) { return d->put_FGeV(1.0); }},
      {"BEShift", [](auto* d) { return d->put_BEShift(1.0); }},
      {"DPoint", [](auto* d) { return d->put_DPoint(0, 5); }},
      {"Visible", [](auto* d) { return d->put_Visible(VARIANT_FALSE); }},
      {"ObjectRef", [](auto* d) { return d->put_ObjectRef(nullptr); }},
      {"DetWidth", [](auto* d) { return d->put_DetWidth(1.0); }},
      {"XShift", [](auto* d) { return d->put_XShift(1.0); }},
      {"YOffset", [](auto* d) { return d->put_YOffset(1.0); }},
      {"YScale", [](auto* d) { return d->put_YScale(2.0); }},
      {"SensFactorExp", [](auto* d) { return d->put_SensFactorExp(1.0); }},
      {"Recipe", [](auto* d) { return d->put_Recipe(text); }},
      {"SFunction", [](auto* d) { return d->put_SFunction(text); }},
      {"SOperator", [](auto* d) { return d->put_SOperator(text); }},
      {"XRayType", [](auto* d) { return d->put_XRayType(text); }},
      {"Region", [](auto* d) { return d->put_Region(text); }},
      {"Cycle", [](auto* d) { return d->put_Cycle(2); }},
  };
  return writes;
}

TEST_F(SpectrumDatasetTest, LockRefusesEveryCoveredWrite) {
  ASSERT_EQ(ds->put_Locked(VARIANT_TRUE), S_OK);
  for (const auto& w : lockedWrites()) {
    // Every refusal has the same message, so the trace is what tells which member failed.
    SCOPED_TRACE(w.member);
    expectError(w.put(ds.get()), kLocked);
  }
  ASSERT_EQ(ds->put_Locked(VARIANT_FALSE), S_OK);
  // The same values must pass once the lock is off, on the same object. This proves that the lock,
  // and not a bad argument, caused the refusals above.
  for (const auto& w : lockedWrites()) EXPECT_EQ(w.put(ds.get()), S_OK) << w.member;
}

TEST_F(SpectrumDatasetTest, LockedValuesStayUnchanged) {
  ASSERT_EQ(ds->put_Name(com::Bstr("before")), S_OK);
  ASSERT_EQ(ds->put_Locked(VARIANT_TRUE), S_OK);
  expectError(ds->put_Name(com::Bstr("after")), kLocked);
  expectError(ds->put_Data(arrayOf<LONG>(VT_I4, {1, 2, 3})), kLocked);
  expectError(ds->put_DPoint(0, 5), kLocked);
  com::Bstr name;
  ds->get_Name(name.out());
  EXPECT_EQ(name.view(), "before");
  // Neither the new array nor the single point got through: the two initial zeros are still there.
  EXPECT_EQ(counts(), (std::vector<LONG>{0, 0}));
}

TEST_F(SpectrumDatasetTest, LockIsCheckedBeforeTheArguments) {
  ASSERT_EQ(ds->put_Locked(VARIANT_TRUE), S_OK);
  // Each call here has an argument that would be refused on an unlocked dataset too. Getting the
  // lock's message instead shows which check comes first.
  expectError(ds->put_DBe(-1.0), kLocked);
  expectError(ds->put_Data(com::Variant(5)), kLocked);
  expectError(ds->put_Data(arrayOf<double>(VT_R8, {std::nan(""), 1.0})), kLocked);
  expectError(ds->put_DPoint(-1, 5), kLocked);
}

TEST_F(SpectrumDatasetTest, LockLeavesItsOwnFieldsWritable) {
  ASSERT_EQ(ds->put_Locked(VARIANT_TRUE), S_OK);
  // These fields are not covered by the lock, which is why they have no row in lockedWrites.
  EXPECT_EQ(ds->put_DRow(4), S_OK);
  EXPECT_EQ(ds->put_DStatus(VARIANT_TRUE), S_OK);
  EXPECT_EQ(ds->put_DataType(dtLong), S_OK);
  EXPECT_EQ(ds->put_SatelliteSubtracted(VARIANT_TRUE), S_OK);
  EXPECT_EQ(ds->put_SpotType(2), S_OK);
  // DataType and Npts answer with their own messages even while locked, so the lock plays no part
  // in them.
  expectError(ds->put_DataType(dtDouble), "Long is the only data type supported at present");
  expectError(ds->put_Npts(3), "Set the number of points by changing the Data property");
  LONG row = 0;
  ds->get_DRow(&row);
  EXPECT_EQ(row, 4);
  // Locked itself has to stay writable, or a locked dataset could not be opened again.
  EXPECT_EQ(ds->put_Locked(VARIANT_FALSE), S_OK);
}

TEST_F(SpectrumDatasetTest, BackgroundOverAnInterval) {
  ASSERT_EQ(ds->put_Data(arrayOf<LONG>(VT_I4, {10, 9, 4})), S_OK);
  com::Variant value;
  ASSERT_EQ(ds->CalculateBackground(2, 2, 0, 0, BckLinear, &value), S_OK);
  ASSERT_EQ(value.vt, VT_ARRAY | VT_I4);
  com::SafeArray line(value.Detach().parray);
  EXPECT_EQ(line.lbound(), 0);
  ASSERT_EQ(line.count(), 3);
  // The background is a straight line between the end counts 10 and 4, so its middle is 7. The
  // measured 9 in between has no influence.
  EXPECT_EQ((std::vector<LONG>{line.at<LONG>(0), line.at<LONG>(1), line.at<LONG>(2)}), (std::vector<LONG>{10, 7, 4}));
  ASSERT_EQ(ds->CalculateBackground(1, 1, 1, 0, BckNone, &value), S_OK);
  com::SafeArray none(value.Detach().parray);
  ASSERT_EQ(none.count(), 1);
  // With BckNone the result is still an array of the interval's length, filled with zero, so a
  // caller can subtract it like any other.
  EXPECT_EQ(none.at<LONG>(0), 0);
}

TEST_F(SpectrumDatasetTest, BackgroundRefusals) {
  ASSERT_EQ(ds->put_Data(arrayOf<LONG>(VT_I4, {10, 9, 4})), S_OK);
  com::Variant value;
  EXPECT_EQ(ds->CalculateBackground(2, 2, 0, 0, BckLinear, nullptr), E_POINTER);
  // The counts have indices 0 to 2, so 3 is out of range. The calls after it vary one or two
  // arguments at a time from the valid call, among them a background kind of 3.
  EXPECT_EQ(ds->CalculateBackground(3, 2, 0, 0, BckLinear, &value), E_INVALIDARG);
  EXPECT_EQ(ds->CalculateBackground(2, 2, 0, 0, 3, &value), E_INVALIDARG);
  EXPECT_EQ(ds->CalculateBackground(2, 0, 1, 0, BckLinear, &value), E_INVALIDARG);
  EXPECT_EQ(ds->CalculateBackground(2, 2, 0, -1, BckLinear, &value), E_INVALIDARG);
  // After all the refusals the out is still empty, so no call left a partial result behind.
  EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST_F(SpectrumDatasetTest, PersistenceIsLeftToTheClients) {
  LONG id = 0;
  // Both answer E_NOTIMPL, even for a null first argument, so a client must store and load
  // datasets through the other members.
  EXPECT_EQ(ds->ReadRS(nullptr, &id), E_NOTIMPL);
  EXPECT_EQ(ds->WriteRS(nullptr, &id), E_NOTIMPL);
}

TEST_F(SpectrumDatasetTest, AnswersBothInterfacesAndItsErrorInterface) {
  auto first = ds.query<ISpectrumDataset>();
  ASSERT_TRUE(first);
  // COM identity: both interfaces must lead to one object, not to a wrapper around it.
  EXPECT_TRUE(com::isSameObject(first.get(), ds.get()));
  auto support = ds.query<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ISpectrumDataset), S_OK);
}

TEST(SpectrumDatasetCreation, AggregationIsRefused) {
  // Any live object will do as the outer one. IUnknown is requested because COM allows no other
  // interface when aggregating, so the refusal cannot be blamed on the interface asked for.
  com::ComPtr<IUnknown> outer = com::createObject<IUnknown>("Spectrel.SpectrumDataset");
  com::ComPtr<IUnknown> inner;
  EXPECT_EQ(CoCreateInstance(CLSID_SpectrumDataset, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_SpectrumDataset2, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()),
            CLASS_E_NOAGGREGATION);
}

TEST(SpectrumDatasetCreation, SecondClassMakesTheSameKindOfObject) {
  com::ComPtr<ISpectrumDataset2> ds;
  ASSERT_EQ(
      CoCreateInstance(CLSID_SpectrumDataset2, nullptr, CLSCTX_INPROC_SERVER, ISpectrumDataset2::iid, ds.outVoid()),
      S_OK);
  LONG n = 0;
  ds->get_Npts(&n);
  EXPECT_EQ(n, 2);
  // The second class has no ProgID of its own, which is why these tests create it by class ID.
  EXPECT_EQ(spectrel::progIdOf(CLSID_SpectrumDataset2), "");
}

TEST(SpectrumDatasetLifetime, HoldingOnlyAChildKeepsTheDatasetAlive) {
  long before = com::Module::lockCount();
  com::ComPtr<IPropertyList> properties;
  {
    auto ds = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
    ASSERT_EQ(ds->put_Name(com::Bstr("kept")), S_OK);
    ASSERT_EQ(ds->get_Properties(properties.out()), S_OK);
  }
  // The dataset's own pointer is gone here, and the child must still work, as the Add below shows.
  // The comparison is loose because the number of objects kept alive does not matter.
  EXPECT_GT(com::Module::lockCount(), before);
  ASSERT_EQ(properties->Add(com::Bstr("Operator"), com::Variant("Ann")), S_OK);
  LONG count = 0;
  EXPECT_EQ(properties->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  properties.reset();
  // Releasing the child must let go of everything. A count above before would mean that parent and
  // child hold each other.
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(SpectrumDatasetLifetime, ReleasingTheDatasetFreesItsChildrenOnce) {
  long before = com::Module::lockCount();
  {
    auto ds = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
    com::ComPtr<ICompositionGroupCollection> groups;
    com::ComPtr<IAnnotationCollection> annotations;
    ds->get_CompositionGroups(groups.out());
    ds->get_Annotations(annotations.out());
    // An exact count, so a change in the number of objects that a dataset makes has to be matched
    // here. The pointers are released in reverse order, the two collections first and the dataset
    // last.
    EXPECT_EQ(com::Module::lockCount(), before + 4);
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

// The internal operations the engine and the dataset collection call.
class SpectrumDatasetInternals : public testing::Test {
 protected:
  // Made from the class itself and not through COM, because these tests call operations on the
  // implementation and read its data directly.
  SpectrumDatasetInternals() : impl(spectrel::makeOwned<TSpectrumDatasetImpl>()) {}
  com::ComPtr<TSpectrumDatasetImpl> impl;
};

TEST_F(SpectrumDatasetInternals, BindToDataFillsTheDataset) {
  // Set to something other than 0 first, to show that binding resets the group.
  impl->put_GroupID(9);
  // The array starts at index 1; the counts must still come out in order from index 0.
  com::SafeArray data = com::SafeArray::of<LONG>(VT_I4, {3, 2, 1}, 1);
  // After the low energy and the step come the number of points, scans, dwell time and resolution,
  // as the getters below confirm.
  ASSERT_EQ(impl->BindToData(280.0, 0.5, 3, 4, 50, 3, data.get(), com::Bstr("Acquired")), S_OK);
  const spectrel::SpectrumData& s = impl->spectrum();
  EXPECT_EQ(s.Counts, (std::vector<std::int32_t>{3, 2, 1}));
  EXPECT_EQ(s.LowBe, 280.0);
  EXPECT_EQ(s.DBe, 0.5);
  EXPECT_EQ(s.History, "Acquired");
  LONG value = -1;
  impl->get_NScans(&value);
  EXPECT_EQ(value, 4);
  impl->get_DwellMs(&value);
  EXPECT_EQ(value, 50);
  impl->get_GroupID(&value);
  EXPECT_EQ(value, 0);
  impl->get_Resolution(&value);
  EXPECT_EQ(value, 3);
}

TEST_F(SpectrumDatasetInternals, BindToDataTakesOnlyResolutionsOneToFive) {
  com::SafeArray data = com::SafeArray::of<LONG>(VT_I4, {3, 2});
  struct Case {
    LONG given;
    LONG kept;
  };
  // A resolution outside 1 to 5 is not an error: the call succeeds and stores 0, so 6 and -2 both
  // read back as 0.
  for (auto [given, kept] : {Case{0, 0}, Case{1, 1}, Case{5, 5}, Case{6, 0}, Case{-2, 0}}) {
    ASSERT_EQ(impl->BindToData(0.0, 1.0, 2, 0, 0, given, data.get(), nullptr), S_OK);
    LONG value = -1;
    impl->get_Resolution(&value);
    EXPECT_EQ(value, kept) << given;
  }
}

TEST_F(SpectrumDatasetInternals, BindToDataRefusals) {
  com::SafeArray three = com::SafeArray::of<LONG>(VT_I4, {3, 2, 1});
  com::SafeArray one = com::SafeArray::of<LONG>(VT_I4, {3});
  com::SafeArray twoD(VT_I4, {{3, 0}, {2, 0}});
  com::SafeArray doubles = com::SafeArray::of<double>(VT_R8, {3, 2, 1});
  com::SafeArray floats = com::SafeArray::of<float>(VT_R4, {3, 2, 1});
  constexpr const char* invalid = "BindToData: Invalid arguments";
  struct Case {
    LONG npts;
    double dbe;
    SAFEARRAY* data;
    const char* message;
  };
  // The row with one element passes a matching count of 1, so that it gets past the size
  // comparison to the minimum of 2. The two-dimensional array has 3 elements along one side, so
  // its size along that side does not give it away. Doubles and floats are refused here, although
  // put_Data converts them.
  const Case cases[] = {
      {0, 1.0, three.get(), invalid},
      {3, 0.0, three.get(), invalid},
      {3, -0.5, three.get(), invalid},
      {3, 1.0, nullptr, invalid},
      {2, 1.0, three.get(), "BindToData: buffer size doesn't match Npts argument"},
      {1, 1.0, one.get(), "BindToData: buffer size must be at least 2"},
      {3, 1.0, twoD.get(), invalid},
      {3, 1.0, doubles.get(), invalid},
      {3, 1.0, floats.get(), invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expectError(impl->BindToData(0.0, c.dbe, c.npts, 0, 0, 0, c.data, nullptr), c.message);
    // A refused call must leave the dataset with its two initial points.
    EXPECT_EQ(impl->spectrum().Npts(), 2);
  }
}

TEST(SpectrumDatasetOrder, RecipeNeverSetThenRecipeThenEndTime) {
  struct Item {
    const char* recipe;  // null: never set
    DATE endTime;
  };
  auto make = [](const Item& item) {
    auto d = spectrel::makeOwned<TSpectrumDatasetImpl>();
    // An empty recipe counts as set, even though a recipe that was never set also reads back as
    // "". The put therefore has to be skipped altogether for null.
    if (item.recipe) d->put_Recipe(com::Bstr(item.recipe));
    d->put_EndTime(item.endTime);
    return d;
  };
  struct Case {
    Item a;
    Item b;
    bool aFirst;
  };
  // A recipe that was never set sorts ahead of an empty one, whatever the end times. Recipes
  // compare without case, so "a" comes before "B", although its character code is higher. Equal or
  // unset recipes fall back on the end time, and two equal items give false, as a strict ordering
  // for sorting requires.
  const Case cases[] = {
      {{nullptr, 5.0}, {"", 1.0}, true}, {{"", 1.0}, {nullptr, 5.0}, false},     {{"A", 9.0}, {"B", 1.0}, true},
      {{"B", 1.0}, {"A", 9.0}, false},   {{"B", 1.0}, {"a", 0.0}, true},         {{"A", 1.0}, {"A", 2.0}, true},
      {{"A", 2.0}, {"A", 1.0}, false},   {{nullptr, 1.0}, {nullptr, 2.0}, true}, {{"A", 1.0}, {"A", 1.0}, false},
  };
  for (const auto& c : cases) {
    auto a = make(c.a);
    auto b = make(c.b);
    EXPECT_EQ(a->sortsBefore(*b), c.aFirst)
        << (c.a.recipe ? c.a.recipe : "(unset)") << " / " << (c.b.recipe ? c.b.recipe : "(unset)");
  }
}

TEST(SpectrumDatasetLateBound, UsedByName) {
  com::ComPtr<IDispatch> ds;
  ASSERT_EQ(CoCreateInstance(CLSID_SpectrumDataset2, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, ds.outVoid()),
            S_OK);
  com::putProperty(ds, "Name", com::Variant("C 1s"));
  // Doubles go in and longs come out, so a script that has only doubles can fill the dataset.
  com::putProperty(ds, "Data", arrayOf<double>(VT_R8, {10.0, 20.0, 30.0, 40.0}));
  com::putProperty(ds, "LowBe", com::Variant(280.0));
  com::putProperty(ds, "DBe", com::Variant(0.5));
  com::putProperty(ds, "SpotType", com::Variant(2));
  EXPECT_EQ(com::getProperty(ds, "Name").toString(), "C 1s");
  EXPECT_EQ(com::getProperty(ds, "Npts").toLong(), 4);
  EXPECT_EQ(com::getProperty(ds, "DPoint", {com::Variant(1)}).toLong(), 20);
  // Four points with step 0.5 above 280 put index 0 at 280 + 3 * 0.5 = 281.5.
  EXPECT_EQ(com::callMethod(ds, "BEofIndex", {com::Variant(0)}).toDouble(), 281.5);
  EXPECT_EQ(com::getProperty(ds, "SpotType").toLong(), 2);
  com::Variant data = com::getProperty(ds, "Data");
  EXPECT_EQ(data.vt, VT_ARRAY | VT_I4);
  com::Variant properties = com::getProperty(ds, "Properties");
  EXPECT_EQ(properties.vt, VT_DISPATCH);
  try {
    com::putProperty(ds, "Npts", com::Variant(3));
    FAIL() << "Npts was written";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
    // The message set by the refused put has to travel through Invoke and arrive in the client's
    // exception.
    EXPECT_EQ(e.description(), "Set the number of points by changing the Data property");
  }
}

}  // namespace
