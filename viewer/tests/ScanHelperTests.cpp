// The scan-time sort callbacks, called by member name on scan records and a collection.
#include <gtest/gtest.h>

#include "comptbl/DispatchDouble.h"
#include "ScanHelper.h"
#include "ViewerTest.h"
#include "vb/Collection.h"

namespace viewer::test {
namespace {

class ScanHelperTest : public ViewerTest {
 protected:
  // A scan record with the four members a sort reads and writes.
  static com::ComPtr<IDispatch> record(double start, const char* name, LONG seq, const char* type) {
    // A plain pointer for setting up the members; the returned pointer is what keeps the record
    // alive.
    DispatchDouble* self = nullptr;
    auto made = DispatchDouble::make(self);
    Variant time(start);
    // A date has the same representation as a double, so changing the type tag alone turns the
    // number into a date.
    time.vt = VT_DATE;
    self->property("STime", time);
    self->property("name", Variant(name));
    self->property("Seq", Variant(seq));
    self->property("LType", Variant(type));
    return made;
  }
  // The callback takes its records by reference, so both variants are named locals that last until
  // the call returns.
  LONG compare(IDispatch* a, IDispatch* b) {
    Variant first(a), second(b);
    return callMethod(helper.get(), "Compare", {Variant::byRef(&first), Variant::byRef(&second)}).toLong();
  }

  // Held as a dispatch pointer taken through ISortHelper, so the tests reach the callbacks by
  // member name.
  com::ComPtr<IDispatch> helper{static_cast<ISortHelper*>(com::make<ScanHelperObject>().get())};
};

// The class identifies itself through its type information, yet creating it by its program name
// must fail.
TEST_F(ScanHelperTest, ItNamesItsClassAndNoClientCanCreateIt) {
  com::ComPtr<IProvideClassInfo> info = helper.query<IProvideClassInfo>();
  ASSERT_TRUE(info);
  com::ComPtr<ITypeInfo> type;
  ASSERT_EQ(info->GetClassInfo(type.out()), S_OK);
  GUID clsid{};
  ASSERT_EQ(type->GetGuid(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CScanHelper);
  EXPECT_THROW(com::createObject<IDispatch>("VornViewer.CScanHelper"), com::ComError);
}

// The answer is never 0 here: equal starts give -1 in both orders. A sort that exchanges only on 1
// therefore leaves records with the same start as they were.
TEST_F(ScanHelperTest, CompareAnswersOneOnlyForTheLaterStart) {
  auto early = record(45000.25, "C 1s", 1, "HiRes");
  auto late = record(45000.5, "O 1s", 2, "HiRes");
  auto same = record(45000.25, "N 1s", 3, "Survey");
  EXPECT_EQ(compare(late.get(), early.get()), 1);
  EXPECT_EQ(compare(early.get(), late.get()), -1);
  EXPECT_EQ(compare(early.get(), same.get()), -1);
  EXPECT_EQ(compare(same.get(), early.get()), -1);
}

// The records keep their places and trade contents: both are read through the original pointers,
// so reseating the two references would not pass.
TEST_F(ScanHelperTest, SwapExchangesTheFourFields) {
  auto first = record(45000.25, "C 1s", 1, "HiRes");
  auto second = record(45000.5, "O 1s", 2, "Survey");
  Variant a(first.get()), b(second.get());
  callMethod(helper.get(), "Swap", {Variant::byRef(&a), Variant::byRef(&b)});
  EXPECT_DOUBLE_EQ(getProperty(first.get(), "STime").toDouble(), 45000.5);
  EXPECT_EQ(getProperty(first.get(), "name").toString(), "O 1s");
  EXPECT_EQ(getProperty(first.get(), "Seq").toLong(), 2);
  EXPECT_EQ(getProperty(first.get(), "LType").toString(), "Survey");
  EXPECT_DOUBLE_EQ(getProperty(second.get(), "STime").toDouble(), 45000.25);
  EXPECT_EQ(getProperty(second.get(), "name").toString(), "C 1s");
  EXPECT_EQ(getProperty(second.get(), "Seq").toLong(), 1);
  EXPECT_EQ(getProperty(second.get(), "LType").toString(), "HiRes");
}

TEST_F(ScanHelperTest, CollectionSwapExchangesTwoPlacesAndDropsTheirKeys) {
  // Declared before the dispatch double, whose members capture it by reference and forward to it.
  vb::Collection<std::string> items;
  for (const char* name : {"a", "b", "c", "d"}) items.Add(name, std::string("key ") + name);
  DispatchDouble* self = nullptr;
  auto collection = DispatchDouble::make(self);
  self->member("Item",
               [&](std::vector<VARIANT*>& args, WORD) { return Variant(items.Item(Variant(*args.at(0)).toLong())); });
  self->member("Add", [&](std::vector<VARIANT*>& args, WORD) {
    // Only the first and fourth arguments are used, the item and the place to insert after. The
    // swap must pass all four, since at() throws on a shorter list, and any key it passed would be
    // ignored here.
    items.Add(Variant(*args.at(0)).toString(), std::nullopt, std::nullopt, Variant(*args.at(3)).toLong());
    return Variant();
  });
  self->member("Remove", [&](std::vector<VARIANT*>& args, WORD) {
    items.Remove(Variant(*args.at(0)).toLong());
    return Variant();
  });
  Variant key1("key b"), key2("key d");
  // Places 2 and 4 of a, b, c, d are exchanged, giving a, d, c, b; the keys handed in are those of
  // the two moved items.
  callMethod(
      helper.get(), "CollectionSwap",
      {Variant(collection.get()), Variant(LONG{2}), Variant(LONG{4}), Variant::byRef(&key1), Variant::byRef(&key2)});
  EXPECT_EQ(items.items(), (std::vector<std::string>{"a", "d", "c", "b"}));
  EXPECT_THROW(items.Item(std::string("key b")), com::ComError);
  // An item that was not moved can still be found by its key.
  EXPECT_EQ(items.Item(std::string("key a")), "a");
}

}  // namespace
}  // namespace viewer::test
