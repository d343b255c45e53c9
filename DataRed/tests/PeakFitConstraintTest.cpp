/*
 * Checks a single fit constraint: its defaults, its plain setters, and its link to a master peak.
 * The link is not counted, so a constraint keeps neither the master nor the master's group alive,
 * and it must read as null once the master is gone. Getters do hand out counted references and
 * release what the target held before. The lifetime tests therefore compare reference counts
 * before and after a call, or let a block end and then ask for the master again.
 */
#include <gtest/gtest.h>

#include "FakeCompositionGroup.h"
#include "ForeignObjects.h"
#include "spectreltesting/ObjectProbes.h"
#include "PeakFitConstraintImpl.h"

namespace {

com::ComPtr<IPeakFitConstraint> newConstraint() {
  return com::createObject<IPeakFitConstraint>("Spectrel.PeakFitConstraint");
}

com::ComPtr<IPeak> newPeak() { return com::createObject<IPeak>("Spectrel.Peak"); }

// The returned pointer holds a counted reference, so the master stays alive for as long as the
// caller keeps the result.
com::ComPtr<IPeak> masterOf(IPeakFitConstraint* c) {
  com::ComPtr<IPeak> master;
  EXPECT_EQ(c->get_MasterPeak(master.out()), S_OK);
  return master;
}

TEST(PeakFitConstraint, StartsUnconstrainedWithTheNextID) {
  // Made directly before c, so that the two IDs must be neighbours whatever number the counter has
  // reached by now.
  auto first = newConstraint();
  auto c = newConstraint();

  // The targets start with values other than the expected defaults, so a getter that writes
  // nothing is caught.
  double constant = -1;
  VARIANT_BOOL fixed = VARIANT_TRUE;
  EnumPkParamTypes param = PkArea, masterParam = PkArea;
  EnumPkConstraintTypes relation = PkPrmFixed;
  LONG firstId = 0, id = 0;
  com::Variant tag(5);
  ASSERT_EQ(c->get_ConstValue(&constant), S_OK);
  ASSERT_EQ(c->get_IsFixed(&fixed), S_OK);
  ASSERT_EQ(c->get_PkParam(&param), S_OK);
  ASSERT_EQ(c->get_MasterPeakParam(&masterParam), S_OK);
  ASSERT_EQ(c->get_RelationType(&relation), S_OK);
  ASSERT_EQ(c->get_Tag(&tag), S_OK);
  ASSERT_EQ(first->get_ID(&firstId), S_OK);
  ASSERT_EQ(c->get_ID(&id), S_OK);
  EXPECT_EQ(constant, 0.0);
  EXPECT_EQ(fixed, VARIANT_FALSE);
  EXPECT_EQ(param, PkHt);
  EXPECT_EQ(masterParam, PkHt);
  EXPECT_EQ(relation, PkPrmDifference);
  EXPECT_TRUE(tag.isEmpty());
  EXPECT_EQ(id, firstId + 1);
  EXPECT_FALSE(masterOf(c.get()));
  com::ComPtr<IPeak> parent;
  ASSERT_EQ(c->get_Parent(parent.out()), S_OK);
  EXPECT_FALSE(parent);
}

TEST(PeakFitConstraint, SettersStoreWhatTheyAreGivenUnchecked) {
  auto c = newConstraint();
  // 7 and -4 are forced in by casts and must be stored as they are, since the setters do no range
  // check.
  ASSERT_EQ(c->put_RelationType(static_cast<EnumPkConstraintTypes>(7)), S_OK);
  ASSERT_EQ(c->put_PkParam(static_cast<EnumPkParamTypes>(-4)), S_OK);
  ASSERT_EQ(c->put_MasterPeakParam(PkAsymmPct), S_OK);
  ASSERT_EQ(c->put_ConstValue(-2.25), S_OK);
  ASSERT_EQ(c->put_IsFixed(1), S_OK);

  EnumPkConstraintTypes relation{};
  EnumPkParamTypes param{}, masterParam{};
  double constant = 0;
  VARIANT_BOOL fixed = 0;
  c->get_RelationType(&relation);
  c->get_PkParam(&param);
  c->get_MasterPeakParam(&masterParam);
  c->get_ConstValue(&constant);
  c->get_IsFixed(&fixed);
  EXPECT_EQ(relation, 7);
  EXPECT_EQ(param, -4);
  EXPECT_EQ(masterParam, PkAsymmPct);
  EXPECT_EQ(constant, -2.25);
  // The flag was put as 1 but reads as VARIANT_TRUE, which is -1, so the value is normalised on
  // the way.
  EXPECT_EQ(fixed, VARIANT_TRUE);
}

TEST(PeakFitConstraint, IdPutLeavesTheCounterAlone) {
  auto c = newConstraint();
  LONG id = 0;
  c->get_ID(&id);
  // Only this constraint's number changes. The next new one gets id + 1, not 501.
  ASSERT_EQ(c->put_ID(500), S_OK);
  LONG stored = 0, next = 0;
  c->get_ID(&stored);
  newConstraint()->get_ID(&next);
  EXPECT_EQ(stored, 500);
  EXPECT_EQ(next, id + 1);
}

TEST(PeakFitConstraint, NullTargetsArePointerErrors) {
  auto c = newConstraint();
  EXPECT_EQ(c->get_ConstValue(nullptr), E_POINTER);
  EXPECT_EQ(c->get_ID(nullptr), E_POINTER);
  EXPECT_EQ(c->get_IsFixed(nullptr), E_POINTER);
  EXPECT_EQ(c->get_MasterPeak(nullptr), E_POINTER);
  EXPECT_EQ(c->get_MasterPeakParam(nullptr), E_POINTER);
  EXPECT_EQ(c->get_Parent(nullptr), E_POINTER);
  EXPECT_EQ(c->get_PkParam(nullptr), E_POINTER);
  EXPECT_EQ(c->get_RelationType(nullptr), E_POINTER);
  EXPECT_EQ(c->get_Tag(nullptr), E_POINTER);
}

TEST(PeakFitConstraint, PersistenceIsLeftToClients) {
  auto c = newConstraint();
  LONG rec = 0;
  // E_NOTIMPL must come back for a null source as well as for a real object, so the argument does
  // not affect the result.
  EXPECT_EQ(c->ReadRS(nullptr, &rec), E_NOTIMPL);
  EXPECT_EQ(c->WriteRS(c.get(), &rec), E_NOTIMPL);
}

TEST(PeakFitConstraint, TagKeepsItsOwnCopy) {
  auto c = newConstraint();
  com::Variant text("Fe 2p");
  ASSERT_EQ(c->put_Tag(text), S_OK);
  // Changing the caller's variant after the put must not reach the stored tag.
  text = com::Variant(1);
  com::Variant back("replaced");  // get clears what the caller held
  ASSERT_EQ(c->get_Tag(&back), S_OK);
  EXPECT_EQ(back, com::Variant("Fe 2p"));
}

TEST(PeakFitConstraint, MasterPeakIsNamedWithoutACountedReference) {
  auto master = newPeak();
  auto c = newConstraint();
  const ULONG before = refCountOf(master.get());

  ASSERT_EQ(c->put_MasterPeak(master.get()), S_OK);
  // An unchanged count shows that the constraint takes no reference of its own to the master.
  EXPECT_EQ(refCountOf(master.get()), before);

  auto got = masterOf(c.get());
  EXPECT_EQ(got.get(), master.get());
  // The one extra reference belongs to got, because the getter counts what it hands out.
  EXPECT_EQ(refCountOf(master.get()), before + 1);

  ASSERT_EQ(c->put_MasterPeak(nullptr), S_OK);
  EXPECT_FALSE(masterOf(c.get()));
}

TEST(PeakFitConstraint, MasterInAGroupDoesNotKeepTheGroupAlive) {
  auto group = spectrel::makeOwned<FakeCompositionGroup>();
  auto master = newPeak();
  ASSERT_EQ(group->list().Add(master.get()), S_OK);
  // Read after the master has joined, so that a change seen below can come only from
  // put_MasterPeak.
  const ULONG groupCount = refCountOf(group->identity());

  auto c = newConstraint();
  ASSERT_EQ(c->put_MasterPeak(master.get()), S_OK);
  EXPECT_EQ(refCountOf(group->identity()), groupCount);
}

TEST(PeakFitConstraint, MasterThatIsGoneReadsAsNothing) {
  auto c = newConstraint();
  {
    // This variable holds the master's only counted reference. When the block ends the master
    // goes, and the constraint must notice instead of returning a stale pointer.
    auto master = newPeak();
    ASSERT_EQ(c->put_MasterPeak(master.get()), S_OK);
  }
  EXPECT_FALSE(masterOf(c.get()));
}

TEST(PeakFitConstraint, MasterRemovedFromItsGroupAndDroppedReadsAsNothing) {
  auto group = spectrel::makeOwned<FakeCompositionGroup>();
  auto c = newConstraint();
  {
    auto master = newPeak();
    ASSERT_EQ(group->list().Add(master.get()), S_OK);
    ASSERT_EQ(c->put_MasterPeak(master.get()), S_OK);
    // Leaving the group must not break the link while the local variable still holds the master;
    // the link may fail only when that variable goes too.
    ASSERT_EQ(group->list().Remove(master.get()), S_OK);
    EXPECT_EQ(masterOf(c.get()).get(), master.get());  // removed but still held
  }
  EXPECT_FALSE(masterOf(c.get()));
}

TEST(PeakFitConstraint, MasterGoneWithItsGroupReadsAsNothing) {
  auto c = newConstraint();
  {
    // Locals are destroyed in reverse order, so the test first drops its own reference to the
    // master and then the group goes.
    auto group = spectrel::makeOwned<FakeCompositionGroup>();
    auto master = newPeak();
    ASSERT_EQ(group->list().Add(master.get()), S_OK);
    ASSERT_EQ(c->put_MasterPeak(master.get()), S_OK);
  }
  EXPECT_FALSE(masterOf(c.get()));
}

TEST(PeakFitConstraint, MasterGetReleasesWhatTheTargetHeld) {
  auto master = newPeak();
  auto other = newPeak();
  auto c = newConstraint();
  c->put_MasterPeak(master.get());
  const ULONG otherCount = refCountOf(other.get());

  IPeak* target = other.get();
  other->AddRef();  // the reference the target holds
  // The target comes in holding other. The getter must release that reference before it stores the
  // master, so other's count returns to otherCount.
  ASSERT_EQ(c->get_MasterPeak(&target), S_OK);
  EXPECT_EQ(target, master.get());
  EXPECT_EQ(refCountOf(other.get()), otherCount);
  target->Release();
}

TEST(PeakFitConstraint, MasterMustBeAPeakOfThisLibrary) {
  auto c = newConstraint();
  auto master = newPeak();
  c->put_MasterPeak(master.get());
  auto foreign = com::make<ForeignPeak>();

  // The refusal must also leave the earlier master in place, so the type is checked before the
  // link is replaced.
  EXPECT_EQ(c->put_MasterPeak(foreign.get()), E_INVALIDARG);
  EXPECT_EQ(masterOf(c.get()).get(), master.get());
}

TEST(PeakFitConstraint, ParentWithoutOwnerEmptiesTheTarget) {
  auto c = newConstraint();
  auto held = newPeak();
  const ULONG heldCount = refCountOf(held.get());
  IPeak* target = held.get();
  held->AddRef();
  // Having no parent is not an error: the call returns S_OK, releases the peak the target held and
  // writes null.
  ASSERT_EQ(c->get_Parent(&target), S_OK);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(refCountOf(held.get()), heldCount);
}

TEST(PeakFitConstraint, UsableByName) {
  auto c = com::createObject<IDispatch>("Spectrel.PeakFitConstraint");
  com::putProperty(c.get(), "ConstValue", 1.5);
  // The enum travels as a long when the property is set by name, and it reads back the same way.
  com::putProperty(c.get(), "RelationType", static_cast<long>(PkPrmFraction));
  com::putProperty(c.get(), "IsFixed", true);
  EXPECT_EQ(com::getProperty(c.get(), "ConstValue").toDouble(), 1.5);
  EXPECT_EQ(com::getProperty(c.get(), "RelationType").toLong(), PkPrmFraction);
  EXPECT_TRUE(com::getProperty(c.get(), "IsFixed").toBool());
  EXPECT_TRUE(com::getProperty(c.get(), "Tag").isEmpty());
}

}  // namespace
