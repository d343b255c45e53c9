/*
 * Checks the peak list in its two forms: the free list a client creates and the restricted list a
 * composition group hands out. The first fixture fills a free list with three peaks and tests
 * positions, lookups, enumeration and refusals. The second starts from a group's empty list and
 * follows how joining, leaving and refusal change a peak's parent and the reference counts. The
 * helpers wrap COM getters and check their result codes on the way.
 */
#include <gtest/gtest.h>

#include "FakeCompositionGroup.h"
#include "ForeignObjects.h"
#include "spectreltesting/ObjectProbes.h"
#include "PeakListImpl.h"

namespace {

com::ComPtr<IPeak> newPeak() { return com::createObject<IPeak>("Spectrel.Peak"); }

// Starts at -1, which no list can report, so a getter that returns S_OK without writing its result
// still fails the caller's comparison.
LONG countOf(IPeakList* list) {
  LONG n = -1;
  EXPECT_EQ(list->get_Count(&n), S_OK);
  return n;
}

// A caller that awaits a failure passes its code in and then tests the returned pointer for null.
// The local pointer starts empty because get_Item refuses an occupied target.
com::ComPtr<IPeak> item(IPeakList* list, LONG index, HRESULT expected = S_OK) {
  com::ComPtr<IPeak> p;
  EXPECT_EQ(list->get_Item(index, p.out()), expected);
  return p;
}

bool hasNoParent(IPeak* peak) {
  com::ComPtr<ICompositionGroup> parent;
  EXPECT_EQ(peak->get_Parent(parent.out()), S_OK);
  return !parent;
}

class PeakListTest : public testing::Test {
 protected:
  void SetUp() override {
    list = com::createObject<IPeakList>("Spectrel.PeakList");
    for (auto* p : {&a, &b, &c}) {
      *p = newPeak();
      ASSERT_EQ(list->Add(p->get()), S_OK);
    }
  }

  com::ComPtr<IPeakList> list;
  com::ComPtr<IPeak> a, b, c;
};

TEST_F(PeakListTest, ClientListIsUnrestricted) {
  VARIANT_BOOL restricted = VARIANT_TRUE;
  ASSERT_EQ(list->get_IsRestricted(&restricted), S_OK);
  EXPECT_EQ(restricted, VARIANT_FALSE);
  EXPECT_TRUE(hasNoParent(a.get()));  // adding does not make the list a parent
}

TEST_F(PeakListTest, ItemCountsFromOneAndClampsLowPositions) {
  // Positions 0 and -5 are raised to the first entry, but position 4, one past the three entries,
  // fails: only the low end is clamped.
  EXPECT_EQ(item(list.get(), 0).get(), a.get());
  EXPECT_EQ(item(list.get(), -5).get(), a.get());
  EXPECT_EQ(item(list.get(), 1).get(), a.get());
  EXPECT_EQ(item(list.get(), 3).get(), c.get());
  EXPECT_FALSE(item(list.get(), 4, E_FAIL));

  auto empty = com::createObject<IPeakList>("Spectrel.PeakList");
  EXPECT_FALSE(item(empty.get(), 1, E_FAIL));
}

TEST_F(PeakListTest, ResultTargetsMustBeEmpty) {
  // A borrowed pointer standing for a target still in use. The getters must refuse it untouched,
  // since overwriting it would lose a reference a caller kept there.
  IPeak* occupied = c.get();
  EXPECT_EQ(list->get_Item(1, &occupied), E_INVALIDARG);
  EXPECT_EQ(list->get_ItemByID(1, &occupied), E_INVALIDARG);
  EXPECT_EQ(list->get_Named(com::Bstr("x"), &occupied), E_INVALIDARG);
  EXPECT_EQ(list->get_ChemID(com::Bstr("x"), &occupied), E_INVALIDARG);
  EXPECT_EQ(list->get_SSRowID(0, 0, &occupied), E_INVALIDARG);
  EXPECT_EQ(occupied, c.get());
  EXPECT_EQ(list->get_Item(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(list->get_Count(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->get_IsRestricted(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->get__NewEnum(nullptr), E_POINTER);
}

TEST_F(PeakListTest, SamePeakTwiceIsTwoEntriesAndRemoveTakesBoth) {
  // Entries need not be unique: three plus the repeated a makes 4. Remove then drops both entries
  // of a, which leaves 2 and moves b up to position 1.
  ASSERT_EQ(list->Add(a.get()), S_OK);
  EXPECT_EQ(countOf(list.get()), 4);
  ASSERT_EQ(list->Remove(a.get()), S_OK);
  EXPECT_EQ(countOf(list.get()), 2);
  EXPECT_EQ(item(list.get(), 1).get(), b.get());
}

TEST_F(PeakListTest, RemovingANonMemberChangesNothing) {
  // A free list accepts the removal of a peak it does not hold, whereas a group's list reports an
  // error for it.
  auto stranger = newPeak();
  EXPECT_EQ(list->Remove(stranger.get()), S_OK);
  EXPECT_EQ(countOf(list.get()), 3);
  EXPECT_EQ(list->Add(nullptr), E_POINTER);
  EXPECT_EQ(list->Remove(nullptr), E_POINTER);
}

TEST_F(PeakListTest, HoldsPeaksOfAGroupAndPeaksOfOtherLibraries) {
  auto group = spectrel::makeOwned<FakeCompositionGroup>();
  auto member = newPeak();
  ASSERT_EQ(group->list().Add(member.get()), S_OK);
  ASSERT_EQ(list->Add(member.get()), S_OK);
  auto foreign = com::make<ForeignPeak>();
  ASSERT_EQ(list->Add(foreign.get()), S_OK);
  EXPECT_EQ(countOf(list.get()), 5);
  list.reset();  // releases its entries only
  com::ComPtr<ICompositionGroup> parent;
  ASSERT_EQ(member->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), group->identity()));
}

TEST_F(PeakListTest, LookupsFindTheFirstMatch) {
  // b and c share an ID and a name, so those lookups have two candidates and must return b, the
  // earlier entry.
  a->put_ID(10);
  b->put_ID(20);
  c->put_ID(20);
  b->put_DisplayName(com::Bstr("Si 2p"));
  c->put_DisplayName(com::Bstr("Si 2p"));
  a->put_ChemicalID(com::Bstr("SiO2"));
  c->put_SpreadsheetRow(4);
  c->put_SpreadsheetID(2);

  com::ComPtr<IPeak> found;
  // found is reused although the getters refuse occupied targets; this works because out() empties
  // the pointer first.
  ASSERT_EQ(list->get_ItemByID(20, found.out()), S_OK);
  EXPECT_EQ(found.get(), b.get());
  ASSERT_EQ(list->get_Named(com::Bstr("Si 2p"), found.out()), S_OK);
  EXPECT_EQ(found.get(), b.get());
  ASSERT_EQ(list->get_ChemID(com::Bstr("SiO2"), found.out()), S_OK);
  EXPECT_EQ(found.get(), a.get());
  ASSERT_EQ(list->get_SSRowID(4, 2, found.out()), S_OK);
  EXPECT_EQ(found.get(), c.get());

  EXPECT_EQ(list->get_ItemByID(30, found.out()), E_FAIL);
  EXPECT_EQ(list->get_Named(com::Bstr("si 2p"), found.out()), E_FAIL);  // letter case counts
  EXPECT_EQ(list->get_SSRowID(4, 3, found.out()), E_FAIL);
  EXPECT_EQ(list->get_ChemID(com::Bstr("Si"), found.out()), DISP_E_EXCEPTION);
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "Peak not found in peaklist");
  EXPECT_EQ(info->iid, IID_IPeakList);
  EXPECT_EQ(info->source, "Spectrel.PeakList");
}

TEST_F(PeakListTest, EmptyTextsMatchUnsetIdentifiersButNoName) {
  // With an identifier on a, b becomes the first entry without one, and both an empty and a null
  // search text find it.
  a->put_ChemicalID(com::Bstr("C"));
  com::ComPtr<IPeak> found;
  ASSERT_EQ(list->get_ChemID(com::Bstr(""), found.out()), S_OK);
  EXPECT_EQ(found.get(), b.get());
  ASSERT_EQ(list->get_ChemID(nullptr, found.out()), S_OK);
  EXPECT_EQ(found.get(), b.get());

  // Names follow the opposite rule: even c, whose name is set to an empty text, is not found by an
  // empty search.
  c->put_DisplayName(com::Bstr(""));
  EXPECT_EQ(list->get_Named(com::Bstr(""), found.out()), E_FAIL);
  EXPECT_EQ(list->get_Named(nullptr, found.out()), E_FAIL);
}

TEST_F(PeakListTest, ComparisonEndsAtTheFirstNullCharacter) {
  // The explicit length of 6 keeps the null character and the x behind it, which a plain literal
  // would lose. The lookup compares up to that null, so the shorter text matches.
  b->put_DisplayName(com::Bstr(std::string_view("N 1s\0x", 6)));
  com::ComPtr<IPeak> found;
  ASSERT_EQ(list->get_Named(com::Bstr("N 1s"), found.out()), S_OK);
  EXPECT_EQ(found.get(), b.get());
}

TEST_F(PeakListTest, LookupStopsAtAPeakThatCannotAnswer) {
  auto foreign = com::make<ForeignPeak>();  // answers E_NOTIMPL to everything
  auto list2 = com::createObject<IPeakList>("Spectrel.PeakList");
  a->put_ChemicalID(com::Bstr("Au"));
  a->put_DisplayName(com::Bstr("Au 4f"));
  // The foreign peak goes in first so that a search meets it before a. By name or ID its E_NOTIMPL
  // ends the search and becomes the result, although a has the wanted name.
  list2->Add(foreign.get());
  list2->Add(a.get());
  com::ComPtr<IPeak> found;
  EXPECT_EQ(list2->get_Named(com::Bstr("Au 4f"), found.out()), E_NOTIMPL);
  EXPECT_EQ(list2->get_ItemByID(1, found.out()), E_NOTIMPL);
  ASSERT_EQ(list2->get_ChemID(com::Bstr("Au"), found.out()), S_OK);  // passes over it
  EXPECT_EQ(found.get(), a.get());
}

TEST_F(PeakListTest, SortsAreLeftToClients) {
  // An ascending sort by Be would put c with 100 ahead of a with 300, so the order checked at the
  // end shows that the refused calls moved nothing.
  c->put_Be(100);
  a->put_Be(300);
  for (auto sort : {&IPeakList::SortByName, &IPeakList::SortByChemID, &IPeakList::SortBySS, &IPeakList::SortByBe})
    EXPECT_EQ((list.get()->*sort)(), E_NOTIMPL);
  EXPECT_EQ(item(list.get(), 1).get(), a.get());
  EXPECT_EQ(item(list.get(), 3).get(), c.get());
}

TEST_F(PeakListTest, EnumerationKeepsTheEntriesOfItsStart) {
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(list->get__NewEnum(unknown.out()), S_OK);
  auto e = unknown.query<IEnumVARIANT>();
  ASSERT_TRUE(e);
  // After these two changes the list holds a, c and the new peak, again three entries, so the
  // fetched count alone cannot tell a snapshot from a live view. Finding b in the second slot
  // does.
  ASSERT_EQ(list->Add(newPeak().get()), S_OK);
  ASSERT_EQ(list->Remove(b.get()), S_OK);

  com::Variant v[4];
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(4, v, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  EXPECT_EQ(v[0].vt, VT_DISPATCH);
  EXPECT_TRUE(com::isSameObject(v[1].pdispVal, b.get()));
}

class RestrictedPeakListTest : public testing::Test {
 protected:
  void SetUp() override {
    group = spectrel::makeOwned<FakeCompositionGroup>();
    ASSERT_EQ(group->get_Peaks(list.out()), S_OK);
    peak = newPeak();
    peak->put_Be(710.5);
    peak->put_Fwhm(1.25);
  }

  com::ComPtr<FakeCompositionGroup> group;
  com::ComPtr<IPeakList> list;
  com::ComPtr<IPeak> peak;
};

TEST_F(RestrictedPeakListTest, AddMakesTheGroupTheParent) {
  VARIANT_BOOL restricted = VARIANT_FALSE;
  ASSERT_EQ(list->get_IsRestricted(&restricted), S_OK);
  EXPECT_EQ(restricted, VARIANT_TRUE);

  ASSERT_EQ(list->Add(peak.get()), S_OK);
  com::ComPtr<ICompositionGroup> parent;
  ASSERT_EQ(peak->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), group->identity()));
  EXPECT_EQ(group->be, 710.5);
  EXPECT_EQ(group->fwhm, 1.25);

  parent.reset();
  ASSERT_EQ(list->Remove(peak.get()), S_OK);
  EXPECT_TRUE(hasNoParent(peak.get()));
  EXPECT_EQ(countOf(list.get()), 0);
}

TEST_F(RestrictedPeakListTest, ReferencesToMembersCountOnTheGroup) {
  // References to a member from outside are passed on to its group: the fixture's own adds 1, and
  // the one from get_Item makes it 2. After Remove the group is back at its old count, and the
  // peak keeps just the fixture's reference.
  const ULONG groupCount = refCountOf(group->identity());
  ASSERT_EQ(list->Add(peak.get()), S_OK);
  EXPECT_EQ(refCountOf(group->identity()), groupCount + 1);  // the caller's reference to the peak
  com::ComPtr<IPeak> another = item(list.get(), 1);
  EXPECT_EQ(refCountOf(group->identity()), groupCount + 2);
  another.reset();
  ASSERT_EQ(list->Remove(peak.get()), S_OK);
  EXPECT_EQ(refCountOf(group->identity()), groupCount);
  EXPECT_EQ(refCountOf(peak.get()), 1u);
}

TEST_F(RestrictedPeakListTest, AddingTwiceFailsWithTheParentMessage) {
  ASSERT_EQ(list->Add(peak.get()), S_OK);
  // The first Add set the parent, and having one is enough for refusal, even when it is this same
  // group.
  EXPECT_EQ(list->Add(peak.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "You cannot add a peak with a parent to a composition group's collection of peaks.");
  EXPECT_EQ(countOf(list.get()), 1);
}

TEST_F(RestrictedPeakListTest, APeakOfAnotherGroupIsRefusedAndBothListsStay) {
  auto other = spectrel::makeOwned<FakeCompositionGroup>();
  ASSERT_EQ(other->list().Add(peak.get()), S_OK);
  EXPECT_EQ(list->Add(peak.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "You cannot add a peak with a parent to a composition group's collection of peaks.");
  EXPECT_EQ(countOf(list.get()), 0);
  LONG otherCount = 0;
  other->list().get_Count(&otherCount);
  EXPECT_EQ(otherCount, 1);
}

TEST_F(RestrictedPeakListTest, RefusalsOfAddAndRemove) {
  EXPECT_EQ(list->Add(nullptr), E_POINTER);
  EXPECT_EQ(list->Remove(nullptr), E_POINTER);
  auto foreign = com::make<ForeignPeak>();
  EXPECT_EQ(list->Add(foreign.get()), E_INVALIDARG);
  EXPECT_EQ(list->Remove(peak.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "Removal from Collection: object does not belong to this collection");
  EXPECT_EQ(countOf(list.get()), 0);
}

TEST_F(RestrictedPeakListTest, FailedAcceptanceTakesThePeakOutAgain) {
  // Makes the group turn down the next peak, so Add fails partway. Entry, reference and parent
  // must all be undone, or the peak would stay tied to a group that did not take it.
  group->refuseNextPeak = true;
  const ULONG peakCount = refCountOf(peak.get());
  EXPECT_EQ(list->Add(peak.get()), E_FAIL);
  EXPECT_EQ(countOf(list.get()), 0);
  EXPECT_EQ(refCountOf(peak.get()), peakCount);
  EXPECT_TRUE(hasNoParent(peak.get()));
}

TEST_F(RestrictedPeakListTest, InternalAppendAndRemoveLeaveTheParentAlone) {
  // Unlike Add and Remove, these calls edit the entries alone: the list counts the peak while its
  // parent is still null.
  group->list().AppendPeak(peak.get());
  EXPECT_EQ(countOf(list.get()), 1);
  EXPECT_TRUE(hasNoParent(peak.get()));
  group->list().AppendPeak(peak.get());
  group->list().RemovePeakEntry(peak.get());
  group->list().RemovePeakEntry(peak.get());  // absent: ignored
  EXPECT_EQ(countOf(list.get()), 0);
}

TEST_F(RestrictedPeakListTest, TheTreeIsFreedOnceWhenTheLastPeakGoes) {
  const long live = com::Module::lockCount();  // group and list, peak and its three children
  auto second = newPeak();
  ASSERT_EQ(list->Add(peak.get()), S_OK);
  ASSERT_EQ(list->Add(second.get()), S_OK);
  list.reset();
  group.reset();
  second.reset();
  // The second peak brings 4 more objects. The first peak keeps the group alive, the group its
  // list and the list the second peak, so releasing the first frees all 10, from live + 4 down to
  // live - 6.
  EXPECT_EQ(com::Module::lockCount(), live + 4);  // everything held through the first peak
  peak.reset();
  EXPECT_EQ(com::Module::lockCount(), live - 6);
}

TEST(PeakList, UsableByName) {
  auto list = com::createObject<IDispatch>("Spectrel.PeakList");
  auto peak = com::createObject<IDispatch>("Spectrel.Peak");
  com::putProperty(peak.get(), "DisplayName", "Cu 2p");
  // Calls go through IDispatch, with members found by name at run time. Item 2 lies past the
  // single entry, and its failure code arrives as a ComError.
  com::callMethod(list.get(), "Add", {com::Variant(peak.get())});
  EXPECT_EQ(com::getProperty(list.get(), "Count").toLong(), 1);
  EXPECT_FALSE(com::getProperty(list.get(), "IsRestricted").toBool());
  com::Variant found = com::getProperty(list.get(), "Named", {com::Variant("Cu 2p")});
  EXPECT_TRUE(com::isSameObject(found.pdispVal, peak.get()));
  EXPECT_THROW(com::getProperty(list.get(), "Item", {com::Variant(2L)}), com::ComError);
}

}  // namespace
