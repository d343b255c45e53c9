// By-reference arguments of every kind, called by name through Invoke as a script does.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "comtesting/TestObject.h"

namespace {

using com::Variant;

// Records what each member received, then replaces it with `reply` (a number, text or object
// member leaves it alone when `reply` is empty) and answers E_FAIL when asked to fail, else
// `success`: a failing member gives its values back before it fails.
class ByRefObject : public com::Object<com::Dual<IByRef>> {
 public:
  HRESULT ObjectRef(VARIANT_BOOL Fail, ITest** Value) override {
    received = Variant(static_cast<IDispatch*>(*Value));
    if (reply.isEmpty()) return answer(Fail);
    if (*Value) (*Value)->Release();
    *Value = nullptr;
    if (reply.punkVal) reply.punkVal->QueryInterface(ITest::iid, reinterpret_cast<void**>(Value));
    return answer(Fail);
  }
  HRESULT VariantRef(VARIANT_BOOL Fail, VARIANT* Value) override {
    received = Variant(*Value);
    return FAILED(VariantCopy(Value, &reply)) ? E_UNEXPECTED : answer(Fail);
  }
  HRESULT TextRef(VARIANT_BOOL Fail, BSTR* Value) override {
    received = Variant(*Value);
    if (reply.isEmpty()) return answer(Fail);
    SysFreeString(*Value);
    *Value = com::Bstr::copy(reply.bstrVal);
    return answer(Fail);
  }
  HRESULT ShortRef(VARIANT_BOOL Fail, SHORT* Value) override { return number(Fail, Value); }
  HRESULT LongRef(VARIANT_BOOL Fail, LONG* Value) override { return number(Fail, Value); }
  HRESULT DoubleRef(VARIANT_BOOL Fail, double* Value) override { return number(Fail, Value); }
  HRESULT ArrayRef(VARIANT_BOOL Fail, SAFEARRAY** Value) override {
    received = copyOf(*Value);
    SafeArrayDestroy(*Value);
    *Value = nullptr;
    return FAILED(SafeArrayCopy(reply.parray, Value)) ? E_UNEXPECTED : answer(Fail);
  }
  // An [out] array: given a new one when there is a reply, else left as it came.
  HRESULT OutArray(VARIANT_BOOL Fail, SAFEARRAY** Value) override {
    received = copyOf(*Value);
    if (reply.isArray() && FAILED(SafeArrayCopy(reply.parray, Value))) return E_UNEXPECTED;
    return answer(Fail);
  }
  HRESULT OptionalRef(VARIANT_BOOL Fail, VARIANT* Value) override { return VariantRef(Fail, Value); }
  HRESULT Pair(LONG* First, SHORT* Second) override {
    *First = 5;
    *Second = 1000;
    return S_OK;
  }
  HRESULT OutLong(VARIANT_BOOL Fail, LONG* Value) override { return number(Fail, Value); }

  Variant received;
  Variant reply;
  HRESULT success = S_OK;

 private:
  template <class T>
  HRESULT number(VARIANT_BOOL fail, T* value) {
    received = Variant(*value);
    if (!reply.isEmpty()) *value = static_cast<T>(reply.toDouble());
    return answer(fail);
  }
  static Variant copyOf(SAFEARRAY* psa) {
    SAFEARRAY* copy = nullptr;
    if (!psa || FAILED(SafeArrayCopy(psa, &copy))) return Variant();
    return Variant::fromArray(copy);
  }
  HRESULT answer(VARIANT_BOOL fail) const { return fail ? E_FAIL : success; }
};

Variant longs(const std::vector<LONG>& values) {
  return Variant::fromArray(com::SafeArray::of(VT_I4, values).Detach());
}

std::vector<LONG> elementsOf(const Variant& v) {
  SAFEARRAY* psa = nullptr;
  if (FAILED(SafeArrayCopy(v.parray, &psa))) return {};
  com::SafeArray copy(psa);
  std::vector<LONG> out;
  for (LONG i = copy.lbound(); i <= copy.ubound(); ++i) out.push_back(copy.at<LONG>(i));
  return out;
}

bool sameValue(const Variant& a, const Variant& b) {
  if (a.isArray() || b.isArray()) return a.vt == b.vt && elementsOf(a) == elementsOf(b);
  return a == b;
}

std::string describe(const Variant& v) {
  if (v.isArray()) {
    std::string text = "array";
    for (LONG e : elementsOf(v)) text += " " + std::to_string(e);
    return text;
  }
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return v.punkVal ? "object" : "Nothing";
  Variant text;
  return "vt " + std::to_string(v.vt) + " " + (SUCCEEDED(v.tryChange(VT_BSTR, text)) ? text.toString() : "?");
}

struct ByRefCase {
  const char* member;
  Variant caller;                         // the caller's variable; left empty for an omitted argument
  bool throughVariant;                    // passed as a reference to the whole VARIANT rather than to its value
  std::optional<Variant> expectReceived;  // what the member sees, where that is defined
  Variant reply;                          // what the member puts in its place
  Variant expectAfter;                    // the caller's variable after the call, whatever the member answers
};

class ByRef : public testing::Test {
 protected:
  void SetUp() override {
    COM_CHECK(com::createInstance<ByRefObject>(IByRef::iid, target.outVoid()));
    object = com::implementationOf<ByRefObject>(target);
  }
  // Calls the member by name with Fail and the argument that refers to `caller`.
  HRESULT callByName(const char* member, bool fail, Variant& caller, bool throughVariant, bool omitted = false) {
    std::string name(member);
    OLECHAR* names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    COM_CHECK(target->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
    VARIANT args[2];  // reversed: the by-reference argument first
    if (omitted) {
      args[0] = Variant::missing().Detach();
    } else if (throughVariant) {
      args[0].vt = VT_BYREF | VT_VARIANT;
      args[0].pvarVal = &caller;
    } else {
      args[0].vt = static_cast<VARTYPE>(VT_BYREF | caller.vt);
      args[0].byref = &caller.llVal;
    }
    args[1] = Variant(fail).Detach();
    DISPPARAMS params;
    params.rgvarg = args;
    params.cArgs = 2;
    Variant result;
    return target->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  }

  com::ComPtr<IByRef> target;
  ByRefObject* object = nullptr;
};

// What the member sets reaches the caller's variable when the member succeeds, answers a success
// code of its own or fails; what it leaves alone leaves the variable as it was.
TEST_F(ByRef, CallersValueReachesTheMemberAndTheMembersValueComesBack) {
  auto a = comtest::newTestObject<ITest>();
  auto b = comtest::newTestObject<ITest>();
  com::Bstr zeros = com::Bstr::fromBytes(std::string_view("\0\1\0", 3));
  const Variant alone;
  const std::vector<ByRefCase> cases = {
      {"ObjectRef", Variant(static_cast<IDispatch*>(a.get())), false, Variant(static_cast<IDispatch*>(a.get())),
       Variant(static_cast<IDispatch*>(b.get())), Variant(static_cast<IDispatch*>(b.get()))},
      {"ObjectRef", Variant(static_cast<IDispatch*>(nullptr)), false, Variant(static_cast<IDispatch*>(nullptr)),
       Variant(static_cast<IDispatch*>(b.get())), Variant(static_cast<IDispatch*>(b.get()))},
      {"ObjectRef", Variant(static_cast<IDispatch*>(a.get())), false, Variant(static_cast<IDispatch*>(a.get())),
       Variant(static_cast<IDispatch*>(nullptr)), Variant(static_cast<IDispatch*>(nullptr))},
      {"ObjectRef", Variant(static_cast<IDispatch*>(a.get())), false, Variant(static_cast<IDispatch*>(a.get())), alone,
       Variant(static_cast<IDispatch*>(a.get()))},
      {"VariantRef", Variant("abc"), true, Variant("abc"), Variant(42), Variant(42)},
      {"TextRef", Variant(zeros), false, Variant(zeros), Variant("xyz"), Variant("xyz")},
      {"TextRef", Variant("a"), false, Variant("a"), Variant(zeros), Variant(zeros)},
      {"TextRef", Variant(7), true, Variant("7"), alone, Variant(7)},
      {"ShortRef", Variant(short(7)), false, Variant(short(7)), Variant(9), Variant(short(9))},
      {"LongRef", Variant(70000), false, Variant(70000), Variant(-5), Variant(-5)},
      {"LongRef", Variant(4.0), false, Variant(4), Variant(6), Variant(6.0)},
      {"LongRef", Variant(9), false, Variant(9), Variant(0), Variant(0)},
      {"LongRef", Variant(9), false, Variant(9), alone, Variant(9)},
      {"LongRef", Variant("12"), true, Variant(12), alone, Variant("12")},
      {"DoubleRef", Variant(2.5), false, Variant(2.5), Variant(0.125), Variant(0.125)},
      {"DoubleRef", Variant(2.5), false, Variant(2.5), alone, Variant(2.5)},
      {"ArrayRef", longs({1, 2, 3}), false, longs({1, 2, 3}), longs({9}), longs({9})},
      {"OutArray", longs({1, 2, 3}), false, Variant(), longs({4, 5}), longs({4, 5})},
      {"OutArray", longs({1, 2, 3}), false, Variant(), Variant(), longs({1, 2, 3})},
      {"OptionalRef", Variant(3), true, Variant(3), Variant("x"), Variant("x")},
      // An [out] number finds the caller's value where the variable holds its type, as it would
      // writing into the variable itself.
      {"OutLong", Variant(9), false, Variant(9), Variant(0), Variant(0)},
      {"OutLong", Variant(9), false, Variant(9), alone, Variant(9)},
      {"OutLong", Variant(9), true, Variant(9), Variant(0), Variant(0)},
      {"OutLong", Variant(), true, std::nullopt, Variant(0), Variant(0)},
      {"OutLong", Variant(), true, std::nullopt, alone, Variant()},
      {"OutLong", Variant(2.5), false, std::nullopt, Variant(7), Variant(7.0)},
      {"OutLong", Variant(2.5), false, std::nullopt, alone, Variant(2.5)},
  };
  const HRESULT kErrorsAsSuccess = 0x00040001;
  for (const ByRefCase& c : cases) {
    for (HRESULT answer : {S_OK, S_FALSE, kErrorsAsSuccess, E_FAIL}) {
      SCOPED_TRACE(std::string(c.member) + " " + describe(c.caller) + (c.throughVariant ? " in a VARIANT" : "") +
                   ", answering " + std::to_string(answer));
      Variant caller = c.caller;
      object->received = Variant("not called");
      object->reply = c.reply;
      object->success = SUCCEEDED(answer) ? answer : S_OK;
      EXPECT_EQ(callByName(c.member, FAILED(answer), caller, c.throughVariant), answer);
      if (c.expectReceived) {
        EXPECT_TRUE(sameValue(object->received, *c.expectReceived)) << "received " << describe(object->received);
      }
      EXPECT_TRUE(sameValue(caller, c.expectAfter)) << "the caller holds " << describe(caller);
    }
  }
}

TEST_F(ByRef, OmittedOptionalArgumentReachesTheMemberAsMissing) {
  Variant none;
  object->reply = Variant(5);
  EXPECT_EQ(callByName("OptionalRef", false, none, true, true), S_OK);
  EXPECT_TRUE(object->received.isMissing());
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(ByRef, ValueThatDoesNotFitTheCallersVariableLeavesEveryVariableAsItWas) {
  LONG first = 1;
  BYTE second = 2;  // the member's 1000 does not fit a byte
  VARIANT args[2];
  args[1].vt = VT_BYREF | VT_I4;
  args[1].plVal = &first;
  args[0].vt = VT_BYREF | VT_UI1;
  args[0].pbVal = &second;
  DISPPARAMS params;
  params.rgvarg = args;
  params.cArgs = 2;
  EXPECT_EQ(target->Invoke(10, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), DISP_E_OVERFLOW);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace
