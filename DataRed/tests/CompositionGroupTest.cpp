/*
 * Checks the composition group object through its COM interface: its defaults, put and get pairs,
 * refused arguments, and the state that decides which values can be read. The fitted flag opens
 * chi-square, iteration count and composite array and closes the group's own position and width.
 * Background and composite arrays set the point count, while energies and the maximum come from
 * the dataset the group is added to, so the interval indices are put before Add. Failures that
 * carry a message go through expectGroupError, which takes the pending error info and so must
 * directly follow the failing call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CompositionGroupImpl.h"
#include "spectreltesting/ObjectProbes.h"
#include "SerialNumbers.h"
#include "spectreltesting/TestSpectra.h"

namespace {

using testspectra::arrayOf;
using testspectra::valuesOf;

// Creation goes by the registered name, so the tests work on the interface a client would get.
// Each call makes a separate object with its own serial number.
com::ComPtr<ICompositionGroup> newGroup() { return com::createObject<ICompositionGroup>("Spectrel.CompositionGroup"); }

// Reaches members that the tests call on the class itself, such as HasBackgroundArrays and get_Be.
// The reference holds no count of its own, so the caller must keep the group alive while using it.
TCompositionGroupImpl& implOf(ICompositionGroup* group) { return *com::implementationOf<TCompositionGroupImpl>(group); }

// The failing call is evaluated as the first argument, so it has already run when the error info
// is taken here. The interface and source are compared too, because a client sees them along with
// the text.
void expectGroupError(HRESULT hr, const char* message) {
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << message;
  auto error = com::takeErrorInfo();
  // ASSERT leaves just this helper, not the calling test. It guards the dereferences below when a
  // call failed without setting error info.
  ASSERT_TRUE(error) << message;
  EXPECT_EQ(error->description, message);
  EXPECT_EQ(error->iid, IID_ICompositionGroup);
  EXPECT_EQ(error->source, "Spectrel.CompositionGroup");
}

TEST(CompositionGroupTest, NewGroupHasItsDefaultsAndTheNextNumber) {
  // The numbers come from a counter shared by the whole process. Without the reset the IDs 1 and 2
  // expected below would depend on which tests ran earlier.
  spectrel::resetSerialNumbers();
  auto first = newGroup();
  auto second = newGroup();
  // The start values differ from the expected results, so a getter that returns S_OK without
  // writing its target is noticed.
  LONG id1 = 0, id2 = 0, npts = -1, maximum = -1;
  VARIANT_BOOL visible = 0, fitted = -1, mult = -1;
  EnumDataTypes dataType = dtDouble;
  ASSERT_EQ(first->get_ID(&id1), S_OK);
  ASSERT_EQ(second->get_ID(&id2), S_OK);
  EXPECT_EQ(id1, 1);
  EXPECT_EQ(id2, 2);
  ASSERT_EQ(first->get_Npts(&npts), S_OK);
  ASSERT_EQ(first->get_Maximum(&maximum), S_OK);
  ASSERT_EQ(first->get_Visible(&visible), S_OK);
  ASSERT_EQ(first->get_WasFitted(&fitted), S_OK);
  ASSERT_EQ(first->get_MultFlag(&mult), S_OK);
  ASSERT_EQ(first->get_BackgroundDataType(&dataType), S_OK);
  EXPECT_EQ(npts, 0);
  EXPECT_EQ(maximum, 0);
  EXPECT_EQ(visible, VARIANT_TRUE);
  EXPECT_EQ(fitted, VARIANT_FALSE);
  EXPECT_EQ(mult, VARIANT_FALSE);
  EXPECT_EQ(dataType, dtLong);

  com::ComPtr<ISpectrumDataset> parent;
  com::ComPtr<IPeakList> peaks;
  com::ComPtr<IPropertyList> properties;
  VARIANT_BOOL restricted = VARIANT_FALSE;
  // Having no parent is a normal answer: S_OK with a null pointer, not an error.
  ASSERT_EQ(first->get_Parent(parent.out()), S_OK);
  EXPECT_FALSE(parent);
  // The peak list and the property list exist from the start; a client does not have to put them
  // first.
  ASSERT_EQ(first->get_Peaks(peaks.out()), S_OK);
  ASSERT_EQ(peaks->get_IsRestricted(&restricted), S_OK);
  EXPECT_EQ(restricted, VARIANT_TRUE);
  ASSERT_EQ(first->get_Properties(properties.out()), S_OK);
  EXPECT_TRUE(properties);
  EXPECT_FALSE(implOf(first.get()).HasBackgroundArrays());
}

TEST(CompositionGroupTest, FieldsKeepWhatIsPut) {
  auto group = newGroup();
  ASSERT_EQ(group->put_ID(77), S_OK);
  ASSERT_EQ(group->put_Area(123.5), S_OK);
  // The cast lets a bare number through, and 7 is expected back, so the setter neither rejects nor
  // maps it.
  ASSERT_EQ(group->put_BackgroundType(static_cast<EnumBackgroundType>(7)), S_OK);
  // The setter does not check the index. A negative one is kept here and refused later, when the
  // group is added to a dataset.
  ASSERT_EQ(group->put_HighBEIndex(-3), S_OK);
  // The two flags treat 5 differently: MultFlag reads back as VARIANT_TRUE, which is -1, while
  // Visible keeps the 5 as it was put.
  ASSERT_EQ(group->put_MultFlag(5), S_OK);
  ASSERT_EQ(group->put_Visible(5), S_OK);
  ASSERT_EQ(group->put_NumEndPtsAveraged(4), S_OK);
  ASSERT_EQ(group->put_Tag(com::Variant("client data")), S_OK);

  LONG id = 0, high = 0, ends = 0;
  double area = 0;
  EnumBackgroundType type = BckNone;
  VARIANT_BOOL mult = 0, visible = 0;
  com::Variant tag;
  ASSERT_EQ(group->get_ID(&id), S_OK);
  ASSERT_EQ(group->get_Area(&area), S_OK);
  ASSERT_EQ(group->get_BackgroundType(&type), S_OK);
  ASSERT_EQ(group->get_HighBEIndex(&high), S_OK);
  ASSERT_EQ(group->get_MultFlag(&mult), S_OK);
  ASSERT_EQ(group->get_Visible(&visible), S_OK);
  ASSERT_EQ(group->get_NumEndPtsAveraged(&ends), S_OK);
  ASSERT_EQ(group->get_Tag(&tag), S_OK);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(area, 123.5);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(high, -3);
  EXPECT_EQ(mult, VARIANT_TRUE);
  EXPECT_EQ(visible, 5);
  EXPECT_EQ(ends, 4);
  EXPECT_EQ(tag.toString(), "client data");
}

// Which code a null target gets depends on the member: four of those listed answer E_INVALIDARG,
// the others E_POINTER. One shared null check with a single code would break the table.
TEST(CompositionGroupTest, NullTargetsAreRefused) {
  auto group = newGroup();
  struct Case {
    const char* member;
    std::function<HRESULT()> call;
    HRESULT expected;
  };
  // The group is not fitted, yet CompositeArray and Chisquare answer E_POINTER here, so their null
  // check comes before the check of the fitted flag.
  const Case cases[] = {
      {"ID", [&] { return group->get_ID(nullptr); }, E_POINTER},
      {"Area", [&] { return group->get_Area(nullptr); }, E_INVALIDARG},
      {"BackgroundDataType", [&] { return group->get_BackgroundDataType(nullptr); }, E_INVALIDARG},
      {"CompositeDataType", [&] { return group->get_CompositeDataType(nullptr); }, E_POINTER},
      {"CompositeArray", [&] { return group->get_CompositeArray(nullptr); }, E_POINTER},
      {"Chisquare", [&] { return group->get_Chisquare(nullptr); }, E_POINTER},
      {"Peaks", [&] { return group->get_Peaks(nullptr); }, E_INVALIDARG},
      {"Properties", [&] { return group->get_Properties(nullptr); }, E_INVALIDARG},
      {"Parent", [&] { return group->get_Parent(nullptr); }, E_POINTER},
      {"ObjectRef", [&] { return group->get_ObjectRef(nullptr); }, E_POINTER},
      {"Npts", [&] { return group->get_Npts(nullptr); }, E_POINTER},
      {"Tag", [&] { return group->get_Tag(nullptr); }, E_POINTER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.member;

  com::ComPtr<IPeakList> held;
  ASSERT_EQ(group->get_Peaks(held.out()), S_OK);
  // A target that already holds a pointer is refused as well, since overwriting it would lose a
  // reference. This raw copy has no count of its own; held keeps the list alive.
  IPeakList* filled = held.get();
  EXPECT_EQ(group->get_Peaks(&filled), E_INVALIDARG);
}

TEST(CompositionGroupTest, OnlyLongDataIsSupported) {
  auto group = newGroup();
  EXPECT_EQ(group->put_BackgroundDataType(dtLong), S_OK);
  EXPECT_EQ(group->put_CompositeDataType(dtLong), S_OK);
  expectGroupError(group->put_BackgroundDataType(dtDouble), "Long is the only data type supported at present");
  expectGroupError(group->put_CompositeDataType(dtDouble), "Long is the only data type supported at present");
  // Starting from dtDouble shows two things at once: the getter writes its target, and the refused
  // put above left the type at dtLong.
  EnumDataTypes type = dtDouble;
  ASSERT_EQ(group->get_CompositeDataType(&type), S_OK);
  EXPECT_EQ(type, dtLong);
}

TEST(CompositionGroupTest, BackgroundValuesNeedABackground) {
  auto group = newGroup();
  com::Variant values;
  expectGroupError(group->get_BackgroundXValues(&values),
                   "TCompositionGroupImpl::get_BackgroundXValues not initialized");
  // The null target gets the same message as a real one, so the missing background is noticed
  // before the pointer is looked at. This is the reverse of the order in get_CompositeArray.
  expectGroupError(group->get_BackgroundXValues(nullptr),
                   "TCompositionGroupImpl::get_BackgroundXValues not initialized");
  expectGroupError(group->get_BackgroundYValues(&values),
                   "TCompositionGroupImpl::get_BackgroundYValues not initialized");
  // X values cannot be put even as a well-formed array, because the group derives them from the
  // dataset's energies and its own start index.
  expectGroupError(group->put_BackgroundXValues(arrayOf<double>(VT_R8, {1.0, 2.0})),
                   "TCompositionGroupImpl: XValues are calculated");
}

TEST(CompositionGroupTest, BackgroundEnergiesRunDownFromTheIntervalStart) {
  // Index 0 of an 11-point spectrum from 495 eV in steps of 0.5 eV lies at 500 eV.
  auto dataset = testspectra::newDataset(std::vector<LONG>(11, 5), 495.0, 0.5);
  com::ComPtr<ICompositionGroupCollection> groups;
  ASSERT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
  auto group = newGroup();
  ASSERT_EQ(group->put_HighBEIndex(0), S_OK);
  ASSERT_EQ(group->put_LowBEIndex(2), S_OK);
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  // Three values match the interval 0 to 2, whose ends both count. Putting the Y values is enough
  // to make the X values readable too.
  ASSERT_EQ(group->put_BackgroundYValues(arrayOf<LONG>(VT_I4, {7, 8, 9})), S_OK);
  EXPECT_TRUE(implOf(group.get()).HasBackgroundArrays());

  com::Variant x, y;
  ASSERT_EQ(group->get_BackgroundXValues(&x), S_OK);
  ASSERT_EQ(group->get_BackgroundYValues(&y), S_OK);
  EXPECT_EQ(x.vt, VT_ARRAY | VT_R8);
  // Index i lies at 500 - 0.5 * i, so indices 0, 1 and 2 give 500.0, 499.5 and 499.0. The energy
  // falls as the index rises.
  EXPECT_EQ(valuesOf<double>(x), (std::vector<double>{500.0, 499.5, 499.0}));
  EXPECT_EQ(valuesOf<LONG>(y), (std::vector<LONG>{7, 8, 9}));
}

TEST(CompositionGroupTest, BackgroundArraysOfNumbersAreTakenAndAllOthersRefused) {
  auto group = newGroup();
  ASSERT_EQ(group->put_BackgroundYValues(arrayOf<SHORT>(VT_I2, {3, -4})), S_OK);
  // A second put replaces the first and may have another length: two points become three.
  ASSERT_EQ(group->put_BackgroundYValues(arrayOf<double>(VT_R8, {2.9, -2.9, 10.0})), S_OK);
  com::Variant y;
  ASSERT_EQ(group->get_BackgroundYValues(&y), S_OK);
  // Fractions are cut towards zero: 2.9 becomes 2 and -2.9 becomes -2. Rounding would give 3 and
  // -3.
  EXPECT_EQ(valuesOf<LONG>(y), (std::vector<LONG>{2, -2, 10}));

  // Each pair is an element count and a lower bound, so this is a 2 by 2 array.
  com::SafeArray twoDimensional(VT_I4, {{2, 0}, {2, 0}});
  com::SafeArray texts = com::SafeArray::vector(VT_BSTR, 2);
  texts.put(0, std::string_view("1"));
  texts.put(1, std::string_view("2"));
  // In order: a plain number, an array of one element, two dimensions, texts, and a double that
  // does not fit. 1e12 is beyond the LONG maximum of 2147483647, so the whole array is refused
  // rather than cut short.
  std::vector<com::Variant> refused;
  refused.emplace_back(5);
  refused.push_back(arrayOf<LONG>(VT_I4, {1}));
  refused.push_back(com::Variant::fromArray(twoDimensional.Detach()));
  refused.push_back(com::Variant::fromArray(texts.Detach()));
  refused.push_back(arrayOf<double>(VT_R8, {1.0, 1e12}));
  for (const com::Variant& value : refused) {
    EXPECT_EQ(group->put_BackgroundYValues(value), E_INVALIDARG) << value.vt;
    // The group holds three background points at this time, yet the answer is E_INVALIDARG and not
    // the message about the number of points. The content is therefore checked before the length.
    EXPECT_EQ(group->put_CompositeArray(value), E_INVALIDARG) << value.vt;
  }
  // Ten refused puts later the count is still 3, so a refusal leaves the earlier background in
  // place.
  LONG npts = 0;
  ASSERT_EQ(group->get_Npts(&npts), S_OK);
  EXPECT_EQ(npts, 3);
}

// The setters accept results before the group is fitted and the getters hold them back. Setting
// the flag later releases the stored values, so the order of the puts does not matter.
TEST(CompositionGroupTest, FitResultsAnswerOnlyOnceFitted) {
  auto group = newGroup();
  com::Variant composite;
  double chisquare = 0;
  LONG iterations = 0;
  ASSERT_EQ(group->put_Chisquare(1.25), S_OK);
  ASSERT_EQ(group->put_NumIterations(12), S_OK);
  ASSERT_EQ(group->put_CompositeArray(arrayOf<LONG>(VT_I4, {1, 2, 3, 4, 5})), S_OK);
  expectGroupError(group->get_CompositeArray(&composite),
                   "TCompositionGroupImpl::get_CompositeArray: not fitted or data not loaded");
  expectGroupError(group->get_Chisquare(&chisquare), "TCompositionGroupImpl: No chisquare. Not fitted");
  expectGroupError(group->get_NumIterations(&iterations), "TCompositionGroupImpl::get_NumIterations: not fitted");

  ASSERT_EQ(group->put_WasFitted(VARIANT_TRUE), S_OK);
  ASSERT_EQ(group->get_Chisquare(&chisquare), S_OK);
  ASSERT_EQ(group->get_NumIterations(&iterations), S_OK);
  ASSERT_EQ(group->get_CompositeArray(&composite), S_OK);
  EXPECT_EQ(chisquare, 1.25);
  EXPECT_EQ(iterations, 12);
  EXPECT_EQ(valuesOf<LONG>(composite), (std::vector<LONG>{1, 2, 3, 4, 5}));
  // No background was put, so the count of 5 comes from the composite array.
  LONG npts = 0;
  ASSERT_EQ(group->get_Npts(&npts), S_OK);
  EXPECT_EQ(npts, 5);
}

TEST(CompositionGroupTest, CompositeOfAnotherLengthThanTheBackgroundIsDropped) {
  auto group = newGroup();
  // The message at the end covers two causes, not fitted or no data. Setting the flag first leaves
  // the missing composite as the sole cause.
  ASSERT_EQ(group->put_WasFitted(VARIANT_TRUE), S_OK);
  ASSERT_EQ(group->put_BackgroundYValues(arrayOf<LONG>(VT_I4, {1, 1, 1, 1})), S_OK);
  ASSERT_EQ(group->put_CompositeArray(arrayOf<LONG>(VT_I4, {2, 2, 2, 2})), S_OK);
  // Five points do not match the background's four. The failed put also discards the good
  // composite put just before, which the next read shows.
  expectGroupError(group->put_CompositeArray(arrayOf<LONG>(VT_I4, {1, 2, 3, 4, 5})),
                   "TCompositionGroupImpl::CompositeArray: Incorrect number of points");
  com::Variant composite;
  expectGroupError(group->get_CompositeArray(&composite),
                   "TCompositionGroupImpl::get_CompositeArray: not fitted or data not loaded");
}

TEST(CompositionGroupTest, AddedToADatasetItTakesItsMaximumFromTheCounts) {
  std::vector<LONG> counts(30, 1);
  counts[12] = 50;
  counts[15] = 50;
  counts[25] = 99;  // outside the interval
  auto dataset = testspectra::newDataset(counts, 100.0, 0.2);
  com::ComPtr<ICompositionGroupCollection> groups;
  ASSERT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);

  auto group = newGroup();
  // The interval has to be in place before Add, which checks it against the dataset and takes the
  // point count and maximum from it. Both ends count: 10 to 19 is 19 - 10 + 1 = 10 points.
  ASSERT_EQ(group->put_HighBEIndex(10), S_OK);
  ASSERT_EQ(group->put_LowBEIndex(19), S_OK);
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  LONG npts = 0, maximum = 0, offset = -1;
  ASSERT_EQ(group->get_Npts(&npts), S_OK);
  ASSERT_EQ(group->get_Maximum(&maximum), S_OK);
  ASSERT_EQ(group->get_MaxOffset(&offset), S_OK);
  EXPECT_EQ(npts, 10);
  EXPECT_EQ(maximum, 50);
  // The offset counts from the start of the interval, so index 12 gives 12 - 10 = 2.
  EXPECT_EQ(offset, 2);  // the first of the two equal counts

  auto atStart = newGroup();
  ASSERT_EQ(atStart->put_HighBEIndex(12), S_OK);
  ASSERT_EQ(atStart->put_LowBEIndex(14), S_OK);
  ASSERT_EQ(groups->Add(atStart.get()), S_OK);
  // This interval begins on the maximum at index 12, so the offset is 0. The variable still held 2
  // from the first group, so the value must have been written.
  ASSERT_EQ(atStart->get_MaxOffset(&offset), S_OK);
  EXPECT_EQ(offset, 0);
}

TEST(CompositionGroupTest, IntervalOutsideTheDatasetIsRefusedOnAdd) {
  auto dataset = testspectra::newDataset(std::vector<LONG>(20, 1), 100.0, 0.2);
  com::ComPtr<ICompositionGroupCollection> groups;
  ASSERT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
  // Valid indices run from 0 to 19. The pairs start below the range, end one past it, run
  // backwards, and lie wholly outside.
  const std::pair<LONG, LONG> intervals[] = {{-1, 5}, {0, 20}, {8, 7}, {25, 30}};
  for (const auto& [high, low] : intervals) {
    auto group = newGroup();
    ASSERT_EQ(group->put_HighBEIndex(high), S_OK);
    ASSERT_EQ(group->put_LowBEIndex(low), S_OK);
    EXPECT_EQ(groups->Add(group.get()), E_INVALIDARG) << high << ".." << low;
    // A refusal must leave no half-made link: the group has no parent, and the dataset's count
    // stays 0 after the loop.
    com::ComPtr<ISpectrumDataset> parent;
    ASSERT_EQ(group->get_Parent(parent.out()), S_OK);
    EXPECT_FALSE(parent);
  }
  EXPECT_EQ(testspectra::groupCount(dataset.get()), 0);
}

TEST(CompositionGroupTest, AcceptedPeakGivesTheGroupItsPositionUntilFitted) {
  auto group = newGroup();
  auto peak = com::createObject<IPeak>("Spectrel.Peak");
  ASSERT_EQ(peak->put_Be(284.6), S_OK);
  ASSERT_EQ(peak->put_Fwhm(1.2), S_OK);
  com::ComPtr<IPeakList> peaks;
  ASSERT_EQ(group->get_Peaks(peaks.out()), S_OK);
  ASSERT_EQ(peaks->Add(peak.get()), S_OK);

  // The group's position and width are read on the class itself. They come from the peak just
  // added, since the group was given none.
  TCompositionGroupImpl& impl = implOf(group.get());
  double be = 0, fwhm = 0;
  ASSERT_EQ(impl.get_Be(&be), S_OK);
  ASSERT_EQ(impl.get_Fwhm(&fwhm), S_OK);
  EXPECT_EQ(be, 284.6);
  EXPECT_EQ(fwhm, 1.2);
  com::ComPtr<ICompositionGroup> parent;
  ASSERT_EQ(peak->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), group.get()));

  // Once fitted, the same two calls fail and point the client to the individual peaks, although
  // the peak is still in the list.
  ASSERT_EQ(group->put_WasFitted(VARIANT_TRUE), S_OK);
  expectGroupError(impl.get_Be(&be), "TCompositionGroupImpl: use individual peaks for fitted region");
  expectGroupError(impl.get_Fwhm(&fwhm), "TCompositionGroupImpl: use individual peaks for fitted region");
}

TEST(CompositionGroupTest, ObjectRefHoldsOneReference) {
  auto group = newGroup();
  auto held = com::createObject<IDispatch>("Spectrel.SSRange");
  ASSERT_EQ(group->put_ObjectRef(held.get()), S_OK);
  com::ComPtr<IDispatch> answer;
  ASSERT_EQ(group->get_ObjectRef(answer.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(answer.get(), held.get()));
  // Dropped before counting, because this extra reference would keep the object alive and hide
  // whether the group lets go of it.
  answer.reset();

  // The count includes both the group and the held object. Dropping the test's own reference must
  // not change it, and putting null must lower it by exactly one.
  const long before = com::Module::lockCount();
  held.reset();
  EXPECT_EQ(com::Module::lockCount(), before);  // the group still holds it
  ASSERT_EQ(group->put_ObjectRef(nullptr), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before - 1);
  ASSERT_EQ(group->get_ObjectRef(answer.out()), S_OK);
  EXPECT_FALSE(answer);
}

TEST(CompositionGroupTest, GroupWithPeaksIsFreedOnceWithItsChildren) {
  // The inner block ends before the second count, so the test's own references are gone by then. A
  // peak answers the group as its parent; if that link were counted, group and peaks would keep
  // each other alive and the count would stay above its start.
  const long before = com::Module::lockCount();
  {
    auto group = newGroup();
    com::ComPtr<IPeakList> peaks;
    ASSERT_EQ(group->get_Peaks(peaks.out()), S_OK);
    // The temporary pointer goes at the end of the statement, which leaves the list as the holder
    // of the peak.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(peaks->Add(com::createObject<IPeak>("Spectrel.Peak").get()), S_OK);
    com::ComPtr<IPropertyList> properties;
    ASSERT_EQ(group->get_Properties(properties.out()), S_OK);
    ASSERT_EQ(properties->Add(com::Bstr("Name").get(), com::Variant("O 1s")), S_OK);
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(CompositionGroupTest, ReadAndWriteAreLeftToClients) {
  auto group = newGroup();
  LONG id = 0;
  // The null first argument still gives E_NOTIMPL and not a pointer error.
  EXPECT_EQ(group->ReadRS(nullptr, &id), E_NOTIMPL);
  EXPECT_EQ(group->WriteRS(nullptr, &id), E_NOTIMPL);
}

}  // namespace
