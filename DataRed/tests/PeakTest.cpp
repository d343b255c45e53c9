/*
 * Checks a single peak, alone, inside a composition group, and through its InitPeak call. Property
 * tests write a value and read it back, and also pin down the result codes and the rule that text
 * and object getters want an empty target. Lifetime tests count live objects, since a peak, its
 * three children and its group keep one another alive. Envelope tests depend on state built in
 * steps: the peak must be fitted, belong to a group and have a stored array before the envelope
 * can be read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "DataReductionEngineImpl.h"
#include "FakeCompositionGroup.h"
#include "spectreltesting/ObjectProbes.h"
#include "PeakImpl.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

com::ComPtr<IPeak> newPeak() { return com::createObject<IPeak>("Spectrel.Peak"); }

// Detach hands the new array over to the variant, so the temporary SafeArray no longer owns it. vt
// must describe T, as VT_I4 does for LONG.
template <class T>
com::Variant arrayOf(VARTYPE vt, const std::vector<T>& values) {
  return com::Variant::fromArray(com::SafeArray::of(vt, values).Detach());
}

// Builds consecutive values, which makes a shifted or cut envelope easy to spot: countsFrom(5, 50)
// runs from 5 to 54.
com::Variant countsFrom(LONG first, std::size_t n) {
  std::vector<LONG> values(n);
  std::iota(values.begin(), values.end(), first);
  return arrayOf(VT_I4, values);
}

// Reads the envelope through the public getter and copies it into a vector. The upper bound of a
// SAFEARRAY is inclusive, so 120 points with lower bound 0 have indices 0 to 119.
std::vector<LONG> envelopeOf(IPeak* peak) {
  com::Variant v;
  EXPECT_EQ(peak->get_EnvelopeArray(&v), S_OK);
  EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  // EXPECT_EQ does not stop the function, so without this return a wrong type would be read as an
  // array.
  if (v.vt != (VT_ARRAY | VT_I4)) return {};
  com::SafeArray array(v.Detach().parray);
  EXPECT_EQ(array.lbound(), 0);
  std::vector<LONG> values;
  for (LONG i = array.lbound(); i <= array.ubound(); ++i) values.push_back(array.at<LONG>(i));
  return values;
}

TEST(Peak, StartsVisibleExcludedAndUnnamedWithTheNextID) {
  auto previous = newPeak();
  auto peak = newPeak();

  // Each target starts with a value other than the expected one, so a getter that returns S_OK
  // without writing is noticed. For instance, -1 is VARIANT_TRUE where VARIANT_FALSE is expected.
  VARIANT_BOOL visible = 0, included = -1;
  double exponent = 0;
  EnumDataTypes type = dtDouble;
  com::Variant tag(3);
  com::Bstr name("x"), chemical("x");
  LONG previousId = 0, id = 0;
  com::ComPtr<ICompositionGroup> parent;
  ASSERT_EQ(peak->get_Visible(&visible), S_OK);
  ASSERT_EQ(peak->get_IsIncluded(&included), S_OK);
  ASSERT_EQ(peak->get_SensFactorExp(&exponent), S_OK);
  ASSERT_EQ(peak->get_EnvDataType(&type), S_OK);
  ASSERT_EQ(peak->get_Tag(&tag), S_OK);
  ASSERT_EQ(peak->get_DisplayName(name.out()), S_OK);
  ASSERT_EQ(peak->get_ChemicalID(chemical.out()), S_OK);
  ASSERT_EQ(peak->get_Parent(parent.out()), S_OK);
  previous->get_ID(&previousId);
  peak->get_ID(&id);
  EXPECT_EQ(visible, VARIANT_TRUE);
  EXPECT_EQ(included, VARIANT_FALSE);
  EXPECT_EQ(exponent, 0.7);
  EXPECT_EQ(type, dtLong);
  EXPECT_TRUE(tag.isEmpty());
  EXPECT_TRUE(name.isNull());
  EXPECT_TRUE(chemical.isNull());
  EXPECT_FALSE(parent);
  // IDs come from a running counter, so two peaks created one after the other differ by exactly 1.
  // The test compares neighbours because the absolute value depends on the peaks created earlier
  // in the process.
  EXPECT_EQ(id, previousId + 1);
}

TEST(Peak, NumbersAreStoredAsGiven) {
  auto peak = newPeak();
  struct Field {
    const char* name;
    HRESULT (IPeak::*put)(double);
    HRESULT (IPeak::*get)(double*);
  } fields[] = {
      {"Area", &IPeak::put_Area, &IPeak::get_Area},
      {"AsymmPct", &IPeak::put_AsymmPct, &IPeak::get_AsymmPct},
      {"Be", &IPeak::put_Be, &IPeak::get_Be},
      {"Fwhm", &IPeak::put_Fwhm, &IPeak::get_Fwhm},
      {"GaussPct", &IPeak::put_GaussPct, &IPeak::get_GaussPct},
      {"Height", &IPeak::put_Height, &IPeak::get_Height},
      {"SensitivityFactor", &IPeak::put_SensitivityFactor, &IPeak::get_SensitivityFactor},
      {"SrcEnergy", &IPeak::put_SrcEnergy, &IPeak::get_SrcEnergy},
      {"SensFactorExp", &IPeak::put_SensFactorExp, &IPeak::get_SensFactorExp},
  };
  double value = -12.5;
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // Gives every field a different number: Area gets 88.75, AsymmPct 190, Be 291.25 and so on.
    value += 101.25;
    ASSERT_EQ((peak.get()->*f.put)(value), S_OK);
    double back = 0;
    ASSERT_EQ((peak.get()->*f.get)(&back), S_OK);
    EXPECT_EQ(back, value);
  }
  // each field is its own
  double be = 0, height = 0;
  // The loop reads each field straight after writing it, which would not reveal two fields sharing
  // storage. By now Be should still hold 291.25 and Height 595.
  peak->get_Be(&be);
  peak->get_Height(&height);
  EXPECT_NE(be, height);
}

TEST(Peak, WholeNumbersAndFlagsAreStoredAsGiven) {
  auto peak = newPeak();
  ASSERT_EQ(peak->put_SpreadsheetRow(12), S_OK);
  ASSERT_EQ(peak->put_SpreadsheetID(-4), S_OK);
  ASSERT_EQ(peak->put_PeakGroupID(9), S_OK);
  ASSERT_EQ(peak->put_IsFitted(1), S_OK);
  ASSERT_EQ(peak->put_Visible(1), S_OK);
  ASSERT_EQ(peak->put_IsIncluded(7), S_OK);
  LONG row = 0, sheet = 0, group = 0;
  VARIANT_BOOL fitted = 0, visible = 0, included = 0;
  peak->get_SpreadsheetRow(&row);
  peak->get_SpreadsheetID(&sheet);
  peak->get_PeakGroupID(&group);
  peak->get_IsFitted(&fitted);
  peak->get_Visible(&visible);
  peak->get_IsIncluded(&included);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(sheet, -4);
  EXPECT_EQ(group, 9);
  // IsFitted turns any nonzero input tested here, the 1, into VARIANT_TRUE, which is -1. Visible
  // and IsIncluded keep the raw number instead, so a comparison of those two with VARIANT_TRUE can
  // fail for a value that is nonzero.
  EXPECT_EQ(fitted, VARIANT_TRUE);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(included, 7);
}

TEST(Peak, IdPutLeavesTheCounterAlone) {
  auto peak = newPeak();
  LONG id = 0, stored = 0, next = 0;
  peak->get_ID(&id);
  // Setting an ID by hand does not move the counter: if this peak was created with 12, the next
  // one gets 13 and not 901.
  ASSERT_EQ(peak->put_ID(900), S_OK);
  peak->get_ID(&stored);
  newPeak()->get_ID(&next);
  EXPECT_EQ(stored, 900);
  EXPECT_EQ(next, id + 1);
}

// The codes are part of the behaviour callers see and are not uniform. Constraints, PeakGroupID,
// SensFactorExp, Tag, Visible, ObjectRef and IsIncluded answer E_POINTER, the others E_INVALIDARG.
TEST(Peak, NullTargetsAreRefusedWithTheirOwnCodes) {
  auto peak = newPeak();
  EXPECT_EQ(peak->get_Annotations(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_Area(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_AsymmPct(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_Be(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_ChemicalID(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_Constraints(nullptr), E_POINTER);
  EXPECT_EQ(peak->get_DisplayName(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_EnvDataType(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_Fwhm(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_GaussPct(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_Height(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_ID(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_IsFitted(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_Parent(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_PeakGroupID(nullptr), E_POINTER);
  EXPECT_EQ(peak->get_Properties(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_SensitivityFactor(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_SpreadsheetID(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_SpreadsheetRow(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_SrcEnergy(nullptr), E_INVALIDARG);
  EXPECT_EQ(peak->get_SensFactorExp(nullptr), E_POINTER);
  EXPECT_EQ(peak->get_Tag(nullptr), E_POINTER);
  EXPECT_EQ(peak->get_Visible(nullptr), E_POINTER);
  EXPECT_EQ(peak->get_ObjectRef(nullptr), E_POINTER);
  EXPECT_EQ(peak->get_IsIncluded(nullptr), E_POINTER);
}

TEST(Peak, TextGettersWantAnEmptyTarget) {
  auto peak = newPeak();
  peak->put_ChemicalID(com::Bstr("Fe"));
  peak->put_DisplayName(com::Bstr("Fe 2p3/2"));
  // Stands for a string the caller still owns. The refused getter must neither free nor replace
  // it, so the test frees it itself.
  BSTR held = SysAllocString("untouched");
  EXPECT_EQ(peak->get_ChemicalID(&held), E_INVALIDARG);
  EXPECT_EQ(com::view(held), "untouched");
  SysFreeString(held);

  com::Bstr name, chemical;
  ASSERT_EQ(peak->get_DisplayName(name.out()), S_OK);
  ASSERT_EQ(peak->get_ChemicalID(chemical.out()), S_OK);
  EXPECT_EQ(name.view(), "Fe 2p3/2");
  EXPECT_EQ(chemical.view(), "Fe");
}

TEST(Peak, TextPutStoresTheWholeString) {
  auto peak = newPeak();
  // The length of 8 keeps the null character and the three letters after it. The peak stores all
  // of them, although a lookup by name in a peak list compares only up to the null.
  const std::string withNull("C 1s\0sat", 8);
  ASSERT_EQ(peak->put_DisplayName(com::Bstr(std::string_view(withNull))), S_OK);
  com::Bstr back;
  ASSERT_EQ(peak->get_DisplayName(back.out()), S_OK);
  EXPECT_EQ(back.view(), withNull);
}

TEST(Peak, ObjectGettersWantAnEmptyTarget) {
  auto peak = newPeak();
  auto other = newPeak();
  IDispatch* dispatchTarget = other.get();
  EXPECT_EQ(peak->get_ObjectRef(&dispatchTarget), E_POINTER);
  // The cast only supplies a pointer that is not null. The getter has to refuse it without calling
  // through it, because the object behind it does not have this interface.
  IPeakFitConstraintCollection* constraints = reinterpret_cast<IPeakFitConstraintCollection*>(other.get());
  EXPECT_EQ(peak->get_Constraints(&constraints), E_POINTER);
  IPropertyList* properties = reinterpret_cast<IPropertyList*>(other.get());
  EXPECT_EQ(peak->get_Properties(&properties), E_INVALIDARG);
  IAnnotationCollection* annotations = reinterpret_cast<IAnnotationCollection*>(other.get());
  EXPECT_EQ(peak->get_Annotations(&annotations), E_INVALIDARG);
  ICompositionGroup* parent = reinterpret_cast<ICompositionGroup*>(other.get());
  EXPECT_EQ(peak->get_Parent(&parent), E_INVALIDARG);
}

TEST(Peak, EnvDataTypeIsAlwaysLong) {
  auto peak = newPeak();
  EXPECT_EQ(peak->put_EnvDataType(dtLong), S_OK);
  EXPECT_EQ(peak->put_EnvDataType(dtDouble), DISP_E_EXCEPTION);
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "Long is only data type supported at present");
  EXPECT_EQ(info->iid, IID_IPeak);
  EXPECT_EQ(info->source, "Spectrel.Peak");
  // Starts from dtDouble so that the check below shows both that the getter wrote and that the
  // refused put changed nothing.
  EnumDataTypes type = dtDouble;
  ASSERT_EQ(peak->get_EnvDataType(&type), S_OK);
  EXPECT_EQ(type, dtLong);
}

TEST(Peak, MembersLeftToClientsAreNotImplemented) {
  auto peak = newPeak();
  auto master = newPeak();
  com::ComPtr<IPeakFitConstraint> c;
  LONG rec = 0;
  EXPECT_EQ(peak->AddConstraint(PkPrmFraction, PkArea, master.get(), PkArea, 0.5, c.out()), E_NOTIMPL);
  EXPECT_EQ(peak->ReadRS(nullptr, &rec), E_NOTIMPL);
  EXPECT_EQ(peak->WriteRS(nullptr, &rec), E_NOTIMPL);
}

TEST(Peak, TagKeepsItsOwnCopy) {
  auto peak = newPeak();
  com::Variant value("row 4");
  ASSERT_EQ(peak->put_Tag(value), S_OK);
  // Changing the caller's variant after the put must not reach the stored tag.
  value = com::Variant(2.0);
  // Unlike the text getters, get_Tag accepts a target that already has a value and replaces it.
  com::Variant back("old");
  ASSERT_EQ(peak->get_Tag(&back), S_OK);
  EXPECT_EQ(back, com::Variant("row 4"));
}

TEST(Peak, ObjectRefHoldsOneReferenceUntilReplaced) {
  auto peak = newPeak();
  auto a = newPeak();
  auto b = newPeak();
  const ULONG aCount = refCountOf(a.get());

  ASSERT_EQ(peak->put_ObjectRef(a.get()), S_OK);
  EXPECT_EQ(refCountOf(a.get()), aCount + 1);
  com::ComPtr<IDispatch> held;
  ASSERT_EQ(peak->get_ObjectRef(held.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(held.get(), a.get()));
  // Drops the test's own reference to a, which would otherwise still be counted when a is expected
  // to be back at its starting count.
  held.reset();

  ASSERT_EQ(peak->put_ObjectRef(b.get()), S_OK);
  EXPECT_EQ(refCountOf(a.get()), aCount);
  ASSERT_EQ(peak->put_ObjectRef(nullptr), S_OK);
  // With no object stored, the getter succeeds and yields null rather than failing.
  ASSERT_EQ(peak->get_ObjectRef(held.out()), S_OK);
  EXPECT_FALSE(held);
}

TEST(Peak, ChildrenBelongToThePeak) {
  auto peak = newPeak();
  com::ComPtr<IPropertyList> properties;
  com::ComPtr<IAnnotationCollection> annotations;
  com::ComPtr<IPeakFitConstraintCollection> constraints;
  ASSERT_EQ(peak->get_Properties(properties.out()), S_OK);
  ASSERT_EQ(peak->get_Annotations(annotations.out()), S_OK);
  ASSERT_EQ(peak->get_Constraints(constraints.out()), S_OK);
  for (IUnknown* child : {static_cast<IUnknown*>(properties.get()), static_cast<IUnknown*>(annotations.get()),
                          static_cast<IUnknown*>(constraints.get())}) {
    ASSERT_TRUE(child);
    // Each child names the peak as its owner; this link is what lets a reference to a child hold
    // the whole peak.
    EXPECT_TRUE(com::isSameObject(spectrel::ownedObjectOf(child)->owner(), peak.get()));
  }
  // the same child every time
  com::ComPtr<IPropertyList> again;
  peak->get_Properties(again.out());
  EXPECT_EQ(again.get(), properties.get());
}

TEST(Peak, HoldingOnlyAChildKeepsThePeakAlive) {
  const long live = com::Module::lockCount();
  com::ComPtr<IPropertyList> properties;
  {
    auto peak = newPeak();
    peak->put_Be(284.6);
    peak->get_Properties(properties.out());
  }
  // The 4 objects are the peak and its three children. The peak variable is gone, yet the
  // reference to the property list keeps them all, and releasing it frees them together.
  EXPECT_EQ(com::Module::lockCount(), live + 4);
  properties.reset();
  EXPECT_EQ(com::Module::lockCount(), live);
}

// The peak is not in the group at first; each test calls join() when it needs to, so that it can
// set values or envelopes before or after the peak becomes a member.
class PeakInGroupTest : public testing::Test {
 protected:
  void SetUp() override {
    group = spectrel::makeOwned<FakeCompositionGroup>();
    group->npts = 120;
    peak = newPeak();
  }

  // Returns void because ASSERT_EQ leaves the function with a plain return. A failure here
  // therefore does not stop the calling test.
  void join() { ASSERT_EQ(group->list().Add(peak.get()), S_OK); }

  com::ComPtr<FakeCompositionGroup> group;
  com::ComPtr<IPeak> peak;
};

TEST_F(PeakInGroupTest, ParentIsTheGroupWhileAMember) {
  join();
  com::ComPtr<ICompositionGroup> parent;
  ASSERT_EQ(peak->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), group->identity()));
  parent.reset();
  ASSERT_EQ(group->list().Remove(peak.get()), S_OK);
  ASSERT_EQ(peak->get_Parent(parent.out()), S_OK);
  EXPECT_FALSE(parent);
}

TEST_F(PeakInGroupTest, HoldingOnlyThePeakKeepsItsGroupAlive) {
  const long live = com::Module::lockCount();  // group and list, peak and its three children
  join();
  group.reset();
  // Nothing is freed although the test gave up its group pointer, because the member peak holds
  // the group. Once parent and peak are released as well, all 6 objects go.
  EXPECT_EQ(com::Module::lockCount(), live);
  com::ComPtr<ICompositionGroup> parent;
  ASSERT_EQ(peak->get_Parent(parent.out()), S_OK);
  LONG npts = 0;
  ASSERT_EQ(parent->get_Npts(&npts), S_OK);
  EXPECT_EQ(npts, 120);
  parent.reset();
  peak.reset();
  EXPECT_EQ(com::Module::lockCount(), live - 6);
}

TEST_F(PeakInGroupTest, EnvelopeOfAFittedPeakHasTheGroupsPoints) {
  peak->put_IsFitted(VARIANT_TRUE);
  // Stored before joining, so the test also shows that becoming a member does not disturb the
  // envelope. The last of the 120 values is 1000 + 119 = 1119.
  ASSERT_EQ(peak->put_EnvelopeArray(countsFrom(1000, 120)), S_OK);
  join();
  auto envelope = envelopeOf(peak.get());
  ASSERT_EQ(envelope.size(), 120u);
  EXPECT_EQ(envelope.front(), 1000);
  EXPECT_EQ(envelope.back(), 1119);
}

TEST_F(PeakInGroupTest, EnvelopeNeverReadsPastWhatWasStored) {
  peak->put_IsFitted(VARIANT_TRUE);
  join();
  // The getter returns the smaller of the stored size and the group's npts: 50 stored against 120
  // gives 50, and 130 stored gives 120.
  ASSERT_EQ(peak->put_EnvelopeArray(countsFrom(5, 50)), S_OK);
  auto shorter = envelopeOf(peak.get());
  ASSERT_EQ(shorter.size(), 50u);
  EXPECT_EQ(shorter.back(), 54);

  ASSERT_EQ(peak->put_EnvelopeArray(countsFrom(5, 130)), S_OK);
  EXPECT_EQ(envelopeOf(peak.get()).size(), 120u);
}

// Pins down the order of checks in get_EnvelopeArray: fitted and with a parent first, then a
// stored envelope, then the target pointer. Where several conditions fail at once, this order
// decides which error the caller sees.
TEST_F(PeakInGroupTest, EnvelopeRefusalsComeInOrder) {
  com::Variant v;
  // not fitted, even with a parent and an envelope
  join();
  ASSERT_EQ(peak->put_EnvelopeArray(countsFrom(0, 120)), S_OK);
  EXPECT_EQ(peak->get_EnvelopeArray(&v), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "There is no envelope for a non-fitted peak");

  // fitted but without a parent: the same text, not the parent's
  auto loose = newPeak();
  loose->put_IsFitted(VARIANT_TRUE);
  loose->put_EnvelopeArray(countsFrom(0, 10));
  EXPECT_EQ(loose->get_EnvelopeArray(&v), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "There is no envelope for a non-fitted peak");

  // fitted in a group but nothing stored, checked before the target
  auto empty = newPeak();
  empty->put_IsFitted(VARIANT_TRUE);
  ASSERT_EQ(group->list().Add(empty.get()), S_OK);
  EXPECT_EQ(empty->get_EnvelopeArray(nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "Peak not connected to parent doesn't have valid envelope");

  // The peak joined earlier now meets every other condition, so the null target is finally what
  // gets reported.
  peak->put_IsFitted(VARIANT_TRUE);
  EXPECT_EQ(peak->get_EnvelopeArray(nullptr), E_INVALIDARG);
}

TEST_F(PeakInGroupTest, EnvelopePutConvertsTheArrayTypesItKnows) {
  peak->put_IsFitted(VARIANT_TRUE);
  join();
  // The expected lists are all shorter than the group's 120 points, so nothing is cut off.
  // Fractions are dropped toward zero: 1.9 gives 1, -1.9 gives -1 and -0.5 gives 0. The last
  // double is the largest value a LONG can hold.
  struct Case {
    const char* name;
    com::Variant value;
    std::vector<LONG> expected;
  } cases[] = {
      {"shorts", arrayOf<short>(VT_I2, {-3, 400}), {-3, 400}},
      {"longs", arrayOf<LONG>(VT_I4, {70000, -1, 2}), {70000, -1, 2}},
      {"floats truncated", arrayOf<float>(VT_R4, {1.9f, -1.9f}), {1, -1}},
      {"doubles truncated", arrayOf<double>(VT_R8, {2.99, -0.5, 2147483647.0}), {2, 0, 2147483647}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(peak->put_EnvelopeArray(c.value), S_OK);
    EXPECT_EQ(envelopeOf(peak.get()), c.expected);
  }
  // A variant that refers to another variant is followed to the array inside it.
  com::Variant inner = countsFrom(8, 3);
  ASSERT_EQ(peak->put_EnvelopeArray(com::Variant::byRef(&inner)), S_OK);
  EXPECT_EQ(envelopeOf(peak.get()), (std::vector<LONG>{8, 9, 10}));
  VARIANT arrayByRef;
  arrayByRef.vt = VT_BYREF | VT_ARRAY | VT_I4;
  com::SafeArray shorter = com::SafeArray::of<LONG>(VT_I4, {4, 5});
  // A by-reference array needs the address of a pointer, so psa must stay in scope during the
  // call. The SafeArray named shorter keeps ownership, and the peak reads through the pointer.
  SAFEARRAY* psa = shorter.get();
  arrayByRef.pparray = &psa;
  ASSERT_EQ(peak->put_EnvelopeArray(arrayByRef), S_OK);
  EXPECT_EQ(envelopeOf(peak.get()), (std::vector<LONG>{4, 5}));
}

TEST_F(PeakInGroupTest, RefusedEnvelopePutReturnsItsFailureAndKeepsTheEnvelope) {
  peak->put_IsFitted(VARIANT_TRUE);
  join();
  // A known good envelope, read back after each refusal to show that a failed put leaves the old
  // one whole rather than half replaced.
  ASSERT_EQ(peak->put_EnvelopeArray(countsFrom(1, 4)), S_OK);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    com::Variant value;
  } cases[] = {
      {"no array", com::Variant(5)},
      {"one element", countsFrom(1, 1)},
      {"two dimensions", com::Variant::fromArray(com::SafeArray(VT_I4, {{2, 0}, {2, 0}}).Detach())},
      {"texts", com::Variant::fromArray(com::SafeArray::vector(VT_BSTR, 2).Detach())},
      {"not a number", arrayOf<double>(VT_R8, {1.0, nan})},
      {"infinite", arrayOf<double>(VT_R8, {-inf, 1.0})},
      {"beyond 32 bits", arrayOf<double>(VT_R8, {1.0, 2147483648.0})},
      {"below 32 bits", arrayOf<float>(VT_R4, {-3.0e9f, 1.0f})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(peak->put_EnvelopeArray(c.value), E_INVALIDARG);
    EXPECT_EQ(envelopeOf(peak.get()), (std::vector<LONG>{1, 2, 3, 4}));
  }
}

class PeakInitTest : public testing::MachineRootTest {
 protected:
  void SetUp() override {
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")
        .writeString("ReferenceEnergy", "1253.6");
    group = spectrel::makeOwned<FakeCompositionGroup>();
    group->area = 4321.5;
    // Created as the implementation class because InitPeak is called on it directly. The values
    // set here differ from what InitPeak is given, so a test can tell which fields it replaces and
    // which it leaves.
    peak = spectrel::makeOwned<TPeakImpl>();
    peak->put_SensitivityFactor(2.5);
    peak->put_DisplayName(com::Bstr("Ti 2p"));
    peak->put_PeakGroupID(3);
    peak->put_SpreadsheetRow(8);
    peak->put_SpreadsheetID(9);
    peak->put_Area(1.0);
  }

  com::ComPtr<FakeCompositionGroup> group;
  com::ComPtr<TPeakImpl> peak;
};

TEST_F(PeakInitTest, MeasuredPeakTakesTheGroupsAreaAndANewId) {
  LONG created = 0;
  peak->get_ID(&created);
  peak->put_EnvelopeArray(countsFrom(1, 4));
  // With the fitted flag false, InitPeak draws another ID, takes the area from the group instead
  // of keeping 1.0, clears row and sheet, and drops the stored envelope.
  ASSERT_EQ(peak->InitPeak(458.7, 1.4, 900.0, 0.0, 0.0, false, 0.6, group.get()), S_OK);

  LONG id = 0, row = -1, sheet = -1, groupId = 0;
  double be = 0, fwhm = 0, height = 0, area = 0, source = 0, exponent = 0, sensitivity = 0;
  VARIANT_BOOL fitted = VARIANT_TRUE;
  com::Bstr name;
  peak->get_ID(&id);
  peak->get_Be(&be);
  peak->get_Fwhm(&fwhm);
  peak->get_Height(&height);
  peak->get_Area(&area);
  peak->get_SrcEnergy(&source);
  peak->get_SensFactorExp(&exponent);
  peak->get_SensitivityFactor(&sensitivity);
  peak->get_IsFitted(&fitted);
  peak->get_SpreadsheetRow(&row);
  peak->get_SpreadsheetID(&sheet);
  peak->get_PeakGroupID(&groupId);
  peak->get_DisplayName(name.out());
  EXPECT_EQ(id, created + 1);
  EXPECT_EQ(be, 458.7);
  EXPECT_EQ(fwhm, 1.4);
  EXPECT_EQ(height, 900.0);
  EXPECT_EQ(area, 4321.5);
  EXPECT_EQ(source, spectrel::GetReferenceEnergy());  // 1253.6 when this test has the process to itself
  EXPECT_EQ(exponent, 0.6);
  EXPECT_EQ(fitted, VARIANT_FALSE);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(sheet, 0);
  // left as they were
  EXPECT_EQ(sensitivity, 2.5);
  EXPECT_EQ(groupId, 3);
  EXPECT_EQ(name.view(), "Ti 2p");

  // no envelope any more
  peak->put_IsFitted(VARIANT_TRUE);
  // Add refuses a peak that has a parent, so its success also shows that InitPeak uses the group
  // without making it the parent.
  ASSERT_EQ(group->list().Add(peak.get()), S_OK);
  com::Variant v;
  EXPECT_EQ(peak->get_EnvelopeArray(&v), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "Peak not connected to parent doesn't have valid envelope");
}

TEST_F(PeakInitTest, FittedPeakKeepsItsAreaAndEnvelope) {
  // The envelope getter returns no more points than the group has, so this must be at least 4 for
  // the whole array to come back.
  group->npts = 4;
  peak->put_EnvelopeArray(countsFrom(1, 4));
  ASSERT_EQ(peak->InitPeak(458.7, 1.4, 900.0, 30.0, 5.0, true, 0.7, group.get()), S_OK);
  ASSERT_EQ(group->list().Add(peak.get()), S_OK);
  double area = 0, gauss = 0, asymm = 0;
  peak->get_Area(&area);
  peak->get_GaussPct(&gauss);
  peak->get_AsymmPct(&asymm);
  // With the fitted flag true the area stays at the 1.0 set beforehand and is not replaced by the
  // group's 4321.5.
  EXPECT_EQ(area, 1.0);
  EXPECT_EQ(gauss, 30.0);
  EXPECT_EQ(asymm, 5.0);
  EXPECT_EQ(envelopeOf(peak.get()), (std::vector<LONG>{1, 2, 3, 4}));
}

TEST(Peak, UsableByName) {
  auto peak = com::createObject<IDispatch>("Spectrel.Peak");
  com::putProperty(peak.get(), "DisplayName", "O 1s");
  com::putProperty(peak.get(), "Be", 531.2);
  com::putProperty(peak.get(), "Visible", false);
  EXPECT_EQ(com::getProperty(peak.get(), "DisplayName").toString(), "O 1s");
  EXPECT_EQ(com::getProperty(peak.get(), "Be").toDouble(), 531.2);
  EXPECT_FALSE(com::getProperty(peak.get(), "Visible").toBool());
  // A child object reaches a caller that works by name as VT_DISPATCH, so its members can be
  // called by name in turn.
  EXPECT_EQ(com::getProperty(peak.get(), "Constraints").vt, VT_DISPATCH);
  // The number 1 is refused as a type other than dtLong, and the failure arrives as an exception.
  EXPECT_THROW(com::putProperty(peak.get(), "EnvDataType", 1L), com::ComError);
}

}  // namespace
