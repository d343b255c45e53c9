/*
 * Checks the SafeArray wrapper together with the SafeArray functions beneath it: bounds, memory
 * order, element types, locking, copying and resizing. Arrays are filled with put or of and read
 * back with at, stringAt or variantAt, while get passes the raw pointer to the API calls.
 * Ownership runs through many of the tests: strings, nested arrays and interface references belong
 * to the array that holds them, and Detach hands a whole array to a new owner.
 */
#include <gtest/gtest.h>

#include "com/Com.h"

namespace {

using com::SafeArray;
using com::Variant;

// Turns the ComError thrown by a wrapper call into its HRESULT, so that it can be compared like an
// API result. Without an exception it gives S_OK; exceptions of other types pass through and fail
// the test.
HRESULT errorOf(auto&& call) {
  try {
    call();
  } catch (const com::ComError& e) { return e.hr(); }
  return S_OK;
}

TEST(SafeArray, VectorWithLowerBoundOne) {
  // The arguments are element type, count and lower bound: 3 elements from 1 give the indexes 1 to
  // 3, so 0 and 4 are the nearest bad ones.
  SafeArray a = SafeArray::vector(VT_I4, 3, 1);
  EXPECT_EQ(a.dims(), 1u);
  EXPECT_EQ(a.lbound(), 1);
  EXPECT_EQ(a.ubound(), 3);
  EXPECT_EQ(a.count(), 3);
  for (LONG i = 1; i <= 3; ++i) a.put(i, LONG(i * 10));
  EXPECT_EQ(a.at<LONG>(1), 10);
  EXPECT_EQ(a.at<LONG>(3), 30);
  EXPECT_EQ(errorOf([&] { a.at<LONG>(0); }), DISP_E_BADINDEX);
  EXPECT_EQ(errorOf([&] { a.at<LONG>(4); }), DISP_E_BADINDEX);
  EXPECT_EQ(errorOf([&] { a.put(4, LONG(1)); }), DISP_E_BADINDEX);

  LONG* data = nullptr;
  // Locks the array as well, so it needs the matching SafeArrayUnaccessData before the wrapper can
  // destroy it.
  ASSERT_EQ(SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0], 10) << "the lower bound is element 0 in memory";
  EXPECT_EQ(SafeArrayUnaccessData(a.get()), S_OK);
}

TEST(SafeArray, NegativeLowerBound) {
  // Two elements from -5 end at -5 + 2 - 1 = -4, which makes -3 the first index past the end.
  SafeArray a = SafeArray::vector(VT_R8, 2, -5);
  a.put(-5, 1.5);
  a.put(-4, 2.5);
  EXPECT_EQ(a.ubound(), -4);
  EXPECT_EQ(a.at<double>(-4), 2.5);
  EXPECT_EQ(errorOf([&] { a.at<double>(-3); }), DISP_E_BADINDEX);
}

TEST(SafeArray, TwoDimensionsInColumnMajorOrder) {
  // Each pair is a count followed by a lower bound.
  SafeArray a(VT_I4, {{2, 1}, {3, 1}});  // (1 To 2, 1 To 3)
  EXPECT_EQ(a.dims(), 2u);
  EXPECT_EQ(a.lbound(1), 1);
  EXPECT_EQ(a.ubound(1), 2);
  EXPECT_EQ(a.lbound(2), 1);
  EXPECT_EQ(a.ubound(2), 3);
  for (LONG i = 1; i <= 2; ++i)
    for (LONG j = 1; j <= 3; ++j) a.put(i, j, LONG(i * 10 + j));
  EXPECT_EQ(a.at<LONG>(2, 3), 23);

  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data)), S_OK);
  // The first index varies fastest, so the offset is (i - 1) + (j - 1) * 2. Element (2, 3) is at 1
  // + 4 = 5, the last place, and holds 23.
  EXPECT_EQ(std::vector<LONG>(data, data + 6), (std::vector<LONG>{11, 21, 12, 22, 13, 23}));
  SafeArrayUnaccessData(a.get());

  // By the same formula (3, 1) would fall on offset 2, inside the six elements, so each index must
  // be checked against its own dimension.
  EXPECT_EQ(errorOf([&] { a.at<LONG>(3, 1); }), DISP_E_BADINDEX);
  EXPECT_EQ(errorOf([&] { a.at<LONG>(1, 4); }), DISP_E_BADINDEX);
  EXPECT_EQ(errorOf([&] { a.at<LONG>(0, 1); }), DISP_E_BADINDEX);
  LONG bound = 0;
  // Dimensions are numbered from 1, so both 3 and 0 are out of range for this array.
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 3, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 0, &bound), DISP_E_BADINDEX);
}

TEST(SafeArray, RefusesAnElementOfAnotherSize) {
  SafeArray a = SafeArray::vector(VT_I4, 1);
  // A double takes 8 bytes and a VT_I4 element 4, so the write would run past the element and the
  // read below would take in foreign bytes.
  EXPECT_EQ(errorOf([&] { a.put(0, 1.5); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(errorOf([&] { a.at<double>(0); }), DISP_E_TYPEMISMATCH);
}

TEST(SafeArray, OfNumbersHoldsEachInOrderFromTheLowerBound) {
  SafeArray energies = SafeArray::of(VT_R8, std::vector<double>{1486.6, 284.5, -0.25}, 1);
  EXPECT_EQ(energies.lbound(), 1);
  EXPECT_EQ(energies.count(), 3);
  EXPECT_EQ(energies.at<double>(1), 1486.6);
  EXPECT_EQ(energies.at<double>(3), -0.25);
  SafeArray counts = SafeArray::of(VT_I4, std::vector<LONG>{7, 0, 9});
  EXPECT_EQ(counts.at<LONG>(0), 7);
  EXPECT_EQ(counts.at<LONG>(2), 9);
  SafeArray flags = SafeArray::of(VT_BOOL, std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_FALSE});
  EXPECT_EQ(flags.at<VARIANT_BOOL>(0), VARIANT_TRUE);
  // An empty vector gives a valid array with no elements, not an error.
  EXPECT_EQ(SafeArray::of(VT_R8, std::vector<double>{}).count(), 0);
  EXPECT_EQ(errorOf([] { SafeArray::of(VT_I4, std::vector<double>{1.5}); }), DISP_E_TYPEMISMATCH);
}

TEST(SafeArray, CreationRefusesUnknownTypesAndDimensions) {
  // Holds three bounds so that the call asking for three dimensions has an entry for each and is
  // refused for their number alone.
  SAFEARRAYBOUND b[3] = {{1, 0}, {1, 0}, {1, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, b), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, b), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 3, b), nullptr);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  ASSERT_NE(psa, nullptr);
  ASSERT_EQ(SafeArrayLock(psa), S_OK);
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  SAFEARRAYBOUND bigger{4, 0};
  // Resizing may move the data, which would break pointers held under the lock, so it is refused
  // just as destruction is.
  EXPECT_EQ(SafeArrayRedim(psa, &bigger), DISP_E_ARRAYISLOCKED);

  VARIANT holder;
  holder.vt = VT_ARRAY | VT_BSTR;
  holder.parray = psa;
  // A failed clear leaves the variant as it was. holder is a plain VARIANT that frees nothing by
  // itself, so psa is still destroyed exactly once, at the end.
  EXPECT_EQ(VariantClear(&holder), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(holder.parray, psa);

  ASSERT_EQ(SafeArrayUnlock(psa), S_OK);
  // The lock count is already 0 and must not drop below it.
  EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, AccessDataLocksUntilUnaccessed) {
  SafeArray a = SafeArray::vector(VT_UI1, 4);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a.get(), &data), S_OK);
  // The lock is what refuses this call, so the wrapper still owns an intact array and can free it
  // later.
  EXPECT_EQ(SafeArrayDestroy(a.get()), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(a.get()), S_OK);
  EXPECT_EQ(a.get()->cLocks, 0u);
}

TEST(SafeArray, StringElementsAreCopiedInAndOut) {
  SafeArray a = SafeArray::vector(VT_BSTR, 2, 1);
  a.put(1, "first");
  a.put(2, std::string("second"));
  EXPECT_EQ(a.stringAt(1), "first");
  EXPECT_EQ(a.stringAt(2), "second");

  BSTR out = nullptr;
  LONG index = 1;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &index, &out), S_OK);
  BSTR* inPlace = nullptr;
  // Gives the address of the element inside the array, without a copy; that string still belongs
  // to the array and must not be freed here.
  ASSERT_EQ(SafeArrayPtrOfIndex(a.get(), &index, reinterpret_cast<void**>(&inPlace)), S_OK);
  EXPECT_NE(out, *inPlace) << "the caller gets its own copy";
  SysFreeString(out);

  SafeArray fromStrings = SafeArray::of(VT_BSTR, std::vector<std::string>{"a", "b"});
  EXPECT_EQ(fromStrings.stringAt(1), "b");
}

TEST(SafeArray, CopyIsDeepForStrings) {
  SafeArray a = SafeArray::vector(VT_BSTR, 2, 1);
  a.put(1, "one");
  a.put(2, "two");
  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
  // The wrapper takes over the raw copy and destroys it at the end of the test.
  SafeArray copy(raw);
  EXPECT_EQ(copy.lbound(), 1);
  // Changing the source and then destroying it shows that the copy has strings of its own; shared
  // ones would now be changed or freed.
  a.put(1, "changed");
  a.reset();
  EXPECT_EQ(copy.stringAt(1), "one");
  EXPECT_EQ(copy.stringAt(2), "two");
}

TEST(SafeArray, CopyIsDeepForVariants) {
  SafeArray a = SafeArray::vector(VT_VARIANT, 3);
  a.put(0, Variant("text"));
  // Detach gives the inner array up to the variant, so that only one owner frees it.
  a.put(1, Variant::fromArray(SafeArray::of(VT_I4, std::vector<LONG>{7, 8}).Detach()));
  a.put(2, Variant(2.5));
  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
  SafeArray copy(raw);

  Variant original = a.variantAt(1);
  a.reset();
  EXPECT_EQ(copy.variantAt(0).toString(), "text");
  EXPECT_EQ(copy.variantAt(2).toDouble(), 2.5);
  Variant nested = copy.variantAt(1);
  ASSERT_EQ(nested.vt, VT_ARRAY | VT_I4);
  EXPECT_NE(nested.parray, original.parray);
  // The array moves from the variant to a temporary wrapper, which frees it after the read. Index
  // 1 is the second element, 8.
  EXPECT_EQ(SafeArray(nested.Detach().parray).at<LONG>(1), 8);
}

TEST(SafeArray, InterfaceElementsHoldReferences) {
  // Lives on the stack, so Release only counts and never deletes. The count starts at 1, put makes
  // it 2 and the copy 3; destroying the copy and then the array brings it back to 1.
  struct Counted final : IUnknown {
    HRESULT QueryInterface(REFIID, void** ppv) override { return (*ppv = nullptr, E_NOINTERFACE); }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
  } object;
  {
    SafeArray a = SafeArray::vector(VT_UNKNOWN, 1);
    a.put(0, static_cast<IUnknown*>(&object));
    EXPECT_EQ(object.refs, 2u);
    SAFEARRAY* raw = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
    EXPECT_EQ(object.refs, 3u);
    SafeArrayDestroy(raw);
    EXPECT_EQ(object.refs, 2u);
  }
  EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, RedimKeepsElementsAndClearsTheNewOnes) {
  SafeArray a = SafeArray::of(VT_I4, std::vector<LONG>{1, 2, 3}, 1);
  // Grows the array from indexes 1 to 3 to indexes 1 to 5. Elements 4 and 5 are new and must read
  // as zero.
  SAFEARRAYBOUND grown{5, 1};
  ASSERT_EQ(SafeArrayRedim(a.get(), &grown), S_OK);
  EXPECT_EQ(a.ubound(), 5);
  EXPECT_EQ(a.at<LONG>(3), 3);
  EXPECT_EQ(a.at<LONG>(5), 0);

  SafeArray names = SafeArray::vector(VT_BSTR, 3);
  names.put(0, "a");
  names.put(1, "b");
  names.put(2, "c");
  SAFEARRAYBOUND shrunk{1, 0};
  ASSERT_EQ(SafeArrayRedim(names.get(), &shrunk), S_OK);  // the dropped strings are freed
  EXPECT_EQ(names.count(), 1);
  EXPECT_EQ(names.stringAt(0), "a");
}

TEST(SafeArray, RedimOfTwoDimensionsChangesTheLastOne) {
  SafeArray a(VT_I4, {{2, 0}, {2, 0}});
  for (LONG i = 0; i < 2; ++i)
    for (LONG j = 0; j < 2; ++j) a.put(i, j, LONG(i * 10 + j));
  // Only the last dimension can be resized, so a single bound is passed. In column-major order the
  // new column is appended and nothing moves: (1, 1) stays at offset 1 + 1 * 2 = 3.
  SAFEARRAYBOUND columns{3, 0};
  ASSERT_EQ(SafeArrayRedim(a.get(), &columns), S_OK);
  EXPECT_EQ(a.ubound(1), 1);
  EXPECT_EQ(a.ubound(2), 2);
  EXPECT_EQ(a.at<LONG>(1, 1), 11);
  EXPECT_EQ(a.at<LONG>(0, 1), 1);
  EXPECT_EQ(a.at<LONG>(1, 2), 0);
}

TEST(SafeArray, ElementsOfAnyTypeReadAsVariants) {
  SafeArray bytes = SafeArray::of(VT_UI1, std::vector<BYTE>{1, 255});
  Variant v = bytes.variantAt(1);
  EXPECT_EQ(v.vt, VT_UI1);
  // The byte has to be read as unsigned; a signed reading would give -1.
  EXPECT_EQ(v.toLong(), 255);
  EXPECT_EQ(bytes.stringAt(0), "1");

  // holder becomes the owner, and the wrapper no longer frees the array.
  Variant holder = Variant::fromArray(bytes.Detach());
  EXPECT_EQ(holder.vt, VT_ARRAY | VT_UI1);
  EXPECT_TRUE(holder.isArray());
}

}  // namespace
