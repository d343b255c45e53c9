// A class implemented from its IDL alone, called early- and late-bound.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "interfaces/GaugeLib.h"

namespace {

// The test's subject implements plain C++ members such as reading() and setReading(); the
// HRESULT-returning methods that the tests call, such as put_Reading and get_Reading, come from
// the base IGauge2Impl<Gauge>.
class Gauge : public com::Object<IGauge2Impl<Gauge>, com::SupportsErrorInfo<IGauge2>> {
 public:
  TARNEX_DECL_IGAUGE2

  template <class Body>
  static HRESULT errorBoundary(REFIID iid, Body&& body) {
    // Supplies the source text that the error tests expect. The interface id comes from the
    // caller: a failed put_Reading reports IGauge, while Reset reports IGauge2.
    return com::boundary(iid, "GaugeLib.Gauge", std::forward<Body>(body));
  }

 private:
  // Not negative: setReading tests the new value before storing it.
  double reading_ = 0;
  std::string label_;
  // As a bool this forgets the number it was set from, so 5 comes back as VARIANT_TRUE; mark_
  // keeps the raw VARIANT_BOOL and gives back 5.
  bool active_ = false;
  VARIANT_BOOL mark_ = VARIANT_FALSE;
  com::ComPtr<IGauge> peer_;
  std::map<LONG, com::Variant> notes_;
};

double Gauge::reading() { return reading_; }
void Gauge::setReading(double newVal) {
  // Failing with a text makes the call return DISP_E_EXCEPTION with that text as the description.
  // The old reading stays, because the store comes after the test.
  if (newVal < 0) com::fail("Reading must not be negative");
  reading_ = newVal;
}
com::Bstr Gauge::label() { return label_; }
void Gauge::setLabel(std::string_view newVal) { label_ = newVal; }
bool Gauge::active() { return active_; }
void Gauge::setActive(bool newVal) { active_ = newVal; }
VARIANT_BOOL Gauge::mark() { return mark_; }
void Gauge::setMark(VARIANT_BOOL newVal) { mark_ = newVal; }
com::ComPtr<IGauge> Gauge::peer() { return peer_; }
void Gauge::setPeer(IGauge* newVal) { peer_ = newVal; }
double Gauge::scaled(double Factor) {
  // Failing with a bare code returns that code and leaves no error information, unlike the text
  // form in setReading.
  if (Factor == 0) com::fail(E_INVALIDARG);
  return reading_ * Factor;
}
void Gauge::swap(VARIANT* Value) {
  // The order matters: the incoming value is saved before VariantClear frees it, and the old label
  // is handed out before label_ is overwritten. With label "old" and value "new", the caller ends
  // with "old" and the gauge with "new".
  com::Variant previous(*Value);
  VariantClear(Value);
  *Value = com::Variant(label_).Detach();
  // Detach has given the old label's variant to the caller, who now owns it; only the saved value
  // is still needed here.
  label_ = previous.toString();
}
// at() throws for an index without a note and adds nothing, so the caller sees DISP_E_EXCEPTION;
// operator[] would insert an empty note instead.
com::Variant Gauge::note(LONG Index) { return notes_.at(Index); }
void Gauge::setNote(LONG Index, const VARIANT& newVal) { notes_[Index] = com::Variant(newVal); }
// The returned pointer carries a reference of its own, which whoever receives it must release.
com::ComPtr<IGauge> Gauge::self() { return this; }
// The target is input and output at once: 21 becomes 42 in place.
void Gauge::doubled(LONG* pVal) { *pVal *= 2; }
// A standard exception rather than a COM one; its what() text still reaches the caller as the
// description.
void Gauge::reset() { throw std::runtime_error("The gauge cannot be reset"); }

class GaugeTest : public testing::Test {
 protected:
  // Error information belongs to the thread, so what an earlier test left is cleared before a case
  // checks that there is none.
  void SetUp() override { SetErrorInfo(0, nullptr); }
  com::ComPtr<Gauge> object = com::make<Gauge>();
  // Borrowed from object, which keeps the gauge alive, and declared after it because members are
  // initialised in order of declaration.
  IGauge2* gauge = object.get();
};

TEST_F(GaugeTest, ValuesPassThroughThePlainMembers) {
  ASSERT_EQ(gauge->put_Reading(2.5), S_OK);
  ASSERT_EQ(gauge->put_Label(com::Bstr("Pressure")), S_OK);
  // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), which shows whether a member normalises
  // the flag or keeps it.
  ASSERT_EQ(gauge->put_Active(5), S_OK);
  ASSERT_EQ(gauge->put_Mark(5), S_OK);
  ASSERT_EQ(gauge->put_Note(3, com::Variant("high")), S_OK);

  double reading = 0, scaled = 0;
  com::Bstr label;
  VARIANT_BOOL active = 0, mark = 0;
  com::Variant note;
  EXPECT_EQ(gauge->get_Reading(&reading), S_OK);
  EXPECT_EQ(gauge->get_Label(label.out()), S_OK);
  EXPECT_EQ(gauge->get_Active(&active), S_OK);
  EXPECT_EQ(gauge->get_Mark(&mark), S_OK);
  EXPECT_EQ(gauge->get_Note(3, &note), S_OK);
  EXPECT_EQ(gauge->Scaled(4, &scaled), S_OK);
  EXPECT_EQ(reading, 2.5);
  EXPECT_EQ(label.view(), "Pressure");
  EXPECT_EQ(active, VARIANT_TRUE);  // a flag is handed out as True
  EXPECT_EQ(mark, 5);               // unless the member keeps it as it came
  EXPECT_EQ(note.toString(), "high");
  EXPECT_EQ(scaled, 10.0);
}

TEST_F(GaugeTest, HandsOutObjectsWithAReference) {
  com::ComPtr<Gauge> other = com::make<Gauge>();
  ASSERT_EQ(gauge->putref_Peer(other.get()), S_OK);
  com::ComPtr<IGauge> peer;
  ASSERT_EQ(gauge->get_Peer(peer.out()), S_OK);
  EXPECT_EQ(peer.get(), static_cast<IGauge*>(other.get()));
  EXPECT_EQ(other->refCount(), 3u);  // ours, the gauge's and the handed-out one
}

TEST_F(GaugeTest, RefusesNullAndFilledOutPointersAsDeclared) {
  // The code for a null target differs by member: E_POINTER for Reading and Scaled, E_INVALIDARG
  // for Label and Peer.
  EXPECT_EQ(gauge->get_Reading(nullptr), E_POINTER);
  EXPECT_EQ(gauge->get_Label(nullptr), E_INVALIDARG);
  EXPECT_EQ(gauge->get_Peer(nullptr), E_INVALIDARG);
  EXPECT_EQ(gauge->Scaled(2, nullptr), E_POINTER);

  // A target that already holds a pointer is refused and left as it was, so the pointer in it is
  // not lost.
  IGauge* filled = gauge;
  EXPECT_EQ(gauge->get_Peer(&filled), E_INVALIDARG);
  EXPECT_EQ(filled, gauge);
}

TEST_F(GaugeTest, ChecksTheArgumentsBeforeTheOutPointerWhereDeclared) {
  ASSERT_EQ(gauge->put_Note(3, com::Variant(1)), S_OK);
  // No note 9 exists, so the lookup throws before the null target is looked at. Note 3 exists, and
  // only then does the null target decide the result.
  EXPECT_EQ(gauge->get_Note(9, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(gauge->get_Note(3, nullptr), E_POINTER);
}

TEST_F(GaugeTest, HandsTheCheckedTargetToTheMemberWhereDeclared) {
  LONG value = 21;
  ASSERT_EQ(gauge->get_Doubled(&value), S_OK);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(gauge->get_Doubled(nullptr), E_POINTER);
}

TEST_F(GaugeTest, ReleasesWhatTheTargetHeldWhereDeclared) {
  com::ComPtr<Gauge> other = com::make<Gauge>();
  IGauge* target = other.get();
  // This is the reference that target holds and get_Self must release. The count of other goes
  // from 2 back to 1, the one held by the smart pointer.
  target->AddRef();
  ASSERT_EQ(gauge->get_Self(&target), S_OK);
  EXPECT_EQ(target, static_cast<IGauge*>(gauge));
  EXPECT_EQ(other->refCount(), 1u);
  // Gives back the reference that get_Self put into target.
  target->Release();
}

// One failing call with the result and error information it must leave; iid is read only when
// description is set.
struct ErrorCase {
  const char* name;
  // A plain function pointer suffices because the lambdas in the table capture nothing.
  HRESULT (*call)(IGauge2*);
  HRESULT hr;
  const char* description;  // null: no error information
  const IID* iid;
};

const ErrorCase errorCases[] = {
    {"message", [](IGauge2* g) { return g->put_Reading(-1); }, DISP_E_EXCEPTION, "Reading must not be negative",
     &IGauge::iid},
    {"bare",
     [](IGauge2* g) {
       double v;
       return g->Scaled(0, &v);
     },
     E_INVALIDARG, nullptr, nullptr},
    {"exception", [](IGauge2* g) { return g->Reset(); }, DISP_E_EXCEPTION, "The gauge cannot be reset", &IGauge2::iid},
};

class GaugeErrorTest : public GaugeTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(GaugeErrorTest, ThrownErrorsReachTheCallerThroughTheBoundary) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(c.call(gauge), c.hr);
  // Taken straight after the call, before another COM call could replace the thread's error
  // information.
  auto info = com::takeErrorInfo();
  if (!c.description) {
    EXPECT_FALSE(info);
    return;
  }
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, c.description);
  EXPECT_EQ(info->source, "GaugeLib.Gauge");
  EXPECT_EQ(info->iid, *c.iid);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Members, GaugeErrorTest, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GaugeTest, AnswersLateBoundCallsByName) {
  // Names match without regard to case: "READING" sets what "Reading" reads.
  com::putProperty(gauge, "READING", com::Variant(1.5));
  com::putProperty(gauge, "label", com::Variant("Flow"));
  EXPECT_EQ(com::getProperty(gauge, "Reading").toDouble(), 1.5);
  EXPECT_EQ(com::getProperty(gauge, "Label").toString(), "Flow");
  // The integer argument 2 is converted to the double that Scaled takes: 1.5 * 2 = 3.
  EXPECT_EQ(com::callMethod(gauge, "Scaled", {com::Variant(2)}).toDouble(), 3.0);
  // The index comes first and the new value last.
  com::invokeByName(gauge, "Note", DISPATCH_PROPERTYPUT, {com::Variant(1), com::Variant(42)});
  EXPECT_EQ(com::getProperty(gauge, "Note", {com::Variant(1)}).toLong(), 42);

  com::ComPtr<Gauge> other = com::make<Gauge>();
  com::invokeByName(gauge, "Peer", DISPATCH_PROPERTYPUTREF, {com::Variant(static_cast<IDispatch*>(other.get()))});
  com::ComPtr<IGauge> peer;
  ASSERT_EQ(gauge->get_Peer(peer.out()), S_OK);
  EXPECT_EQ(peer.get(), static_cast<IGauge*>(other.get()));
}

TEST_F(GaugeTest, WritesBackByReferenceArgumentsOfLateBoundCalls) {
  com::putProperty(gauge, "Label", com::Variant("old"));
  com::Variant value("new");
  com::Variant byRef;
  byRef.vt = VT_BYREF | VT_VARIANT;
  // byRef only points at value, so value must outlive the call; swap's result is written there and
  // not into byRef.
  byRef.pvarVal = &value;
  com::callMethod(gauge, "Swap", {byRef});
  EXPECT_EQ(value.toString(), "old");
  EXPECT_EQ(com::getProperty(gauge, "Label").toString(), "new");
}

TEST_F(GaugeTest, LateBoundErrorsCarryTheMessageAndSource) {
  try {
    com::putProperty(gauge, "Reading", com::Variant(-2.0));
    // Reached only when the call did not throw.
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.description(), "Reading must not be negative");
    EXPECT_EQ(e.source(), "GaugeLib.Gauge");
  }
}

}  // namespace
