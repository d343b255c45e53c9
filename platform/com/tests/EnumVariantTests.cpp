/*
 * Checks the two enumerators behind IEnumVARIANT: one over a copy of the items, and one that asks
 * a live collection through callbacks. Both are created as a raw IUnknown, which asEnum turns into
 * an owned enumerator pointer. Tests move with Next, Skip, Reset and Clone, and rest reads what
 * remains, which leaves the position at the end.
 */
#include <gtest/gtest.h>

#include "com/Com.h"

namespace {

using com::ComPtr;
using com::Variant;

ComPtr<IEnumVARIANT> asEnum(IUnknown* unknown) {
  // The create function hands over a reference, so it is attached without counting again. The
  // query takes its own, and the holder releases the first on return.
  ComPtr<IUnknown> holder = ComPtr<IUnknown>::attach(unknown);
  return holder.query<IEnumVARIANT>();
}

// The items left in an enumerator, as text.
std::vector<std::string> rest(IEnumVARIANT* e) {
  std::vector<std::string> out;
  Variant v;
  while (e->Next(1, &v, nullptr) == S_OK) {
    out.push_back(v.toString());
    // Next fills the slot as an out argument and does not free what is in it, so the old value is
    // cleared first.
    v.clear();
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(EnumVariant, SnapshotIsUnaffectedByLaterChanges) {
  std::vector<Variant> items{Variant("a"), Variant("b")};
  IUnknown* raw = nullptr;
  ASSERT_EQ(com::createSnapshotEnum(items, &raw), S_OK);
  auto e = asEnum(raw);
  ASSERT_TRUE(e);
  // Neither adding to nor changing the caller's vector may show up in the enumerator.
  items.push_back(Variant("c"));
  items[0] = Variant("changed");
  EXPECT_EQ(rest(e), (Strings{"a", "b"}));
}

TEST(EnumVariant, LiveEnumeratorSeesChanges) {
  auto items = std::make_shared<std::vector<Variant>>(std::vector<Variant>{Variant("a"), Variant("b")});
  com::LiveItems source;
  // Both callbacks capture the shared pointer by value, so they see the test's vector and keep it
  // alive as long as the enumerator holds them.
  source.count = [items] { return static_cast<ULONG>(items->size()); };
  source.at = [items](ULONG i) { return (*items)[i]; };
  IUnknown* raw = nullptr;
  ASSERT_EQ(com::createLiveEnum(source, &raw), S_OK);
  auto e = asEnum(raw);
  Variant first;
  ASSERT_EQ(e->Next(1, &first, nullptr), S_OK);
  EXPECT_EQ(first.toString(), "a");
  items->push_back(Variant("c"));
  (*items)[1] = Variant("B");
  // One item has been read, so the position is 1. From there the changed "B" and the added "c" are
  // seen.
  EXPECT_EQ(rest(e), (Strings{"B", "c"}));
  items->clear();
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(rest(e), Strings{});
  EXPECT_EQ(e->Skip(1), S_FALSE) << "the collection shrank below the position";
}

class Enumerator : public testing::Test {
 protected:
  void SetUp() override {
    IUnknown* raw = nullptr;
    ASSERT_EQ(com::createSnapshotEnum({Variant(1), Variant(2), Variant(3)}, &raw), S_OK);
    e = asEnum(raw);
  }
  ComPtr<IEnumVARIANT> e;
};

TEST_F(Enumerator, NextFetchesSeveralAndReportsTheShortfall) {
  Variant out[2];
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(2, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(out[1].toLong(), 2);
  out[0].clear();
  out[1].clear();
  // Two are asked for and one is left: S_FALSE still delivers that item, so a caller must look at
  // the fetched count.
  EXPECT_EQ(e->Next(2, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(out[0].toLong(), 3);
  EXPECT_EQ(e->Next(1, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

TEST_F(Enumerator, SkipMovesOnAndReportsTheShortfall) {
  EXPECT_EQ(e->Skip(3), S_OK) << "exactly the remaining items";
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(2), S_OK);
  EXPECT_EQ(rest(e), (Strings{"3"}));
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(1), S_OK);
  // The position is 1, and adding 0xFFFFFFFF in 32 bits would wrap round to 0, back at the start.
  // The skip has to stop at the end instead.
  EXPECT_EQ(e->Skip(0xFFFFFFFFu), S_FALSE);
  EXPECT_EQ(rest(e), Strings{}) << "a huge skip ends at the end";
}

TEST_F(Enumerator, CloneKeepsThePositionAndMovesOnItsOwn) {
  ASSERT_EQ(e->Skip(1), S_OK);
  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(clone.out()), S_OK);
  // Reading the clone to its end must not move the original, which then gives the same two items.
  EXPECT_EQ(rest(clone), (Strings{"2", "3"}));
  EXPECT_EQ(rest(e), (Strings{"2", "3"}));
  e.reset();
  ASSERT_EQ(clone->Reset(), S_OK);
  EXPECT_EQ(rest(clone), (Strings{"1", "2", "3"})) << "the clone keeps the items alive";
}

TEST_F(Enumerator, ItemsAreCopiesForTheCaller) {
  IUnknown* raw = nullptr;
  ASSERT_EQ(com::createSnapshotEnum({Variant("text")}, &raw), S_OK);
  auto texts = asEnum(raw);
  Variant a, b;
  ASSERT_EQ(texts->Next(1, &a, nullptr), S_OK);
  texts->Reset();
  ASSERT_EQ(texts->Next(1, &b, nullptr), S_OK);
  // The same item is fetched twice, and each caller owns and frees its string, so the two must not
  // share one.
  EXPECT_NE(a.bstrVal, b.bstrVal);
}

TEST_F(Enumerator, HoldsAModuleLockWhileAlive) {
  long before = com::Module::lockCount();
  // The fixture's pointer is the last one to this enumerator, so letting it go must lower the
  // count.
  e.reset();
  EXPECT_LT(com::Module::lockCount(), before);
}

}  // namespace
