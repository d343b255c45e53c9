// The lookup objects as a script client sees them: created by ProgID, called by member name.
#include <gtest/gtest.h>

#include "ScofieldDatabase.h"
#include "com/Com.h"
#include "com/Dispatch.h"
#include "interfaces/Xsecta.h"
#include "testing/MachineRootTest.h"

namespace {

using com::ComPtr;
using com::Variant;

ComPtr<IDispatch> dispatchOf(const Variant& v) {
  // A wrong type is recorded as a failure but does not end the test.
  EXPECT_EQ(v.type(), VT_DISPATCH);
  return ComPtr<IDispatch>(v.pdispVal);
}

std::string lineOf(IDispatch* entry) { return com::getProperty(entry, "Line").toString(); }

class LookupTest : public testing::MachineRootTest {
 protected:
  // GoogleTest builds a new fixture for each test, so each starts with the built-in table and a
  // load in one cannot affect another.
  ComPtr<IDispatch> lookup = com::createObject<IDispatch>("Xsecta.Lookup");

  Variant item(const Variant& index) { return com::getProperty(lookup.get(), "Item", {index}); }

  // The failure of a late-bound call: its HRESULT, text and source.
  com::ComError failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const com::ComError& e) { return e; }
    ADD_FAILURE() << "the call succeeded";
    // Reached only if the call did not fail; S_OK with no text makes the caller's checks on the
    // error code fail as well.
    return com::ComError(S_OK, "");
  }
};

TEST_F(LookupTest, ItemByRowNumber) {
  auto first = dispatchOf(item(Variant(0)));
  EXPECT_EQ(lineOf(first.get()), "At 4d3");
  EXPECT_EQ(com::getProperty(first.get(), "Index").toLong(), 0);
  EXPECT_EQ(lineOf(dispatchOf(item(Variant(831))).get()), "Ce 3d");
  // A short arrives as VT_I2 and takes a different branch of item() from the plain integers above.
  EXPECT_EQ(lineOf(dispatchOf(item(Variant(static_cast<short>(16)))).get()), "Au 4f7");
  // The built-in table has rows 0 to 831, so these are the nearest numbers outside it on either
  // side.
  for (int outside : {832, -1}) {
    auto e = failure([&] { item(Variant(outside)); });
    // A failure raised with a text alone reaches a late-bound caller as this code, while the bare
    // E_INVALIDARG in ItemRefusesOtherIndexTypes arrives unchanged.
    EXPECT_EQ(e.hr(), DISP_E_EXCEPTION) << outside;
    EXPECT_EQ(e.source(), "Xsecta.Lookup");
    EXPECT_FALSE(e.description().empty());
  }
}

TEST_F(LookupTest, ItemByLineName) {
  // The lower-case name has to be normalized to "Au 4f7" before the index can match it.
  auto entry = dispatchOf(item(Variant("au 4f7")));
  EXPECT_EQ(lineOf(entry.get()), "Au 4f7");
  EXPECT_EQ(com::getProperty(entry.get(), "Index").toLong(), 16);
  EXPECT_DOUBLE_EQ(com::getProperty(entry.get(), "Sigma").toDouble(), 9.58);
  EXPECT_DOUBLE_EQ(com::getProperty(entry.get(), "Lbe").toDouble(), 82);
  EXPECT_DOUBLE_EQ(com::getProperty(entry.get(), "Ube").toDouble(), 88);
  EXPECT_DOUBLE_EQ(com::getProperty(entry.get(), "Energy").toDouble(), 83.98);
  EXPECT_EQ(com::getProperty(entry.get(), "AtomicNo").toLong(), 79);
  EXPECT_EQ(com::getProperty(entry.get(), "Symbol").toString(), "Au");
  EXPECT_EQ(com::getProperty(entry.get(), "Element").toString(), "Gold");
  Variant principal = com::getProperty(entry.get(), "IsPrincipal");
  EXPECT_EQ(principal.type(), VT_BOOL);
  EXPECT_EQ(principal.boolVal, VARIANT_FALSE);
  // A principal line as the counterpart to Au 4f7, so both values of the flag are covered.
  EXPECT_EQ(com::getProperty(dispatchOf(item(Variant("C 1s"))).get(), "IsPrincipal").boolVal, VARIANT_TRUE);

  auto e = failure([&] { item(Variant("zz 9q")); });
  // The text quotes the name as the caller wrote it, not the normalized "Zz 9q".
  EXPECT_EQ(e.description(), "Scofield Lookup: item zz 9q not found");
  EXPECT_EQ(e.source(), "Xsecta.Lookup");
}

TEST_F(LookupTest, ItemRefusesOtherIndexTypes) {
  LONG row = 16;
  VARIANT byRef;
  byRef.vt = VT_I4 | VT_BYREF;
  byRef.plVal = &row;
  // Apart from the empty one, these carry the valid row number 16, so only their type can be the
  // reason for the refusal.
  for (const Variant& index : {Variant(16.0), Variant(static_cast<BYTE>(16)), Variant(), Variant(byRef)}) {
    auto e = failure([&] { item(index); });
    EXPECT_EQ(e.hr(), E_INVALIDARG) << index.type();
  }
  EXPECT_EQ(row, 16);

  ComPtr<ILookup> early;
  ASSERT_EQ(lookup->QueryInterface(ILookup::iid, early.outVoid()), S_OK);
  // The early-bound interface is called directly to pass a null result pointer.
  EXPECT_EQ(early->get_Item(Variant(0), nullptr), E_POINTER);
}

TEST_F(LookupTest, EntriesByBE) {
  auto range = dispatchOf(com::getProperty(lookup.get(), "EntriesByBE", {Variant(284.6), Variant(true)}));
  ASSERT_EQ(com::getProperty(range.get(), "Count").toLong(), 2);
  // Entries come in table order, so the positions of both lines can be checked.
  EXPECT_EQ(lineOf(dispatchOf(com::getProperty(range.get(), "Item", {Variant(1)})).get()), "C 1s");
  EXPECT_EQ(lineOf(dispatchOf(com::getProperty(range.get(), "Item", {Variant(2)})).get()), "Ru 3d");
  auto all = dispatchOf(com::getProperty(lookup.get(), "EntriesByBE", {Variant(284.6), Variant(false)}));
  // Without the restriction the same energy also falls into the windows of seven lines that are
  // not principal.
  EXPECT_EQ(com::getProperty(all.get(), "Count").toLong(), 9);
}

TEST_F(LookupTest, RangeItemsCountFromOneAndClamp) {
  auto range = dispatchOf(com::getProperty(lookup.get(), "EntriesByBE", {Variant(88.0), Variant(false)}));
  long count = com::getProperty(range.get(), "Count").toLong();
  ASSERT_GE(count, 3);
  auto at = [&](long i) { return dispatchOf(com::getProperty(range.get(), "Item", {Variant(i)})); };
  // Compares object addresses: numbers below 1 must give the very entry held as the first, not an
  // equal copy.
  EXPECT_EQ(at(0).get(), at(1).get());
  EXPECT_EQ(at(-5).get(), at(1).get());
  EXPECT_EQ(lineOf(at(count).get()), lineOf(at(count).get()));
  EXPECT_EQ(failure([&] { at(count + 1); }).hr(), E_FAIL);

  auto empty = dispatchOf(com::getProperty(lookup.get(), "EntriesByBE", {Variant(-100.0), Variant(false)}));
  EXPECT_EQ(com::getProperty(empty.get(), "Count").toLong(), 0);
  // Even number 1 fails here, because an empty range has no first entry to fall back on.
  EXPECT_EQ(failure([&] { com::getProperty(empty.get(), "Item", {Variant(1)}); }).hr(), E_FAIL);
}

TEST_F(LookupTest, EnumeratorOutlivesItsRange) {
  auto range = dispatchOf(com::getProperty(lookup.get(), "EntriesByBE", {Variant(284.6), Variant(true)}));
  Variant enumerator = com::getProperty(range.get(), "_NewEnum");
  ASSERT_EQ(enumerator.type(), VT_UNKNOWN);
  ComPtr<IEnumVARIANT> items;
  ASSERT_EQ(enumerator.punkVal->QueryInterface(IEnumVARIANT::iid, items.outVoid()), S_OK);
  // Drops the test's reference to the range before the first item is read, so the enumerator has
  // to work from its own references.
  range = nullptr;
  std::vector<std::string> lines;
  Variant v;
  ULONG fetched = 0;
  while (items->Next(1, &v, &fetched) == S_OK) {
    lines.push_back(lineOf(dispatchOf(v).get()));
    // Next treats the variant as pure output, so the entry from the previous round is released
    // first.
    v.clear();
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"C 1s", "Ru 3d"}));
}

TEST_F(LookupTest, TableGivesNewEntriesEachCall) {
  auto one = dispatchOf(com::getProperty(lookup.get(), "Table"));
  auto two = dispatchOf(com::getProperty(lookup.get(), "Table"));
  ASSERT_EQ(com::getProperty(one.get(), "Count").toLong(), 832);
  auto a = dispatchOf(com::getProperty(one.get(), "Item", {Variant(70)}));
  auto b = dispatchOf(com::getProperty(two.get(), "Item", {Variant(70)}));
  // Both calls describe the same row but must give separate objects.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(lineOf(a.get()), lineOf(b.get()));
  // The range counts from 1 and the table from 0, so item 70 is row 69.
  EXPECT_EQ(com::getProperty(a.get(), "Index").toLong(), 69);
}

TEST_F(LookupTest, FailedLoadIsReportedAndEmptiesTheTable) {
  std::string missing = (machineRootPath() / "gone.mdb").string();
  auto e = failure([&] { com::callMethod(lookup.get(), "LoadFromFile", {Variant(missing)}); });
  EXPECT_EQ(e.description(), "Scofield lookup: invalid path to scofield table: " + missing);
  // The failed load leaves an empty table, not the built-in rows that were there before.
  EXPECT_EQ(com::getProperty(dispatchOf(com::getProperty(lookup.get(), "Table")).get(), "Count").toLong(), 0);
  EXPECT_EQ(failure([&] { item(Variant(0)); }).hr(), DISP_E_EXCEPTION);
  // The same lookup object must recover from a failed load, first with the defaults and then with
  // a file.
  com::callMethod(lookup.get(), "LoadDefaults");
  EXPECT_EQ(com::getProperty(dispatchOf(com::getProperty(lookup.get(), "Table")).get(), "Count").toLong(), 832);

  std::string file = (machineRootPath() / "three.mdb").string();
  writeScofieldDatabase(file, countingRecords(3));
  com::callMethod(lookup.get(), "LoadFromFile", {Variant(file)});
  // Row 2 is the last of the three records in the file.
  EXPECT_EQ(lineOf(dispatchOf(item(Variant(2))).get()), "Xx 2s");
}

TEST_F(LookupTest, EntriesMadeByTheirClassFactoryHoldAFreshRow) {
  auto entry = com::createObject<IDispatch>("Xsecta.ScofieldEntry");
  // The class factory bypasses make(), so no row is copied in and the initial values of a new
  // ScEntry show through.
  EXPECT_DOUBLE_EQ(com::getProperty(entry.get(), "Sigma").toDouble(), 999.0);
  EXPECT_EQ(lineOf(entry.get()), "");
  auto range = com::createObject<IDispatch>("Xsecta.ScofieldEntryRange");
  EXPECT_EQ(com::getProperty(range.get(), "Count").toLong(), 0);
}

}  // namespace
