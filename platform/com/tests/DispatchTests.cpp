/*
 * Checks the late-bound side of a test object: finding members by name, passing arguments, and
 * reporting results and errors. Some tests go through helpers such as com::callMethod and
 * com::getProperty, which turn failures into a thrown ComError. Others call Invoke through the
 * fixture, because there the exact HRESULT, the EXCEPINFO and the argument layout matter. Each
 * test gets a fresh object from the fixture, so values put by one do not reach another. Member ids
 * appear as plain numbers; the name tests and the calls show which member they belong to.
 */
#include <gtest/gtest.h>

#include "comtesting/TestObject.h"

namespace {

using com::ComPtr;
using com::Variant;
using comtest::TestObject;

// Calls Invoke directly, with the arguments in declaration order.
struct RawCall {
  HRESULT hr = S_OK;
  Variant result;
  EXCEPINFO excep;
  // The strings in EXCEPINFO belong to the caller, so they are freed here. SysFreeString accepts
  // null, which covers calls that filled in nothing.
  ~RawCall() {
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
  }
};

class Dispatch : public testing::Test {
 protected:
  DISPID idOf(const char* name) {
    // GetIDsOfNames takes pointers to writable text, so the name is copied first.
    std::string text(name);
    OLECHAR* names[] = {text.data()};
    // A start value that matches none of the expected ids, so a call that succeeds without writing
    // the id is noticed.
    DISPID id = 12345;
    EXPECT_EQ(test->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK) << name;
    return id;
  }
  void invoke(RawCall& call, DISPID id, WORD flags, std::vector<Variant> args, bool namedPut = false) {
    // DISPPARAMS wants the last argument first, so {2, "zwei"} is passed as "zwei", 2. The copies
    // are plain VARIANTs that own nothing; args keeps their strings and objects alive until the
    // call returns.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    // A property put names its new value DISPID_PROPERTYPUT. Named arguments come first in the
    // array, and after the reversal the value, given last in args, stands there.
    if (namedPut) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    call.hr = test->Invoke(id, GUID_NULL, 0, flags, &params, &call.result, &call.excep, nullptr);
  }
  TestObject& impl() { return *com::implementationOf<TestObject>(test); }

  ComPtr<ITestEx> test = comtest::newTestObject<ITestEx>();
};

TEST_F(Dispatch, NamesAreFoundWithoutRegardToCase) {
  EXPECT_EQ(idOf("Describe"), 3);
  EXPECT_EQ(idOf("DESCRIBE"), 3);
  EXPECT_EQ(idOf("describe"), 3);
  EXPECT_EQ(idOf("item"), DISPID_VALUE);
  EXPECT_EQ(idOf("_NewEnum"), DISPID_NEWENUM);
  EXPECT_EQ(idOf("scale"), 20) << "a member of the derived interface";
}

TEST_F(Dispatch, UnknownNamesAreRefused) {
  char text[] = "Nope";
  OLECHAR* names[] = {text};
  DISPID id = 0;
  EXPECT_EQ(test->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // The id must be overwritten: the 0 it started with equals DISPID_VALUE and would pass for the
  // default member.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  try {
    com::callMethod(test, "Nope");
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_UNKNOWNNAME);
    // The HRESULT alone does not say which name was missing, so the message has to contain it.
    EXPECT_NE(std::string(e.what()).find("Nope"), std::string::npos) << e.what();
  }
}

TEST_F(Dispatch, LongNamesAndLongArgumentListsReachTheObject) {
  // The whole name must come back in the message, so nothing on the way may cut it short.
  const std::string longName(100, 'x');
  try {
    com::callMethod(test, longName);
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_UNKNOWNNAME);
    EXPECT_NE(std::string(e.what()).find(longName), std::string::npos) << e.what();
  }
  try {
    // Add takes two arguments. The nine must reach the object, which refuses them by count.
    com::callMethod(test, "Add", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    FAIL() << "no error";
  } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), DISP_E_BADPARAMCOUNT); }
  EXPECT_EQ(com::callMethod(test, "aDD", {2, 3}).toLong(), 5);
}

TEST_F(Dispatch, ParameterNamesMapToTheirPositions) {
  char method[] = "Describe", flags[] = "flags", width[] = "Width", bogus[] = "Bogus";
  // The first name is the member and the others are its parameters. Their ids are positions
  // counted from 0 in declaration order, whatever order is asked for: Width is 0 and Flags is 2.
  OLECHAR* names[] = {method, flags, width};
  DISPID ids[3] = {};
  ASSERT_EQ(test->GetIDsOfNames(GUID_NULL, names, 3, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 0);
  names[1] = bogus;
  // One unknown parameter fails the call although the method was found, and the slot of that name
  // is marked DISPID_UNKNOWN.
  EXPECT_EQ(test->GetIDsOfNames(GUID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(Dispatch, PropertiesGetAndPut) {
  com::putProperty(test, "Name", Variant("Carbon"));
  EXPECT_EQ(com::getProperty(test, "name").toString(), "Carbon");
  com::putProperty(test, "Count", Variant("12"));  // converted to the declared type
  EXPECT_EQ(impl().count(), 12);
  Variant count = com::getProperty(test, "Count");
  EXPECT_EQ(count.vt, VT_I4);
  EXPECT_EQ(count.lVal, 12);
  // An enumeration value travels as a plain number: 1 goes in and reads back as tmLoud.
  com::putProperty(test, "Mode", Variant(1));
  EXPECT_EQ(com::getProperty(test, "Mode").toLong(), tmLoud);
}

TEST_F(Dispatch, PropertyPutNeedsTheNamedArgument) {
  RawCall call;
  // Id 2 is Count, as the check on the implementation shows.
  invoke(call, 2, DISPATCH_PROPERTYPUT, {Variant(5)}, true);
  EXPECT_EQ(call.hr, S_OK);
  EXPECT_EQ(impl().count(), 5);
}

TEST_F(Dispatch, PropertyPutRefStoresTheObject) {
  auto peer = comtest::newTestObject<ITest>();
  RawCall call;
  // The cast picks the IDispatch constructor, so the argument arrives as an object and comes back
  // as VT_DISPATCH.
  invoke(call, 7, DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(peer.get()))}, true);
  ASSERT_EQ(call.hr, S_OK);
  Variant got = com::getProperty(test, "Peer");
  ASSERT_EQ(got.vt, VT_DISPATCH);
  EXPECT_TRUE(com::isSameObject(got.pdispVal, peer));
}

TEST_F(Dispatch, OptionalArgumentsArriveAsMissingOrTheirDefault) {
  // Kind has no default and the member sees it as missing, while an omitted Flags becomes its
  // default 7.
  EXPECT_EQ(com::callMethod(test, "Describe", {3}).toString(), "Width=3 Kind=missing Flags=7");
  EXPECT_EQ(com::callMethod(test, "Describe", {3, "wide"}).toString(), "Width=3 Kind=wide Flags=7");
  // A missing value holds the place of Kind, so that 9 lands in Flags.
  EXPECT_EQ(com::callMethod(test, "Describe", {3, Variant::missing(), 9}).toString(), "Width=3 Kind=missing Flags=9");
  EXPECT_EQ(com::callMethod(test, "Describe", {3, 2.5, Variant::missing()}).toString(), "Width=3 Kind=2.5 Flags=7");
}

TEST_F(Dispatch, NamedArgumentsMayBeGivenInAnyOrder) {
  // Each value is paired with the id at the same index in named, so 5 goes to parameter 2 (Flags)
  // and 4 to parameter 0 (Width). Kind is not named and arrives as missing.
  std::vector<VARIANT> args(2);  // Flags:=5, Width:=4
  Variant flags(5), width(4);
  args[0] = flags;
  args[1] = width;
  DISPID named[] = {2, 0};
  DISPPARAMS params{args.data(), named, 2, 2};
  Variant result;
  ASSERT_EQ(test->Invoke(3, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.toString(), "Width=4 Kind=missing Flags=5");
}

TEST_F(Dispatch, RequiredArgumentsAndTheirCountAreChecked) {
  RawCall call;
  invoke(call, 3, DISPATCH_METHOD, {});
  EXPECT_EQ(call.hr, DISP_E_PARAMNOTOPTIONAL);
  // An explicit missing value for a required parameter counts the same as leaving it out.
  invoke(call, 3, DISPATCH_METHOD, {Variant::missing()});
  EXPECT_EQ(call.hr, DISP_E_PARAMNOTOPTIONAL);
  // Describe has three parameters, so a fourth argument is refused by count before optional ones
  // matter.
  invoke(call, 3, DISPATCH_METHOD, {1, 2, 3, 4});
  EXPECT_EQ(call.hr, DISP_E_BADPARAMCOUNT);
  invoke(call, 5, DISPATCH_METHOD, {1});
  EXPECT_EQ(call.hr, DISP_E_PARAMNOTOPTIONAL);
  // The count is right here, but "x" cannot be converted to a number.
  invoke(call, 5, DISPATCH_METHOD, {"x", 1});
  EXPECT_EQ(call.hr, DISP_E_TYPEMISMATCH);
}

TEST_F(Dispatch, UnknownMembersAndKindsAreRefused) {
  RawCall call;
  invoke(call, 99, DISPATCH_METHOD, {});
  EXPECT_EQ(call.hr, DISP_E_MEMBERNOTFOUND);
  invoke(call, 3, DISPATCH_PROPERTYPUT, {1}, true);
  EXPECT_EQ(call.hr, DISP_E_MEMBERNOTFOUND) << "a method cannot be assigned";
  invoke(call, DISPID_NEWENUM, DISPATCH_PROPERTYPUT, {1}, true);
  EXPECT_EQ(call.hr, DISP_E_MEMBERNOTFOUND) << "a read-only property";
}

TEST_F(Dispatch, ByReferenceArgumentsAreWrittenBack) {
  Variant value(21);
  com::callMethod(test, "Twice", {Variant::byRef(&value)});
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 42);

  LONG typed = 5;
  VARIANT typedRef;
  // This reference points straight at a LONG and not at a VARIANT, so the doubled value must land
  // in typed itself.
  typedRef.vt = VT_BYREF | VT_I4;
  typedRef.plVal = &typed;
  RawCall call;
  invoke(call, 4, DISPATCH_METHOD, {Variant(typedRef)});
  ASSERT_EQ(call.hr, S_OK);
  EXPECT_EQ(typed, 10);

  double narrow = 1.5;  // written back in the caller's own type
  VARIANT doubleRef;
  doubleRef.vt = VT_BYREF | VT_R8;
  // The parameter is a whole number: 1.5 is rounded to 2 on the way in, doubled to 4 and written
  // back as 4.0. Doubling the original would have given 3.0.
  doubleRef.pdblVal = &narrow;
  invoke(call, 4, DISPATCH_METHOD, {Variant(doubleRef)});
  ASSERT_EQ(call.hr, S_OK);
  EXPECT_EQ(narrow, 4.0);
}

TEST_F(Dispatch, AWriteBackThatDoesNotFitIsReported) {
  // Doubling gives 40000, beyond the 32767 a SHORT can hold. The call reports the overflow and
  // leaves the caller's variable as it was.
  SHORT small = 20000;
  VARIANT shortRef;
  shortRef.vt = VT_BYREF | VT_I2;
  shortRef.piVal = &small;
  RawCall call;
  invoke(call, 4, DISPATCH_METHOD, {Variant(shortRef)});
  EXPECT_EQ(call.hr, DISP_E_OVERFLOW);
  EXPECT_EQ(small, 20000);
}

TEST_F(Dispatch, ByValueInOutArgumentLeavesTheCallerAlone) {
  Variant value(21);
  com::callMethod(test, "Twice", {value});
  EXPECT_EQ(value.lVal, 21);
}

TEST_F(Dispatch, ByReferenceVariantOfADerivedMember) {
  // The text "2" is read as a number, multiplied by 1.25 and stored as 2.5. A referenced VARIANT
  // may change its type, so the caller gets a double back instead of a string.
  Variant value("2");
  com::callMethod(test, "Scale", {1.25, Variant::byRef(&value)});
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 2.5);
}

TEST_F(Dispatch, ParameterisedPropertyAndDispidValue) {
  EXPECT_EQ(com::getProperty(test, "Item", {2}).toString(), "two");
  // The index comes first and the new value last, in declaration order.
  com::invokeByName(test, "Item", DISPATCH_PROPERTYPUT, {2, "zwei"});
  // The index is converted as well, so "2" finds the same item as 2.
  EXPECT_EQ(com::getProperty(test, "item", {"2"}).toString(), "zwei");

  RawCall call;
  invoke(call, DISPID_VALUE, DISPATCH_PROPERTYGET, {3});
  ASSERT_EQ(call.hr, S_OK);
  EXPECT_EQ(call.result.toString(), "three");
  invoke(call, DISPID_VALUE, DISPATCH_PROPERTYPUT, {1, 2.5}, true);
  ASSERT_EQ(call.hr, S_OK);
  // Item counts from 1 and the vector behind it from 0, so item 1 is items()[0].
  EXPECT_EQ(impl().items()[0].toDouble(), 2.5);

  invoke(call, DISPID_VALUE, DISPATCH_PROPERTYGET, {4});
  EXPECT_EQ(call.hr, DISP_E_BADINDEX);
}

TEST_F(Dispatch, ADispatchValueConvertsThroughItsDefaultMember) {
  Variant object(static_cast<IDispatch*>(test.get()));
  Variant out;
  // Converting an object reads its default member without arguments. Item cannot be read that way,
  // and the caller sees a plain type mismatch.
  EXPECT_EQ(VariantChangeType(&out, &object, 0, VT_BSTR), DISP_E_TYPEMISMATCH) << "the default member needs an index";
}

TEST_F(Dispatch, NewEnumIsReachedByItsDispid) {
  RawCall call;
  invoke(call, DISPID_NEWENUM, DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(call.hr, S_OK);
  ASSERT_EQ(call.result.vt, VT_UNKNOWN);
  ComPtr<IEnumVARIANT> items;
  // The result is an IUnknown, so the enumerator interface has to be asked for. The query gives
  // items its own reference beside the one in call.result.
  ASSERT_EQ(call.result.punkVal->QueryInterface(IEnumVARIANT::iid, items.outVoid()), S_OK);
  Variant first;
  ASSERT_EQ(items->Next(1, &first, nullptr), S_OK);
  EXPECT_EQ(first.toString(), "one");
}

TEST_F(Dispatch, MethodResultAndGetFallback) {
  EXPECT_EQ(com::callMethod(test, "Add", {2, 40}).toLong(), 42);
  EXPECT_EQ(com::callMethod(test, "Name").vt, VT_BSTR) << "a property read with the method flags";
  RawCall call;
  invoke(call, 5, DISPATCH_METHOD, {1, 2});
  EXPECT_EQ(call.result.lVal, 3);
  DISPPARAMS params;
  Variant args[2] = {Variant(1), Variant(2)};
  params.rgvarg = args;
  params.cArgs = 2;
  // A null result pointer must be accepted. Both arguments are only added, so their reversed order
  // makes no difference here.
  EXPECT_EQ(test->Invoke(5, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK)
      << "the caller may ignore the result";
}

TEST_F(Dispatch, MemberErrorsArriveAsExceptionInfo) {
  RawCall call;
  invoke(call, 6, DISPATCH_METHOD, {"Peak list is empty"});
  // A member that fails with a message gives DISP_E_EXCEPTION, and the details travel in
  // EXCEPINFO.
  EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(com::view(call.excep.bstrDescription), "Peak list is empty");
  EXPECT_EQ(com::view(call.excep.bstrSource), comtest::kTestSource);
  EXPECT_EQ(call.excep.scode, DISP_E_EXCEPTION);
  EXPECT_FALSE(com::takeErrorInfo()) << "the thread's error information went into EXCEPINFO";
}

TEST_F(Dispatch, MemberErrorsWithTheirOwnCodeKeepIt) {
  RawCall call;
  invoke(call, 2, DISPATCH_PROPERTYPUT, {-1}, true);
  EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
  // The returned code says only that an exception occurred; the member's own E_INVALIDARG is kept
  // in scode.
  EXPECT_EQ(call.excep.scode, E_INVALIDARG);
  EXPECT_EQ(com::view(call.excep.bstrDescription), "Count must not be negative");
}

TEST_F(Dispatch, BareFailuresPassThrough) {
  // Leaves an older text on the thread. The member then fails without one, and the older text must
  // not be passed off as its own.
  com::setErrorInfo({"stale", "elsewhere", GUID_NULL});
  RawCall call;
  invoke(call, 6, DISPATCH_METHOD, {"bare"});
  EXPECT_EQ(call.hr, E_INVALIDARG);
  EXPECT_EQ(call.excep.bstrDescription, nullptr);
}

TEST_F(Dispatch, StaleErrorInformationIsNotReportedForADispatchFailure) {
  com::setErrorInfo({"stale", "elsewhere", GUID_NULL});
  RawCall call;
  // The failure comes from converting "x", not from a message of the member, so the text left on
  // the thread must stay out of EXCEPINFO.
  invoke(call, 5, DISPATCH_METHOD, {"x", 1});
  EXPECT_EQ(call.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(call.excep.bstrDescription, nullptr);
}

TEST_F(Dispatch, InvokeByNameThrowsTheMemberError) {
  try {
    com::callMethod(test, "Fail", {"Energy out of range"});
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
    EXPECT_EQ(e.description(), "Energy out of range");
    EXPECT_EQ(e.source(), comtest::kTestSource);
    EXPECT_STREQ(e.what(), "Energy out of range");
  }
  try {
    com::callMethod(test, "Fail", {"vb"});
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    // A Visual Basic error keeps its number, 9, together with the source and text the member gave.
    EXPECT_EQ(e.vbNumber(), 9);
    EXPECT_EQ(e.source(), "TestLib.Items");
    EXPECT_EQ(e.description(), "Subscript out of range");
  }
  try {
    com::callMethod(test, "Fail", {"bare"});
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
    // With no text from the member, the description falls back to the system's text for the code.
    EXPECT_EQ(e.description(), com::systemMessage(E_INVALIDARG));
  }
}

TEST_F(Dispatch, EarlyAndLateBoundCallsAgree) {
  LONG direct = 0;
  // Calls the interface method directly, without Invoke, to compare both ways into the same
  // member.
  ASSERT_EQ(test->Add(7, 8, &direct), S_OK);
  EXPECT_EQ(com::callMethod(test, "Add", {7, 8}).toLong(), direct);
}

}  // namespace
