/*
 * Checks the keyed, ordered Collection: access by position or key, insertion, removal, iteration
 * and refused calls. The fixture gives each test a fresh collection of "a", "b" and "c" with their
 * keys, so changes in one test do not reach another.
 */
#include <gtest/gtest.h>

#include "ErrorsCheck.h"
#include "vb/Collection.h"
#include "vb/Errors.h"

namespace vb {
namespace {

using Items = std::vector<std::string>;

class CollectionTest : public ::testing::Test {
 protected:
  // "R{r}C{c}" keys as the sheet's cells use them.
  void SetUp() override {
    cells.Add("a", "R1C1");
    cells.Add("b", "R1C2");
    cells.Add("c", "R2C1");
  }
  Collection<std::string> cells;
};

TEST_F(CollectionTest, ItemsByIndexFromOneOrByKeyWithoutCase) {
  EXPECT_EQ(cells.Count(), 3);
  EXPECT_EQ(cells.Item(1L), "a");
  EXPECT_EQ(cells.Item(3), "c");
  EXPECT_EQ(cells.Item("r1c2"), "b");
  EXPECT_EQ(cells.Item("R2C1"), "c");
  // Item gives access to the stored element, so assigning through it changes the collection.
  cells.Item("R1C1") = "changed";
  EXPECT_EQ(cells.Item(1L), "changed");
}

TEST_F(CollectionTest, AddBeforeOrAfterByIndexOrKey) {
  // The arguments are item, key, before and after, with nullopt for those left out.
  cells.Add("first", std::nullopt, 1L);
  cells.Add("after b", "x", std::nullopt, "R1C2");
  // After the two insertions Count() is 5, so this goes behind the last item.
  cells.Add("last", std::nullopt, std::nullopt, cells.Count());
  cells.Add("before c", std::nullopt, "r2c1");
  EXPECT_EQ(cells.items(), (Items{"first", "a", "b", "after b", "before c", "c", "last"}));
  EXPECT_EQ(cells.Item("X"), "after b");
}

TEST_F(CollectionTest, RemoveByIndexOrKeyClosesTheGap) {
  cells.Remove("R1C2");
  EXPECT_EQ(cells.items(), (Items{"a", "c"}));
  cells.Remove(1L);
  EXPECT_EQ(cells.items(), (Items{"c"}));
  EXPECT_VB_ERROR(cells.Item("R1C2"), kInvalidCall);
  // Removing an item frees its key, which can be used again, here in another case.
  cells.Add("again", "r1c2");
  EXPECT_EQ(cells.Item("R1C2"), "again");
}

TEST_F(CollectionTest, ForEachWalksASnapshot) {
  Items seen;
  for (const std::string& item : cells.items()) {
    seen.push_back(item);
    // Two removals shrink the collection during the walk, yet the loop still sees all three items.
    if (cells.Count() > 1) cells.Remove(1L);
  }
  EXPECT_EQ(seen, (Items{"a", "b", "c"}));
  EXPECT_EQ(cells.Count(), 1);
}

TEST_F(CollectionTest, Errors) {
  EXPECT_VB_ERROR(cells.Add("d", "R1c1"), kDuplicateKey);
  // Before and after together are refused, even though both positions exist.
  EXPECT_VB_ERROR(cells.Add("d", std::nullopt, 1L, 2L), kInvalidCall);
  // Positions run from 1 to 3 here, so 4 before and 0 after are both outside. An unknown key is a
  // different error, kInvalidCall.
  EXPECT_VB_ERROR(cells.Add("d", std::nullopt, 4L), kSubscriptOutOfRange);
  EXPECT_VB_ERROR(cells.Add("d", std::nullopt, std::nullopt, 0L), kSubscriptOutOfRange);
  EXPECT_VB_ERROR(cells.Add("d", std::nullopt, "nowhere"), kInvalidCall);
  EXPECT_VB_ERROR(cells.Item(0L), kSubscriptOutOfRange);
  EXPECT_VB_ERROR(cells.Item(4L), kSubscriptOutOfRange);
  EXPECT_VB_ERROR(cells.Item("R9C9"), kInvalidCall);
  EXPECT_VB_ERROR(cells.Remove(-1L), kSubscriptOutOfRange);
  EXPECT_VB_ERROR(cells.Remove("R9C9"), kInvalidCall);
  // Checked last, to show that none of the failed calls left a partial change.
  EXPECT_EQ(cells.items(), (Items{"a", "b", "c"})) << "a refused call changes nothing";
}

TEST(EmptyCollectionTest, HasNoItems) {
  const Collection<int> empty;
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_TRUE(empty.items().empty());
  EXPECT_VB_ERROR(empty.Item(1L), kSubscriptOutOfRange);
}

}  // namespace
}  // namespace vb
