/*
 * Checks the list of fit constraints that a peak owns: lookup by position and by ID, the rules for
 * joining and leaving, enumeration, and lifetimes. The list is reached through a peak's
 * Constraints property, and adding a constraint makes that peak its parent. A constraint belongs
 * to at most one peak, so Add refuses one that already has a parent. While it is a member, a
 * reference to the constraint also keeps the peak alive; Remove ends that tie.
 */
#include <gtest/gtest.h>

#include "spectreltesting/ObjectProbes.h"
#include "PeakFitConstraintCollectionImpl.h"
#include "SpectrelModule.h"

namespace {

com::ComPtr<IPeakFitConstraint> newConstraint() {
  return com::createObject<IPeakFitConstraint>("Spectrel.PeakFitConstraint");
}

com::ComPtr<IPeakFitConstraintCollection> constraintsOf(IPeak* peak) {
  com::ComPtr<IPeakFitConstraintCollection> list;
  EXPECT_EQ(peak->get_Constraints(list.out()), S_OK);
  return list;
}

// Starting at -1 keeps a get_Count that writes nothing from passing for an empty list.
LONG countOf(IPeakFitConstraintCollection* list) {
  LONG n = -1;
  EXPECT_EQ(list->get_Count(&n), S_OK);
  return n;
}

// Gives each test a peak whose list holds first at position 1 and second at position 2, both with
// that peak as their parent.
class PeakFitConstraintCollectionTest : public testing::Test {
 protected:
  void SetUp() override {
    peak = com::createObject<IPeak>("Spectrel.Peak");
    list = constraintsOf(peak.get());
    first = newConstraint();
    second = newConstraint();
    ASSERT_EQ(list->Add(first.get()), S_OK);
    ASSERT_EQ(list->Add(second.get()), S_OK);
  }

  // Comes back empty when the index is refused; expected names the code that get_Item must return.
  com::ComPtr<IPeakFitConstraint> item(const com::Variant& index, HRESULT expected = S_OK) {
    com::ComPtr<IPeakFitConstraint> c;
    EXPECT_EQ(list->get_Item(index, c.out()), expected);
    return c;
  }

  com::ComPtr<IPeak> peak;
  com::ComPtr<IPeakFitConstraintCollection> list;
  com::ComPtr<IPeakFitConstraint> first, second;
};

TEST_F(PeakFitConstraintCollectionTest, ItemConvertsItsIndexToAPosition) {
  // A fraction is rounded, not cut: 1.4 gives 1 and 1.6 gives 2. Values below 1 are raised to 1,
  // which is why 0, -3 and true all find the first member, while 3 is refused because the list
  // holds two.
  struct Case {
    com::Variant index;
    int expected;  // 1-based, 0: past the end
  } cases[] = {
      {com::Variant(1), 1},  {com::Variant("1"), 1},      {com::Variant(1.4), 1}, {com::Variant(0), 1},
      {com::Variant(-3), 1}, {com::Variant(short(2)), 2}, {com::Variant("2"), 2}, {com::Variant(1.6), 2},
      {com::Variant(3), 0},  {com::Variant(true), 1},  // true converts to -1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index.toString());
    if (c.expected == 0) {
      EXPECT_FALSE(item(c.index, E_INVALIDARG));
      continue;
    }
    EXPECT_EQ(item(c.index).get(), (c.expected == 1 ? first : second).get());
  }
}

TEST_F(PeakFitConstraintCollectionTest, ItemWithoutAnIntegerValueIsRefusedWithItsText) {
  // Failing to convert is reported with a message here, unlike a position past the end, which
  // gives a plain E_INVALIDARG.
  for (const com::Variant& index : {com::Variant(static_cast<IDispatch*>(peak.get())), com::Variant("first")}) {
    com::ComPtr<IPeakFitConstraint> c;
    EXPECT_EQ(list->get_Item(index, c.out()), DISP_E_EXCEPTION);
    // Taken inside the loop, so that the second index is judged by the error it raised itself.
    auto info = com::takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, "PeakFitConstraintCollection is indexed only by integer");
    EXPECT_EQ(info->iid, IID_IPeakFitConstraintCollection);
    EXPECT_EQ(info->source, "");  // the collection has no ProgID
  }
}

TEST_F(PeakFitConstraintCollectionTest, ItemRefusalsComeInOrder) {
  // an unconvertible index before a past-the-end position before a null target
  EXPECT_EQ(list->get_Item(com::Variant("x"), nullptr), DISP_E_EXCEPTION);
  // Both the position and the target are bad in this call, so the returned code shows which check
  // came first.
  EXPECT_EQ(list->get_Item(com::Variant(9), nullptr), E_INVALIDARG);
  EXPECT_EQ(list->get_Item(com::Variant(1), nullptr), E_POINTER);
}

TEST_F(PeakFitConstraintCollectionTest, ItemReleasesWhatTheTargetHeld) {
  const ULONG secondCount = refCountOf(second.get());
  IPeakFitConstraint* target = second.get();
  // Gives the raw target a reference of its own to second. get_Item must release it when it stores
  // first, which brings the count back to secondCount.
  second->AddRef();
  ASSERT_EQ(list->get_Item(com::Variant(1), &target), S_OK);
  EXPECT_EQ(target, first.get());
  EXPECT_EQ(refCountOf(second.get()), secondCount);
  // Gives back the reference that get_Item stored in the raw pointer.
  target->Release();
}

TEST(PeakFitConstraintCollection, ItemOnAnEmptyCollectionIsInvalid) {
  auto peak = com::createObject<IPeak>("Spectrel.Peak");
  com::ComPtr<IPeakFitConstraint> c;
  EXPECT_EQ(constraintsOf(peak.get())->get_Item(com::Variant(1), c.out()), E_INVALIDARG);
}

TEST_F(PeakFitConstraintCollectionTest, ItemByIdFindsTheMemberWithThatId) {
  // A chosen ID keeps the lookup independent of the number the constraint was given at creation.
  ASSERT_EQ(second->put_ID(77), S_OK);
  com::ComPtr<IPeakFitConstraint> found;
  ASSERT_EQ(list->get_ItemByID(77, found.out()), S_OK);
  EXPECT_EQ(found.get(), second.get());

  com::ComPtr<IPeakFitConstraint> none;
  EXPECT_EQ(list->get_ItemByID(78, none.out()), E_INVALIDARG);
  EXPECT_EQ(list->get_ItemByID(77, nullptr), E_POINTER);
  IPeakFitConstraint* occupied = first.get();
  // Unlike get_Item, this lookup refuses a target that already holds a pointer and leaves it
  // untouched. No AddRef is needed beforehand, because nothing may be released.
  EXPECT_EQ(list->get_ItemByID(77, &occupied), E_POINTER);
  EXPECT_EQ(occupied, first.get());
}

TEST_F(PeakFitConstraintCollectionTest, NullArgumentsAreInvalid) {
  // Null is an invalid argument for both Add and Remove, and neither call may change the two
  // members.
  EXPECT_EQ(list->Add(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->Remove(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(list->get__NewEnum(nullptr), E_POINTER);
  EXPECT_EQ(countOf(list.get()), 2);
}

TEST_F(PeakFitConstraintCollectionTest, MembersBelongToThePeak) {
  com::ComPtr<IPeak> parent;
  ASSERT_EQ(first->get_Parent(parent.out()), S_OK);
  EXPECT_EQ(parent.get(), peak.get());

  ASSERT_EQ(list->Remove(first.get()), S_OK);
  // Remove must clear the parent as well as the entry; otherwise the constraint would still name a
  // peak it no longer belongs to.
  ASSERT_EQ(first->get_Parent(parent.out()), S_OK);
  EXPECT_FALSE(parent);
  EXPECT_EQ(countOf(list.get()), 1);
  // The later member moves up, so second is now at position 1.
  EXPECT_EQ(item(com::Variant(1)).get(), second.get());
}

TEST_F(PeakFitConstraintCollectionTest, RefusesAnotherPeaksConstraint) {
  auto other = com::createObject<IPeak>("Spectrel.Peak");
  auto otherList = constraintsOf(other.get());
  // first still belongs to the fixture's peak, so the other peak must refuse it. The checks below
  // make sure that the refusal neither adds it there nor changes its parent.
  EXPECT_EQ(otherList->Add(first.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(),
            "You cannot add a peak fit constraint with a parent to a peak's collection of peak fit constraints.");
  EXPECT_EQ(countOf(otherList.get()), 0);
  com::ComPtr<IPeak> parent;
  first->get_Parent(parent.out());
  EXPECT_EQ(parent.get(), peak.get());
}

TEST_F(PeakFitConstraintCollectionTest, RefusesAMemberTwice) {
  // first has a parent in this case too, but its own list reports the duplicate and not the
  // parent, so the membership check has to come first.
  EXPECT_EQ(list->Add(first.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "peak fit constraint already belongs to the collection");
  EXPECT_EQ(countOf(list.get()), 2);
}

TEST_F(PeakFitConstraintCollectionTest, RefusesToRemoveANonMember) {
  auto stranger = newConstraint();
  EXPECT_EQ(list->Remove(stranger.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "Removal from Collection: object does not belong to this collection");
  EXPECT_EQ(countOf(list.get()), 2);
}

TEST_F(PeakFitConstraintCollectionTest, EnumerationKeepsTheMembersOfItsStart) {
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(list->get__NewEnum(unknown.out()), S_OK);
  auto e = unknown.query<IEnumVARIANT>();
  ASSERT_TRUE(e);
  // The enumerator already exists, so it must still return first and second. The removal and the
  // newcomer affect the list but not the members noted at the start.
  ASSERT_EQ(list->Remove(first.get()), S_OK);
  ASSERT_EQ(list->Add(newConstraint().get()), S_OK);

  com::Variant v[3];
  ULONG fetched = 0;
  // Three are requested but two were noted, so the call returns S_FALSE and fetched tells how many
  // variants are filled.
  EXPECT_EQ(e->Next(3, v, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(v[0].vt, VT_DISPATCH);
  // The variant holds an IDispatch pointer and first a different interface type, so the test asks
  // whether both are the same object.
  EXPECT_TRUE(com::isSameObject(v[0].pdispVal, first.get()));
  EXPECT_TRUE(com::isSameObject(v[1].pdispVal, second.get()));
}

TEST(PeakFitConstraintCollection, MemberReferencesCountOnThePeak) {
  const long live = com::Module::lockCount();
  // Declared outside the block so that this reference outlives the peak variable. The live + 5
  // below is made up of this constraint, the peak and the peak's three children.
  com::ComPtr<IPeakFitConstraint> held;
  {
    auto peak = com::createObject<IPeak>("Spectrel.Peak");
    held = newConstraint();
    ASSERT_EQ(constraintsOf(peak.get())->Add(held.get()), S_OK);
  }
  // the constraint keeps the peak and its three children alive
  EXPECT_EQ(com::Module::lockCount(), live + 5);
  com::ComPtr<IPeak> parent;
  ASSERT_EQ(held->get_Parent(parent.out()), S_OK);
  ASSERT_TRUE(parent);
  LONG count = 0;
  ASSERT_EQ(constraintsOf(parent.get())->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  // parent and held both keep the group of objects alive, so the count can return to live only
  // after both are reset.
  parent.reset();
  held.reset();
  EXPECT_EQ(com::Module::lockCount(), live);
}

TEST(PeakFitConstraintCollection, RemovedMemberOutlivesThePeak) {
  const long live = com::Module::lockCount();
  com::ComPtr<IPeakFitConstraint> kept = newConstraint();
  {
    auto peak = com::createObject<IPeak>("Spectrel.Peak");
    auto list = constraintsOf(peak.get());
    ASSERT_EQ(list->Add(kept.get()), S_OK);
    // Leaving the list cuts the tie to the peak, so the peak can go at the end of the block
    // although kept lives on.
    ASSERT_EQ(list->Remove(kept.get()), S_OK);
  }
  // The one extra object is the constraint itself. Its count of 1 below shows that the list has
  // given up its reference too.
  EXPECT_EQ(com::Module::lockCount(), live + 1);
  EXPECT_EQ(refCountOf(kept.get()), 1u);
  kept.reset();
  EXPECT_EQ(com::Module::lockCount(), live);
}

TEST(PeakFitConstraintCollection, UsableByName) {
  auto peak = com::createObject<IDispatch>("Spectrel.Peak");
  com::Variant list = com::getProperty(peak.get(), "Constraints");
  ASSERT_EQ(list.vt, VT_DISPATCH);
  auto c = com::createObject<IDispatch>("Spectrel.PeakFitConstraint");
  com::putProperty(c.get(), "ID", 31L);
  com::callMethod(list.pdispVal, "Add", {com::Variant(c.get())});
  EXPECT_EQ(com::getProperty(list.pdispVal, "Count").toLong(), 1);
  // The position is passed as text and must be converted as in a direct call to get_Item.
  com::Variant found = com::getProperty(list.pdispVal, "Item", {com::Variant("1")});
  EXPECT_TRUE(com::isSameObject(found.pdispVal, c.get()));
  found = com::getProperty(list.pdispVal, "ItemByID", {com::Variant(31L)});
  EXPECT_TRUE(com::isSameObject(found.pdispVal, c.get()));
}

}  // namespace
