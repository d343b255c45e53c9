#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmpGrpCollectionImpl.h"
#include "ForeignObjects.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace {

// A stand-in composition group: it answers its ID and interval and records the dataset that
// binds it; everything else belongs to the real group.
class BindableGroup : public CompositionGroupStub,
                      public spectrel::OwnedObjectBase,
                      public spectrel::DatasetBoundGroup {
 public:
  // Called by the collection during Add. It can fail in two ways, with a general error or an
  // argument error, and these reach the caller as different results. In either case boundTo and
  // boundPoints stay as they were.
  void SetInterval(const TSpectrumDatasetImpl& dataset) override {
    if (failBinding) throw SpectrelError("binding failed");
    // A valid interval satisfies 0 <= highIndex <= lowIndex < Npts. With two points, a lowIndex of
    // 2 is already outside.
    if (highIndex < 0 || lowIndex < highIndex || lowIndex >= dataset.spectrum().Npts())
      throw SpectrelArgumentError("interval outside the counts");
    boundTo = &dataset;
    // Both ends belong to the interval: indices 0 to 1 are two points.
    boundPoints = lowIndex - highIndex + 1;
  }

  HRESULT get_ID(LONG* pVal) override {
    *pVal = id;
    return S_OK;
  }
  HRESULT put_ID(LONG newVal) override {
    id = newVal;
    return S_OK;
  }
  HRESULT get_HighBEIndex(LONG* pVal) override {
    *pVal = highIndex;
    return S_OK;
  }
  HRESULT put_HighBEIndex(LONG newVal) override {
    highIndex = newVal;
    return S_OK;
  }
  HRESULT get_LowBEIndex(LONG* pVal) override {
    *pVal = lowIndex;
    return S_OK;
  }
  HRESULT put_LowBEIndex(LONG newVal) override {
    lowIndex = newVal;
    return S_OK;
  }

  LONG id = 0;
  // The default interval, 0 to 1, just fits the two points of a new dataset, so a group can be
  // added without further setup.
  LONG highIndex = 0;
  LONG lowIndex = 1;
  // Makes the next binding fail even though the interval is valid.
  bool failBinding = false;
  // A borrowed pointer for comparison only; it is not cleared when the group is removed.
  const TSpectrumDatasetImpl* boundTo = nullptr;
  LONG boundPoints = 0;
};

// The caller receives the only reference, so ownRefCount is 1 until a collection takes another.
com::ComPtr<BindableGroup> makeGroup(LONG id = 0) {
  auto group = spectrel::makeOwned<BindableGroup>();
  group->id = id;
  return group;
}

// Converts to the interface pointer that the collection returns. With several base classes, the
// address of the interface can differ from that of the object.
ICompositionGroup* asGroup(const com::ComPtr<BindableGroup>& g) { return g.get(); }

// Takes the error information away as it checks it, so each call must directly follow the failing
// one.
void expectError(HRESULT hr, const std::string& message) {
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << message;
  auto error = com::takeErrorInfo();
  ASSERT_TRUE(error) << message;
  EXPECT_EQ(error->description, message);
  EXPECT_EQ(error->iid, IID_ICompositionGroupCollection);
  EXPECT_EQ(error->source, "");
}

class CompositionGroupCollectionTest : public testing::Test {
 protected:
  // A new dataset with its collection; groups is fetched once and shared by the tests.
  CompositionGroupCollectionTest() : ds(com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset")) {
    EXPECT_EQ(ds->get_CompositionGroups(groups.out()), S_OK);
    datasetImpl = com::implementationOf<TSpectrumDatasetImpl>(ds.get());
    collectionImpl = com::implementationOf<TCompositionGroupCollectionImpl>(groups.get());
  }

  LONG count() {
    LONG n = -1;
    EXPECT_EQ(groups->get_Count(&n), S_OK);
    return n;
  }
  // Returns a borrowed pointer, valid only while the group remains a member. It is null when the
  // lookup fails.
  ICompositionGroup* item(const com::Variant& index, HRESULT expected = S_OK) {
    com::ComPtr<ICompositionGroup> found;
    EXPECT_EQ(groups->get_Item(index, found.out()), expected);
    return found.get();  // the collection keeps it alive
  }
  // Release returns what is left after the temporary AddRef, which is the count as it stood before
  // the call.
  ULONG datasetRefs() {
    ds->AddRef();
    return ds->Release();
  }

  com::ComPtr<ISpectrumDataset> ds;
  com::ComPtr<ICompositionGroupCollection> groups;
  // Both implementation pointers are unowned views of ds and groups and are valid as long as those
  // are held.
  TSpectrumDatasetImpl* datasetImpl = nullptr;
  TCompositionGroupCollectionImpl* collectionImpl = nullptr;
};

TEST_F(CompositionGroupCollectionTest, ItemByPosition) {
  auto first = makeGroup(1);
  auto second = makeGroup(2);
  ASSERT_EQ(groups->Add(first.get()), S_OK);
  ASSERT_EQ(groups->Add(second.get()), S_OK);
  EXPECT_EQ(count(), 2);
  struct Case {
    com::Variant index;
    ICompositionGroup* expected;
  };
  // Positions count from 1, and anything below, such as 0 or -4, gives the first group. A short
  // integer is accepted like a long one.
  const Case cases[] = {{com::Variant(0), asGroup(first)},
                        {com::Variant(-4), asGroup(first)},
                        {com::Variant(1), asGroup(first)},
                        {com::Variant(2), asGroup(second)},
                        {com::Variant(short{2}), asGroup(second)}};
  for (const auto& c : cases) EXPECT_EQ(item(c.index), c.expected) << c.index.toString();
  // There is no clamping at the upper end: one past the last group is a failure.
  item(com::Variant(3), E_FAIL);
}

TEST_F(CompositionGroupCollectionTest, ItemRefusals) {
  item(com::Variant(1), E_FAIL);  // empty
  auto group = makeGroup();
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  // Only integer variants serve as an index. The text "1" and the floating-point 1.0 are refused
  // although they could be converted.
  item(com::Variant("1"), E_INVALIDARG);
  item(com::Variant(1.0), E_INVALIDARG);
  EXPECT_EQ(groups->get_Item(com::Variant(1), nullptr), E_INVALIDARG);
  // The occupied pointer is refused before the lookup and stays unchanged, so the caller does not
  // lose what it held.
  ICompositionGroup* occupied = group.get();
  EXPECT_EQ(groups->get_Item(com::Variant(1), &occupied), E_INVALIDARG);
  EXPECT_EQ(occupied, asGroup(group));
}

TEST_F(CompositionGroupCollectionTest, ItemByIDFindsTheFirstAdded) {
  // IDs need not be unique in a collection. Two groups share 7, and the one added first is found.
  auto a = makeGroup(7);
  auto b = makeGroup(7);
  auto c = makeGroup(8);
  for (auto* g : {a.get(), b.get(), c.get()}) ASSERT_EQ(groups->Add(g), S_OK);
  com::ComPtr<ICompositionGroup> found;
  ASSERT_EQ(groups->get_ItemByID(7, found.out()), S_OK);
  EXPECT_EQ(found.get(), asGroup(a));
  ASSERT_EQ(groups->get_ItemByID(8, found.out()), S_OK);
  EXPECT_EQ(found.get(), asGroup(c));
  EXPECT_EQ(groups->get_ItemByID(9, found.out()), E_FAIL);
  EXPECT_EQ(groups->get_ItemByID(7, nullptr), E_INVALIDARG);
  ICompositionGroup* occupied = a.get();
  EXPECT_EQ(groups->get_ItemByID(7, &occupied), E_INVALIDARG);
}

TEST_F(CompositionGroupCollectionTest, AddMakesTheDatasetTheOwnerAndBindsTheGroup) {
  auto group = makeGroup();
  group->highIndex = 0;
  group->lowIndex = 1;
  ULONG before = datasetRefs();
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  // The owner is recorded as the dataset's IUnknown identity, the pointer to compare when asking
  // whose child a group is.
  EXPECT_EQ(group->owner(), datasetImpl->identity());
  EXPECT_EQ(group->boundTo, datasetImpl);
  EXPECT_EQ(group->boundPoints, 2);
  EXPECT_EQ(datasetRefs(), before + 1);  // the test's reference on the group now counts on the dataset
}

TEST_F(CompositionGroupCollectionTest, AddRefusals) {
  auto group = makeGroup();
  EXPECT_EQ(groups->Add(nullptr), E_POINTER);
  com::ComPtr<ICompositionGroup> foreign;
  // The bare stub implements the group interface but has neither the ownership base nor the
  // binding one, so the collection cannot manage it.
  ASSERT_EQ(com::createInstance<CompositionGroupStub>(ICompositionGroup::iid, foreign.outVoid()), S_OK);
  EXPECT_EQ(groups->Add(foreign.get()), E_INVALIDARG);
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  expectError(groups->Add(group.get()),
              "You cannot add a composition group with a parent to a spectrum dataset's collection of composition "
              "groups.");
  EXPECT_EQ(count(), 1);
}

TEST_F(CompositionGroupCollectionTest, GroupOfAnotherDatasetMovesOnlyAfterRemove) {
  auto other = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  // Four counts, so that this dataset accepts an interval the first one, with its two points,
  // would refuse.
  ASSERT_EQ(other->put_Data(com::Variant::fromArray(com::SafeArray::of<LONG>(VT_I4, {1, 2, 3, 4}).Detach())), S_OK);
  com::ComPtr<ICompositionGroupCollection> otherGroups;
  ASSERT_EQ(other->get_CompositionGroups(otherGroups.out()), S_OK);
  auto group = makeGroup();
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  expectError(otherGroups->Add(group.get()),
              "You cannot add a composition group with a parent to a spectrum dataset's collection of composition "
              "groups.");
  ASSERT_EQ(groups->Remove(group.get()), S_OK);
  // The interval is changed between the two datasets: indices 0 to 3 fit here, and boundPoints
  // becoming 4 shows that the group was bound afresh.
  group->lowIndex = 3;
  ASSERT_EQ(otherGroups->Add(group.get()), S_OK);
  EXPECT_EQ(group->boundTo, com::implementationOf<TSpectrumDatasetImpl>(other.get()));
  EXPECT_EQ(group->boundPoints, 4);
  EXPECT_EQ(count(), 0);
}

TEST_F(CompositionGroupCollectionTest, GroupThatCannotBeBoundIsGivenBack) {
  auto group = makeGroup();
  group->lowIndex = 2;  // the dataset has two points
  ULONG before = datasetRefs();
  // By the time binding fails, the group is already listed and owned. The checks below show both
  // steps undone: no member, no owner, one reference, and the dataset's count as before.
  EXPECT_EQ(groups->Add(group.get()), E_INVALIDARG);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(group->owner(), nullptr);
  EXPECT_EQ(group->ownRefCount(), 1u);
  EXPECT_EQ(datasetRefs(), before);
  group->lowIndex = 1;
  group->failBinding = true;
  // A general error during binding comes back as E_FAIL, not as the DISP_E_EXCEPTION that a
  // refused parent gives.
  EXPECT_EQ(groups->Add(group.get()), E_FAIL);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(group->owner(), nullptr);
  EXPECT_EQ(datasetRefs(), before);
  group->failBinding = false;
  // After two failed attempts the same group can still be added, so no leftover owner or list
  // entry stands in the way.
  EXPECT_EQ(groups->Add(group.get()), S_OK);
}

TEST_F(CompositionGroupCollectionTest, RemoveGivesTheGroupBack) {
  long before = com::Module::lockCount();
  ULONG datasetBefore = datasetRefs();
  auto group = makeGroup();
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  ASSERT_EQ(groups->Remove(group.get()), S_OK);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(group->owner(), nullptr);
  // The list's reference is gone and the test's own is counted on the group again instead of on
  // the dataset.
  EXPECT_EQ(group->ownRefCount(), 1u);
  EXPECT_EQ(datasetRefs(), datasetBefore);
  // A second removal is an error and not a silent success, as the group no longer has this dataset
  // for a parent.
  expectError(groups->Remove(group.get()), "Removal from Collection: object does not belong to this collection");
  EXPECT_EQ(groups->Remove(nullptr), E_POINTER);
  group.reset();
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST_F(CompositionGroupCollectionTest, EnumerationIsASnapshotInOrderOfAddition) {
  auto a = makeGroup(1);
  auto b = makeGroup(2);
  ASSERT_EQ(groups->Add(a.get()), S_OK);
  ASSERT_EQ(groups->Add(b.get()), S_OK);
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(groups->get__NewEnum(unknown.out()), S_OK);
  auto items = unknown.query<IEnumVARIANT>();
  ASSERT_TRUE(items);
  // Removed after the enumerator was made and still delivered by it, since the enumerator works on
  // the members as they were at that moment.
  ASSERT_EQ(groups->Remove(a.get()), S_OK);
  std::vector<IUnknown*> seen;
  com::Variant v;
  // The fetched count may be null because only one item is asked for at a time.
  while (items->Next(1, &v, nullptr) == S_OK) {
    EXPECT_EQ(v.vt, VT_DISPATCH);
    seen.push_back(v.pdispVal);
    // Releases the reference before the next item overwrites the variant. The pointers in seen
    // stay valid because a and b hold the groups.
    v.clear();
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(com::isSameObject(seen[0], a.get()));
  EXPECT_TRUE(com::isSameObject(seen[1], b.get()));
  EXPECT_EQ(groups->get__NewEnum(nullptr), E_POINTER);
}

TEST_F(CompositionGroupCollectionTest, NullOutPointers) {
  EXPECT_EQ(groups->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(groups->get_Item(com::Variant(1), nullptr), E_INVALIDARG);
}

TEST_F(CompositionGroupCollectionTest, AddGroupLeavesTheOwnerToTheCaller) {
  auto group = makeGroup();
  EXPECT_EQ(collectionImpl->AddGroup(nullptr), E_POINTER);
  // This only puts the group on the list. Setting the owner and binding the interval are left to
  // the caller, so both are still empty below.
  ASSERT_EQ(collectionImpl->AddGroup(group.get()), S_OK);
  EXPECT_EQ(group->owner(), nullptr);
  EXPECT_EQ(group->boundTo, nullptr);
  EXPECT_EQ(count(), 1);
  // Without an owner the parent test cannot catch the duplicate, so AddGroup has to look for the
  // group in its own list.
  expectError(collectionImpl->AddGroup(group.get()), "Composition Group is already a member of this collection");
  EXPECT_EQ(count(), 1);
}

TEST_F(CompositionGroupCollectionTest, RemoveGroupHandsTheReferencesBack) {
  long before = com::Module::lockCount();
  ULONG datasetBefore = datasetRefs();
  auto group = makeGroup();
  ASSERT_EQ(collectionImpl->AddGroup(group.get()), S_OK);
  // Completes by hand what Add would do. Two references exist now, the test's and the list's, but
  // only the test's shows on the dataset, so its count rises by one.
  spectrel::AcceptChild(datasetImpl->identity(), group.get(), group->ownRefCount());
  EXPECT_EQ(datasetRefs(), datasetBefore + 1);
  ASSERT_EQ(collectionImpl->RemoveGroup(group.get()), S_OK);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(group->owner(), nullptr);
  EXPECT_EQ(group->ownRefCount(), 1u);
  EXPECT_EQ(datasetRefs(), datasetBefore);
  expectError(collectionImpl->RemoveGroup(group.get()), "Composition Group is not a member of this collection");
  // A null pointer is treated as any group that is not a member, unlike in AddGroup, which answers
  // E_POINTER.
  expectError(collectionImpl->RemoveGroup(nullptr), "Composition Group is not a member of this collection");
  group.reset();
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST_F(CompositionGroupCollectionTest, RemoveGroupOfTheLastReferenceDestroysTheGroup) {
  long before = com::Module::lockCount();
  ICompositionGroup* group = makeGroup().detach();
  ASSERT_EQ(collectionImpl->AddGroup(group), S_OK);
  group->Release();  // the list holds the only reference
  // RemoveGroup drops the last reference, so the group is destroyed during the call and the
  // pointer must not be used afterwards.
  ASSERT_EQ(collectionImpl->RemoveGroup(group), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(CompositionGroupOwnership, HoldingOnlyAGroupKeepsTheDatasetAlive) {
  long before = com::Module::lockCount();
  auto group = makeGroup(5);
  {
    auto ds = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
    com::ComPtr<ICompositionGroupCollection> groups;
    ASSERT_EQ(ds->get_CompositionGroups(groups.out()), S_OK);
    ASSERT_EQ(groups->Add(group.get()), S_OK);
  }
  // The local dataset and collection pointers are gone, so only the reference on the group,
  // counted on its owner, can have kept the dataset alive.
  ASSERT_NE(group->owner(), nullptr);
  auto dataset = com::ComPtr<IUnknown>(group->owner()).query<ISpectrumDataset>();
  ASSERT_TRUE(dataset);
  LONG n = 0;
  EXPECT_EQ(dataset->get_Npts(&n), S_OK);
  // A new dataset starts with two points; reading them shows that it is still usable and not just
  // allocated.
  EXPECT_EQ(n, 2);
  // The group is released last, and with it the dataset must go as well.
  dataset.reset();
  group.reset();
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(CompositionGroupOwnership, DatasetReleasesItsGroupsOnce) {
  long before = com::Module::lockCount();
  {
    auto ds = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
    com::ComPtr<ICompositionGroupCollection> groups;
    ASSERT_EQ(ds->get_CompositionGroups(groups.out()), S_OK);
    // Each temporary group is left with the collection's reference alone. A missed release would
    // leave the final count too high and a double one too low.
    for (LONG id : {1, 2, 3}) ASSERT_EQ(groups->Add(makeGroup(id).get()), S_OK);
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(CompositionGroupCollectionLateBound, UsedByName) {
  // Held as IDispatch only, so the calls below go by name and variant arguments, as a scripting
  // client would make them.
  auto ds = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  com::Variant collection = com::getProperty(ds, "CompositionGroups");
  ASSERT_EQ(collection.vt, VT_DISPATCH);
  auto group = makeGroup(12);
  com::callMethod(collection.pdispVal, "Add", {com::Variant(static_cast<IDispatch*>(group.get()))});
  EXPECT_EQ(com::getProperty(collection.pdispVal, "Count").toLong(), 1);
  com::Variant found = com::getProperty(collection.pdispVal, "ItemByID", {com::Variant(12)});
  ASSERT_EQ(found.vt, VT_DISPATCH);
  EXPECT_TRUE(com::isSameObject(found.pdispVal, group.get()));
  com::Variant first = com::getProperty(collection.pdispVal, "Item", {com::Variant(1)});
  EXPECT_TRUE(com::isSameObject(first.pdispVal, group.get()));
}

}  // namespace
