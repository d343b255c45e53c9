/*
 * Tests how com::Variant and the VARIANT functions convert, copy and release values, and how dates
 * are read and written. The conversion tables feed rows of ChangeCase into one shared test body,
 * which runs VariantChangeType and compares the result code, then the type and value. The single
 * tests after them cover what a row cannot show: sources held by reference, conversion in place,
 * ownership of strings, arrays and interfaces, and moving or detaching a value. The Date tests
 * call dateParts, makeDate, formatDate and parseDate directly, with day numbers counted from
 * 12/30/1899.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "com/Com.h"

namespace {

using com::Variant;

// Text for failure messages. Some values under test have no text form, such as Null or a date out
// of range, so a failed conversion prints "?" instead of ending the report.
std::string describe(const Variant& v) {
  Variant text;
  std::string value = SUCCEEDED(v.tryChange(VT_BSTR, text, VARIANT_ALPHABOOL)) ? text.toString() : "?";
  return "vt " + std::to_string(v.vt) + " \"" + value + "\"";
}

// Currency is an integer count of ten-thousandths, so cy(25000) is 2.5 and cy(12345) is 1.2345.
Variant cy(std::int64_t scaled) { return Variant(CY{scaled}); }

// An interface that counts its references.
class Counted final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // A refused interface also sets the caller's pointer to null, as COM requires, so no stale
    // pointer is left to release.
    if (riid != IUnknown::iid) return (*ppv = nullptr, E_NOINTERFACE);
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes: the tests keep the object on the stack and read refs after the
  // last holder has let go.
  ULONG Release() override { return --refs; }
  // Starts at 1 for the test's own reference, so one holder makes it 2.
  ULONG refs = 1;
};

// One row of a conversion table. Rows that expect a failure leave expected as {}, which is never
// compared, because the test body returns before it gets there.
struct ChangeCase {
  Variant from;
  VARTYPE to;
  HRESULT hr;
  Variant expected;
  USHORT flags = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChangeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << describe(c.from) << " to vt " << c.to << " flags " << c.flags;
}

class ChangeType : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeType, FollowsTheAutomationRules) {
  const ChangeCase& c = GetParam();
  // The destination starts with a known text, so a failing conversion that cleared or overwrote it
  // would show.
  Variant out = Variant("unchanged");
  HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
  // Codes are compared as hex text so that a mismatch prints readable HRESULTs. The ASSERT stops
  // here, since the checks below depend on which outcome was expected.
  ASSERT_EQ(com::hresultHex(hr), com::hresultHex(c.hr));
  if (FAILED(hr)) {
    EXPECT_EQ(out.toString(), "unchanged") << "a failed conversion leaves the destination alone";
    return;
  }
  // The type is checked apart from the value, so a result with the right number in the wrong
  // VARTYPE still fails.
  EXPECT_EQ(out.vt, c.to);
  EXPECT_TRUE(out == c.expected) << "got " << describe(out) << ", expected " << describe(c.expected);
}

// A half goes to the even neighbour: 2.5 becomes 2, but 3.5 becomes 4 and -3.5 becomes -4. The
// rule holds whether the half comes from a double, a float, text or currency. Only exact halves
// are ties, so 2.4999 simply goes to the nearest, 2. Currency keeps four decimals, so 1.5 reaches
// VT_CY unrounded as 15000.
INSTANTIATE_TEST_SUITE_P(
    TiesToEven, ChangeType,
    testing::Values(
        ChangeCase{Variant(2.5), VT_I4, S_OK, Variant(2)}, ChangeCase{Variant(3.5), VT_I4, S_OK, Variant(4)},
        ChangeCase{Variant(-2.5), VT_I4, S_OK, Variant(-2)}, ChangeCase{Variant(-3.5), VT_I4, S_OK, Variant(-4)},
        ChangeCase{Variant(0.5), VT_I4, S_OK, Variant(0)}, ChangeCase{Variant(1.5), VT_I4, S_OK, Variant(2)},
        ChangeCase{Variant(2.4999), VT_I4, S_OK, Variant(2)}, ChangeCase{Variant(2.5), VT_I2, S_OK, Variant(short(2))},
        ChangeCase{Variant(3.5), VT_I2, S_OK, Variant(short(4))},
        ChangeCase{Variant(-2.5), VT_I2, S_OK, Variant(short(-2))}, ChangeCase{Variant(2.5f), VT_I4, S_OK, Variant(2)},
        ChangeCase{Variant("2.5"), VT_I4, S_OK, Variant(2)}, ChangeCase{Variant("3.5"), VT_I2, S_OK, Variant(short(4))},
        ChangeCase{cy(25000), VT_I4, S_OK, Variant(2)}, ChangeCase{cy(35000), VT_I4, S_OK, Variant(4)},
        ChangeCase{Variant(1.5), VT_CY, S_OK, cy(15000)}));

// The range applies to the rounded number, not to the source. 32767.5 is a tie that goes to 32768
// and no longer fits a short, while 32767.4 becomes 32767 and -32768.5 goes to the even -32768,
// which both fit. 9223372036854775808.0 is 2^63, one more than VT_I8 can hold. 1e15 as currency
// needs 1e19 ten-thousandths, beyond 64 bits. Text with a well-formed number too large for a
// double is an overflow, not a type mismatch.
INSTANTIATE_TEST_SUITE_P(Overflow, ChangeType,
                         testing::Values(ChangeCase{Variant(40000), VT_I2, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(-40000), VT_I2, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(32767.5), VT_I2, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(32767.4), VT_I2, S_OK, Variant(short(32767))},
                                         ChangeCase{Variant(-32768.5), VT_I2, S_OK, Variant(short(-32768))},
                                         ChangeCase{Variant(3e9), VT_I4, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(2147483647.5), VT_I4, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(-2147483648.0), VT_I4, S_OK, Variant(int(-2147483647 - 1))},
                                         ChangeCase{Variant(256), VT_UI1, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(-1), VT_UI1, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(9.3e18), VT_I8, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(9223372036854775808.0), VT_I8, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(1e15), VT_CY, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant(1e39), VT_R4, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant("40000"), VT_I2, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant("1e400"), VT_R8, DISP_E_OVERFLOW, {}},
                                         ChangeCase{Variant("-1e400"), VT_R8, DISP_E_OVERFLOW, {}}));

// Spaces around a number are ignored, but spaces inside it, a second sign, a comma or trailing
// letters make it a type mismatch. "nan" and "inf" are refused too, although strtod would read
// them. A number too small for a double becomes 0 with S_OK, unlike one too large, which
// overflows. Empty or blank text is not zero, whereas an empty Variant does convert to 0.
INSTANTIATE_TEST_SUITE_P(NumericText, ChangeType,
                         testing::Values(ChangeCase{Variant(" 12.5 "), VT_R8, S_OK, Variant(12.5)},
                                         ChangeCase{Variant("-7"), VT_I4, S_OK, Variant(-7)},
                                         ChangeCase{Variant("+7"), VT_I4, S_OK, Variant(7)},
                                         ChangeCase{Variant("1e3"), VT_I4, S_OK, Variant(1000)},
                                         ChangeCase{Variant(".5"), VT_R8, S_OK, Variant(0.5)},
                                         ChangeCase{Variant("-.5"), VT_R8, S_OK, Variant(-0.5)},
                                         ChangeCase{Variant("1e-400"), VT_R8, S_OK, Variant(0.0)},
                                         ChangeCase{Variant("+-5"), VT_R8, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("-"), VT_R8, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("1,5"), VT_R8, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("1.5x"), VT_R8, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant(""), VT_I4, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("   "), VT_R8, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("nan"), VT_R8, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("inf"), VT_R8, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("1 2"), VT_I4, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant("12.5"), VT_CY, S_OK, cy(125000)}));

// True is -1 as a number, and any nonzero number is true. 0.25 must therefore be tested before any
// rounding, which would make it 0. Text may be True or False in any case, or a number, but no
// other word. Going to text, a boolean gives "-1" or "0" unless VARIANT_ALPHABOOL asks for the
// words.
INSTANTIATE_TEST_SUITE_P(Booleans, ChangeType,
                         testing::Values(ChangeCase{Variant(true), VT_I4, S_OK, Variant(-1)},
                                         ChangeCase{Variant(false), VT_I2, S_OK, Variant(short(0))},
                                         ChangeCase{Variant(true), VT_R8, S_OK, Variant(-1.0)},
                                         ChangeCase{Variant(5), VT_BOOL, S_OK, Variant(true)},
                                         ChangeCase{Variant(0.25), VT_BOOL, S_OK, Variant(true)},
                                         ChangeCase{Variant(0), VT_BOOL, S_OK, Variant(false)},
                                         ChangeCase{Variant("True"), VT_BOOL, S_OK, Variant(true)},
                                         ChangeCase{Variant(" false "), VT_BOOL, S_OK, Variant(false)},
                                         ChangeCase{Variant("TRUE"), VT_BOOL, S_OK, Variant(true)},
                                         ChangeCase{Variant("-1"), VT_BOOL, S_OK, Variant(true)},
                                         ChangeCase{Variant("0"), VT_BOOL, S_OK, Variant(false)},
                                         ChangeCase{Variant("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant(true), VT_BSTR, S_OK, Variant("-1")},
                                         ChangeCase{Variant(false), VT_BSTR, S_OK, Variant("0")},
                                         ChangeCase{Variant(true), VT_BSTR, S_OK, Variant("True"), VARIANT_ALPHABOOL},
                                         ChangeCase{Variant(false), VT_BSTR, S_OK, Variant("False"),
                                                    VARIANT_ALPHABOOL}));

// Doubles are written with at most 15 significant digits. 123456789012345 still fits and stays
// plain, while the 16 digits of 1234567890123456 are rounded and move to exponent form,
// 1.23456789012346E+15. Exponents have at least two digits, as in 1E-05. A float is written at its
// own precision: 0.1f widened to a double would show 0.100000001490116. Currency drops trailing
// zeros, so -15000 ten-thousandths read "-1.5".
INSTANTIATE_TEST_SUITE_P(
    Text, ChangeType,
    testing::Values(ChangeCase{Variant(0.1), VT_BSTR, S_OK, Variant("0.1")},
                    ChangeCase{Variant(1e20), VT_BSTR, S_OK, Variant("1E+20")},
                    ChangeCase{Variant(1e-5), VT_BSTR, S_OK, Variant("1E-05")},
                    ChangeCase{Variant(100.0), VT_BSTR, S_OK, Variant("100")},
                    ChangeCase{Variant(-2.5), VT_BSTR, S_OK, Variant("-2.5")},
                    ChangeCase{Variant(1.0 / 3.0), VT_BSTR, S_OK, Variant("0.333333333333333")},
                    ChangeCase{Variant(123456789012345.0), VT_BSTR, S_OK, Variant("123456789012345")},
                    ChangeCase{Variant(1234567890123456.0), VT_BSTR, S_OK, Variant("1.23456789012346E+15")},
                    ChangeCase{Variant(0.1f), VT_BSTR, S_OK, Variant("0.1")},
                    ChangeCase{Variant(-42), VT_BSTR, S_OK, Variant("-42")},
                    ChangeCase{Variant(short(7)), VT_BSTR, S_OK, Variant("7")},
                    ChangeCase{cy(12345), VT_BSTR, S_OK, Variant("1.2345")},
                    ChangeCase{cy(-15000), VT_BSTR, S_OK, Variant("-1.5")},
                    ChangeCase{Variant(), VT_BSTR, S_OK, Variant("")}, ChangeCase{Variant(), VT_I4, S_OK, Variant(0)}));

// Null converts to VT_NULL but not to a number, text or boolean. The two failure codes differ: a
// real type that cannot take the value gives DISP_E_TYPEMISMATCH, while 99, which is no variant
// type, gives DISP_E_BADVARTYPE.
INSTANTIATE_TEST_SUITE_P(NullAndErrors, ChangeType,
                         testing::Values(ChangeCase{Variant::null(), VT_I4, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant::null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant::null(), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant::null(), VT_NULL, S_OK, Variant::null()},
                                         ChangeCase{Variant::missing(), VT_I4, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant(1), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, {}},
                                         ChangeCase{Variant(1), static_cast<VARTYPE>(99), DISP_E_BADVARTYPE, {}}));

// The whole part of a date counts days and the fraction is the time of day. Text leaves out a time
// of midnight and leaves out day zero: 2 gives only a date, 0.25 only a time, and 36526.5 both.
// 2000-02-30 has the shape of a date but names no day, so it is a type mismatch rather than an
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Dates, ChangeType,
    testing::Values(ChangeCase{Variant::fromDate(36526.5), VT_BSTR, S_OK, Variant("1/1/2000 12:00:00 PM")},
                    ChangeCase{Variant::fromDate(2), VT_BSTR, S_OK, Variant("1/1/1900")},
                    ChangeCase{Variant::fromDate(0.25), VT_BSTR, S_OK, Variant("6:00:00 AM")},
                    ChangeCase{Variant::fromDate(-1.25), VT_BSTR, S_OK, Variant("12/29/1899 6:00:00 AM")},
                    ChangeCase{Variant("2000-01-01"), VT_DATE, S_OK, Variant::fromDate(36526)},
                    ChangeCase{Variant("1/1/2000 6:00 PM"), VT_DATE, S_OK, Variant::fromDate(36526.75)},
                    ChangeCase{Variant("2000-02-30"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
                    ChangeCase{Variant(36526.5), VT_DATE, S_OK, Variant::fromDate(36526.5)},
                    ChangeCase{Variant::fromDate(36526.5), VT_R8, S_OK, Variant(36526.5)}));

// Text longer than any date form is refused before it is read; dates outside the years
// 100 to 9999 overflow, whichever way they come.
INSTANTIATE_TEST_SUITE_P(
    DateLimits, ChangeType,
    testing::Values(ChangeCase{Variant(std::string(40000, ' ')), VT_DATE, DISP_E_TYPEMISMATCH, {}},
                    ChangeCase{Variant(std::string(800, ' ') + "x"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
                    ChangeCase{Variant(std::string(1 << 20, ' ') + "1/2/2000"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
                    ChangeCase{Variant(std::string(com::kLongestDateText - 8, ' ') + "1/2/2000"), VT_DATE, S_OK,
                               Variant::fromDate(36527)},
                    ChangeCase{Variant("  1/2/2000 3:04:05 pm  "), VT_DATE, S_OK,
                               Variant::fromDate(com::makeDate({2000, 1, 2, 15, 4, 5}))},
                    ChangeCase{Variant("8e44"), VT_DATE, DISP_E_OVERFLOW, {}},
                    ChangeCase{Variant(8e44), VT_DATE, DISP_E_OVERFLOW, {}},
                    ChangeCase{Variant(std::nan("")), VT_DATE, DISP_E_OVERFLOW, {}},
                    ChangeCase{Variant("1/1/099"), VT_DATE, DISP_E_OVERFLOW, {}},
                    ChangeCase{Variant("1/1/100"), VT_DATE, S_OK, Variant::fromDate(-657434)},
                    ChangeCase{Variant("12/31/9999 11:59:59 PM"), VT_DATE, S_OK,
                               Variant::fromDate(com::makeDate({9999, 12, 31, 23, 59, 59}))},
                    ChangeCase{Variant(-657435.0), VT_DATE, DISP_E_OVERFLOW, {}},
                    ChangeCase{Variant(2958466.0), VT_DATE, DISP_E_OVERFLOW, {}},
                    ChangeCase{Variant::fromDate(8e44), VT_BSTR, DISP_E_OVERFLOW, {}},
                    ChangeCase{Variant::fromDate(-1e18), VT_BSTR, DISP_E_OVERFLOW, {}}));

// Conversion looks through VT_BYREF to the value behind it, whether that is a plain number, a
// whole Variant or a BSTR.
TEST(Variant, ConvertsByReferenceSources) {
  LONG number = 7;
  VARIANT ref;
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &number;
  Variant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(out.toString(), "7");

  Variant text("2.5");
  Variant byRef = Variant::byRef(&text);
  ASSERT_EQ(VariantChangeType(&out, &byRef, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 2);
  EXPECT_EQ(byRef.toDouble(), 2.5);

  BSTR name = SysAllocString("name");
  VARIANT bstrRef;
  bstrRef.vt = VT_BYREF | VT_BSTR;
  bstrRef.pbstrVal = &name;
  ASSERT_EQ(VariantChangeType(&out, &bstrRef, 0, VT_BSTR), S_OK);
  EXPECT_NE(out.bstrVal, name) << "the result owns its own copy";
  EXPECT_EQ(out.toString(), "name");
  // out still holds its text here. Had it shared the pointer, the string would be freed twice, now
  // and when out is destroyed.
  SysFreeString(name);
}

// Source and destination are the same object, so the new value has to be complete before the old
// one is released. 41.5 is a tie between 41 and 42 and goes to the even 42.
TEST(Variant, ChangesTypeInPlace) {
  Variant v("41.5");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 42);
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(v.toString(), "42");
}

// The member conversions throw a ComError with the code that VariantChangeType would return.
// toString also differs from a plain change to VT_BSTR: true gives "True" here, but "-1" there
// when no flags are set.
TEST(Variant, ThrowingConversionsCarryTheHResult) {
  try {
    Variant::null().toLong();
    FAIL() << "no error";
  } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH); }
  EXPECT_THROW(Variant(40000).toShort(), com::ComError);
  EXPECT_EQ(Variant(true).toString(), "True");
  EXPECT_TRUE(Variant("true").toBool());
}

TEST(Variant, CopyDeepCopiesTextAndArrays) {
  Variant text("hello");
  Variant textCopy;
  ASSERT_EQ(VariantCopy(&textCopy, &text), S_OK);
  EXPECT_NE(textCopy.bstrVal, text.bstrVal);
  // Clearing the source before reading the copy proves that the text is not shared.
  text.clear();
  EXPECT_EQ(textCopy.toString(), "hello");

  // Detach gives up the array so that the Variant becomes its only owner. Keeping both as owners
  // would destroy it twice.
  Variant array = Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>{1, 2, 3}).Detach());
  Variant arrayCopy;
  ASSERT_EQ(VariantCopy(&arrayCopy, &array), S_OK);
  EXPECT_EQ(arrayCopy.vt, VT_ARRAY | VT_I4);
  ASSERT_NE(arrayCopy.parray, array.parray);
  LONG index = 0, changed = 99;
  // Element 0 of the source becomes 99 while the copy must still read 1, so the elements
  // themselves were copied and not just the descriptor.
  ASSERT_EQ(SafeArrayPutElement(array.parray, &index, &changed), S_OK);
  LONG seen = 0;
  ASSERT_EQ(SafeArrayGetElement(arrayCopy.parray, &index, &seen), S_OK);
  EXPECT_EQ(seen, 1);
}

// The count follows the owners: 1 for the test, 2 with held, 3 with copy, back to 2 after clear,
// and 1 once the scope has destroyed held. A skipped AddRef or Release would show as a wrong
// number at one of these points.
TEST(Variant, CopyAndClearCountInterfaceReferences) {
  Counted object;
  {
    Variant held(static_cast<IUnknown*>(&object));
    EXPECT_EQ(object.refs, 2u);
    Variant copy;
    ASSERT_EQ(VariantCopy(&copy, &held), S_OK);
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(copy.punkVal, &object);
    copy.clear();
    EXPECT_EQ(object.refs, 2u);
  }
  EXPECT_EQ(object.refs, 1u);
}

// A plain copy keeps VT_BYREF and the same pointer, so number must outlive the copy.
// VariantCopyInd is the call that fetches the value instead.
TEST(Variant, CopyOfAReferenceStaysAReference) {
  LONG number = 5;
  VARIANT ref;
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &number;
  Variant copy(ref);
  EXPECT_EQ(copy.vt, VT_BYREF | VT_I4);
  EXPECT_EQ(copy.plVal, &number);
}

// Each result has the type of the referenced value without VT_BYREF, and owns what it holds. out
// is reused throughout, so each later call also replaces an earlier value.
TEST(Variant, CopyIndTakesTheReferencedValue) {
  LONG number = 5;
  VARIANT ref;
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &number;
  Variant out;
  ASSERT_EQ(VariantCopyInd(&out, &ref), S_OK);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 5);

  BSTR name = SysAllocString("text");
  VARIANT bstrRef;
  bstrRef.vt = VT_BYREF | VT_BSTR;
  bstrRef.pbstrVal = &name;
  ASSERT_EQ(VariantCopyInd(&out, &bstrRef), S_OK);
  EXPECT_EQ(out.vt, VT_BSTR);
  EXPECT_NE(out.bstrVal, name);
  // The source string is freed before out is read, which works only because out has its own copy.
  SysFreeString(name);
  EXPECT_EQ(out.toString(), "text");

  // A reference to a Variant is followed to its content, so out becomes the array itself, VT_ARRAY
  // with VT_R8, and not another reference.
  Variant inner = Variant::fromArray(com::SafeArray::of(VT_R8, std::vector<double>{1.5}).Detach());
  Variant outer = Variant::byRef(&inner);
  ASSERT_EQ(VariantCopyInd(&out, &outer), S_OK);
  EXPECT_EQ(out.vt, VT_ARRAY | VT_R8);
  EXPECT_NE(out.parray, inner.parray);

  Counted object;
  IUnknown* unknown = &object;
  VARIANT unkRef;
  unkRef.vt = VT_BYREF | VT_UNKNOWN;
  unkRef.ppunkVal = &unknown;
  // An interface cannot be duplicated, so the copy takes a reference: the count goes from 1 to 2
  // and falls back when out is cleared.
  ASSERT_EQ(VariantCopyInd(&out, &unkRef), S_OK);
  EXPECT_EQ(object.refs, 2u);
  out.clear();
  EXPECT_EQ(object.refs, 1u);
}

// v is both the reference being read and the place for the result, so the pointer must be followed
// before v is overwritten. target keeps its own string.
TEST(Variant, CopyIndInPlaceReplacesTheReference) {
  Variant target("value");
  Variant v = Variant::byRef(&target);
  ASSERT_EQ(VariantCopyInd(&v, &v), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_NE(v.bstrVal, target.bstrVal);
  EXPECT_EQ(v.toString(), "value");
}

TEST(Variant, CopyIndRefusesANullReference) {
  VARIANT ref;
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = nullptr;
  Variant out;
  EXPECT_EQ(VariantCopyInd(&out, &ref), E_INVALIDARG);
}

// Copying allocates a second string, and moving leaves the source empty.
TEST(Variant, ValueSemanticsOfTheOwningClass) {
  Variant a("abc");
  Variant b = a;
  EXPECT_NE(a.bstrVal, b.bstrVal);
  Variant c = std::move(a);
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(c.toString(), "abc");
  b = c;
  EXPECT_EQ(b.toString(), "abc");
  Variant& same = b;
  // Assigning a value to itself must not free the string before copying it; the alias makes source
  // and destination the same object.
  b = same;
  EXPECT_EQ(b.toString(), "abc");
  // Detach hands the string to raw and empties c. attach takes it back and sets raw to VT_EMPTY,
  // so at each moment exactly one of them owns it.
  VARIANT raw = c.Detach();
  EXPECT_TRUE(c.isEmpty());
  c.attach(raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(c.toString(), "abc");
}

// A left-out argument travels as VT_ERROR with one particular code. Any other error code, such as
// E_FAIL, is a real value and not a missing one.
TEST(Variant, MissingArgumentIsAnErrorValue) {
  Variant m = Variant::missing();
  EXPECT_EQ(m.vt, VT_ERROR);
  EXPECT_EQ(m.scode, DISP_E_PARAMNOTFOUND);
  EXPECT_TRUE(m.isMissing());
  EXPECT_FALSE(Variant::error(E_FAIL).isMissing());
}

// Day 61 is March 1 only if 1900 has no leap day: January 1 is day 2, February 1 is day 33, and 28
// days later comes 61.
TEST(Date, DayZeroIsTheLastDaysOf1899) {
  EXPECT_EQ(com::dateParts(0), (com::DateParts{1899, 12, 30, 0, 0, 0}));
  EXPECT_EQ(com::dateParts(1), (com::DateParts{1899, 12, 31, 0, 0, 0}));
  EXPECT_EQ(com::dateParts(2), (com::DateParts{1900, 1, 1, 0, 0, 0}));
  EXPECT_EQ(com::dateParts(61), (com::DateParts{1900, 3, 1, 0, 0, 0}));
  EXPECT_EQ(com::makeDate({2000, 1, 1, 0, 0, 0}), 36526.0);
  EXPECT_EQ(com::makeDate({1900, 1, 1, 0, 0, 0}), 2.0);
}

// The whole part counts days back but the fraction still counts time forward. -1.25 is one day
// before 12/30/1899, then 6:00 in the morning of that day. So -0.5 and 0.5 both mean noon on day
// zero, and -400.75 is 400 days back at 18:00.
TEST(Date, NegativeDatesCountTheTimeForward) {
  EXPECT_EQ(com::makeDate({1899, 12, 29, 6, 0, 0}), -1.25);
  EXPECT_EQ(com::dateParts(-1.25), (com::DateParts{1899, 12, 29, 6, 0, 0}));
  EXPECT_EQ(com::dateParts(-0.5), (com::DateParts{1899, 12, 30, 12, 0, 0}));
  EXPECT_EQ(com::dateParts(-400.75), (com::DateParts{1898, 11, 25, 18, 0, 0}));
}

TEST(Date, RoundsToTheNearestSecond) {
  EXPECT_EQ(com::dateParts(1.0 - 1e-9), (com::DateParts{1899, 12, 31, 0, 0, 0}));
  EXPECT_EQ(com::dateParts(-2.0 + 1e-9), (com::DateParts{1899, 12, 28, 0, 0, 0}));
  EXPECT_EQ(com::dateParts(0.5 + 0.4 / 86400), (com::DateParts{1899, 12, 30, 12, 0, 0}));
}

// 36526.999988425926 is one second before midnight. Day 0 at midnight has neither a date nor a
// time to show, and is written as the time 12:00:00 AM.
TEST(Date, FormatsTheDateOrTheTimeAlone) {
  EXPECT_EQ(com::formatDate(36526), "1/1/2000");
  EXPECT_EQ(com::formatDate(36526.999988425926), "1/1/2000 11:59:59 PM");
  EXPECT_EQ(com::formatDate(0.5), "12:00:00 PM");
  EXPECT_EQ(com::formatDate(0), "12:00:00 AM");
}

// 2958466 is the day after 12/31/9999 and -657435 the day before 1/1/100. NaN needs care because
// it compares false with both limits, so a check for "too low or too high" would let it pass.
TEST(Date, DatesOutsideTheYears100To9999AreAnOverflowWhereverShown) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (DATE d : {1e300, -1e300, 1e19, -1e19, 2958466.0, -657435.0, nan, infinity, -infinity}) {
    try {
      com::formatDate(d);
      // ADD_FAILURE lets the loop go on to the remaining values, where FAIL would leave the test.
      ADD_FAILURE() << d << " was formatted";
    } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), DISP_E_OVERFLOW) << d; }
    EXPECT_THROW(com::dateParts(d), com::ComError) << d;
  }
}

// 2000 is a leap year because it divides by 400, while 1900 divides by 100 only and is not.
TEST(Date, DaysBeyondTheirMonthAreNoDate) {
  for (const char* text : {"2001-02-29", "2000-02-30", "1900-02-29", "0050-02-29", "4/31/2000", "9999-12-32"})
    EXPECT_FALSE(com::parseDate(text)) << text;
  EXPECT_EQ(com::parseDate("2000-02-29"), com::makeDate({2000, 2, 29}));
  EXPECT_EQ(com::parseDate("0050-01-01"), com::makeDate({50, 1, 1})) << "read, then refused where shown";
}

// Text holds whole seconds, so the way back may differ by up to half a second. The values cover a
// date alone, a time alone, negative days and both ends of the range.
TEST(Date, FormatAndParseRoundTrip) {
  for (DATE d : {0.0, 2.0, 36526.5, -1.25, 0.25, -400.75, 36526.999988425926, 2958465.0, -657434.0}) {
    std::string text = com::formatDate(d);
    auto parsed = com::parseDate(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_NEAR(*parsed, d, 0.5 / 86400) << text;
  }
}

// A time without a date falls on day zero, so "18:00" is 0.75 and "12:00 AM" is 0. A date without
// a time is midnight.
TEST(Date, ParsesTheAcceptedForms) {
  EXPECT_EQ(com::parseDate("2000-01-01 18:00"), 36526.75);
  EXPECT_EQ(com::parseDate("2000-01-01T18:00:30"), com::makeDate({2000, 1, 1, 18, 0, 30}));
  EXPECT_EQ(com::parseDate("1/1/2000"), 36526.0);
  EXPECT_EQ(com::parseDate("12:00 AM"), 0.0);
  EXPECT_EQ(com::parseDate("12:30 PM"), com::makeDate({1899, 12, 30, 12, 30, 0}));
  EXPECT_EQ(com::parseDate("18:00"), 0.75);
}

// With AM or PM the hour must be 1 to 12, which rules out both 13:00 PM and 0:30 AM. Without them,
// 24:00 is already too late.
TEST(Date, RefusesImpossibleDates) {
  for (const char* text : {"", "garbage", "2/30/2000", "2/29/1900", "13/1/2000", "1/32/2000", "2000-00-10",
                           "1/1/2000 13:00 PM", "1/1/2000 0:30 AM", "24:00", "10:60", "1/1/2000 12:00:61"})
    EXPECT_FALSE(com::parseDate(text)) << text;
  EXPECT_TRUE(com::parseDate("2/29/2000"));
}

}  // namespace
