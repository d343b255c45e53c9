/*
 * Checks a list of peak descriptors through its COM interface: how an index becomes a position,
 * how duplicates, null and non-members are handled, and how an enumerator behaves while the list
 * changes. Fixture tests start with first at position 1 and second at position 2; the plain tests
 * build their own list, which starts empty. An enumerator reads the list as it stands and also
 * keeps it alive. The search result test makes the implementation class itself in order to call
 * AddSearchResults.
 */
#include <gtest/gtest.h>

#include "PeakDescriptorCollectionImpl.h"
#include "PeakDescriptorImpl.h"

namespace {

com::ComPtr<IPeakDescriptor> newDescriptor() { return com::createObject<IPeakDescriptor>("Spectrel.PeakDescriptor"); }

// Starting at -1 keeps a get_Count that writes nothing from passing for an empty list.
LONG countOf(IPeakDescriptorCollection* list) {
  LONG n = -1;
  EXPECT_EQ(list->get_Count(&n), S_OK);
  return n;
}

class PeakDescriptorCollectionTest : public testing::Test {
 protected:
  void SetUp() override {
    list = com::createObject<IPeakDescriptorCollection>("Spectrel.PeakDescriptorCollection");
    first = newDescriptor();
    second = newDescriptor();
    list->Add(first.get());
    list->Add(second.get());
  }

  // The result is empty when get_Item refuses the index, so a caller checks the code through
  // expected and the missing object through EXPECT_FALSE.
  com::ComPtr<IPeakDescriptor> item(const com::Variant& index, HRESULT expected = S_OK) {
    com::ComPtr<IPeakDescriptor> d;
    EXPECT_EQ(list->get_Item(index, d.out()), expected);
    return d;
  }

  com::ComPtr<IPeakDescriptorCollection> list;
  com::ComPtr<IPeakDescriptor> first, second;
};

TEST_F(PeakDescriptorCollectionTest, ItemConvertsItsIndexToAPosition) {
  EXPECT_EQ(item(com::Variant(1)).get(), first.get());
  EXPECT_EQ(item(com::Variant(0)).get(), first.get());
  // Positions below 1 end up at the first entry, while one past the end is refused: -8 gives
  // first, but 3 fails with two entries.
  EXPECT_EQ(item(com::Variant(-8)).get(), first.get());
  EXPECT_EQ(item(com::Variant("2")).get(), second.get());
  EXPECT_EQ(item(com::Variant(2.2)).get(), second.get());
  EXPECT_FALSE(item(com::Variant(3), E_INVALIDARG));
}

TEST_F(PeakDescriptorCollectionTest, ItemRefusesAnIndexThatIsNoNumber) {
  // 1.0e12 is a number but lies beyond the 32-bit range of a LONG, which ends at 2147483647, so it
  // is refused like the text, the object and the null.
  for (const com::Variant& index : {com::Variant("second"), com::Variant(static_cast<IDispatch*>(first.get())),
                                    com::Variant(1.0e12), com::Variant::null()}) {
    SCOPED_TRACE(index.vt);
    EXPECT_FALSE(item(index, E_INVALIDARG));
  }
}

TEST_F(PeakDescriptorCollectionTest, ItemNeedsATarget) {
  EXPECT_EQ(list->get_Item(com::Variant(1), nullptr), E_POINTER);
  EXPECT_EQ(list->get_Count(nullptr), E_POINTER);
}

TEST(PeakDescriptorCollection, ItemOnAnEmptyCollectionIsInvalid) {
  auto list = com::createObject<IPeakDescriptorCollection>("Spectrel.PeakDescriptorCollection");
  com::ComPtr<IPeakDescriptor> d;
  EXPECT_EQ(list->get_Item(com::Variant(1), d.out()), E_INVALIDARG);
  EXPECT_EQ(countOf(list.get()), 0);
}

TEST_F(PeakDescriptorCollectionTest, ADescriptorMayBeAddedTwiceAndRemoveTakesTheFirstEntry) {
  // The entries are now first, second, first. Remove drops position 1 and leaves second, first;
  // dropping the last match would leave first, second.
  ASSERT_EQ(list->Add(first.get()), S_OK);
  EXPECT_EQ(countOf(list.get()), 3);
  ASSERT_EQ(list->Remove(first.get()), S_OK);
  EXPECT_EQ(countOf(list.get()), 2);
  EXPECT_EQ(item(com::Variant(1)).get(), second.get());
  EXPECT_EQ(item(com::Variant(2)).get(), first.get());
}

TEST_F(PeakDescriptorCollectionTest, AddingNothingChangesNothing) {
  // Null is ignored with S_OK here, whereas Remove treats null as an object that does not belong.
  EXPECT_EQ(list->Add(nullptr), S_OK);
  EXPECT_EQ(countOf(list.get()), 2);
}

TEST_F(PeakDescriptorCollectionTest, RemovingAStrangerIsRefused) {
  auto stranger = newDescriptor();
  EXPECT_EQ(list->Remove(stranger.get()), DISP_E_EXCEPTION);
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "Removal from Collection: object does not belong to this collection");
  EXPECT_EQ(info->iid, IID_IPeakDescriptorCollection);
  EXPECT_EQ(info->source, "Spectrel.PeakDescriptorCollection");
  EXPECT_EQ(list->Remove(nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(countOf(list.get()), 2);
}

TEST_F(PeakDescriptorCollectionTest, EnumerationWalksTheCurrentEntries) {
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(list->get__NewEnum(unknown.out()), S_OK);
  auto e = unknown.query<IEnumVARIANT>();
  ASSERT_TRUE(e);
  auto third = newDescriptor();
  // Added after the enumerator was made, yet expected from it, so the enumerator must read the
  // live list and not a copy.
  list->Add(third.get());

  com::Variant v[4];
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(4, v, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  EXPECT_EQ(v[2].vt, VT_DISPATCH);
  EXPECT_TRUE(com::isSameObject(v[2].pdispVal, third.get()));

  // entries removed under the enumerator end the walk early, never past the storage
  ASSERT_EQ(e->Reset(), S_OK);
  com::Variant one;
  // This moves the enumerator to its second entry. Once the three removals empty the list, that
  // position lies past the end, so Next must return S_FALSE with 0 fetched.
  ASSERT_EQ(e->Next(1, &one, nullptr), S_OK);
  list->Remove(first.get());
  list->Remove(second.get());
  list->Remove(third.get());
  EXPECT_EQ(e->Next(1, &one, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(list->get__NewEnum(nullptr), E_POINTER);
}

TEST(PeakDescriptorCollection, EnumeratorKeepsTheCollectionAlive) {
  // The count is compared with its value at the start, so objects that live elsewhere do not
  // disturb the check.
  const long live = com::Module::lockCount();
  com::ComPtr<IEnumVARIANT> e;
  {
    auto list = com::createObject<IPeakDescriptorCollection>("Spectrel.PeakDescriptorCollection");
    list->Add(newDescriptor().get());
    com::ComPtr<IUnknown> unknown;
    ASSERT_EQ(list->get__NewEnum(unknown.out()), S_OK);
    e = unknown.query<IEnumVARIANT>();
  }
  com::Variant v;
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(1, &v, &fetched), S_OK);
  EXPECT_EQ(v.vt, VT_DISPATCH);
  // The variant and the enumerator both hold references, so both must let go before the count can
  // return to live.
  v.clear();
  e.reset();
  EXPECT_EQ(com::Module::lockCount(), live);
}

TEST(PeakDescriptorCollection, SearchResultsBecomeDescriptorsInOrder) {
  auto list = com::make<TPeakDescriptorCollectionImpl>();
  TPeakSearch::PeakDescriptor a, b;
  a.Mean = 710.2;
  a.Height = 55.5;
  a.LowIndex = 30;
  b.Mean = 723.9;
  b.IsMultiplet = true;
  ASSERT_EQ(list->AddSearchResults({a, b}), S_OK);
  LONG count = 0;
  list->get_Count(&count);
  ASSERT_EQ(count, 2);

  com::ComPtr<IPeakDescriptor> d;
  ASSERT_EQ(list->get_Item(com::Variant(1), d.out()), S_OK);
  // The record shows the height in full; get_Height would cut 55.5 to 55.
  const auto& r = com::implementationOf<TPeakDescriptorImpl>(d.get())->Record();
  EXPECT_EQ(r.Mean, 710.2);
  EXPECT_EQ(r.Height, 55.5);
  EXPECT_EQ(r.LowIndex, 30);
  ASSERT_EQ(list->get_Item(com::Variant(2), d.out()), S_OK);
  VARIANT_BOOL multiplet = 0;
  d->get_IsMultiplet(&multiplet);
  // VARIANT_TRUE is -1, so a getter that stored a plain 1 would fail here.
  EXPECT_EQ(multiplet, VARIANT_TRUE);

  ASSERT_EQ(list->AddSearchResults({}), S_OK);
  list->get_Count(&count);
  EXPECT_EQ(count, 2);
}

TEST(PeakDescriptorCollection, UsableByName) {
  auto list = com::createObject<IDispatch>("Spectrel.PeakDescriptorCollection");
  auto d = com::createObject<IDispatch>("Spectrel.PeakDescriptor");
  com::putProperty(d.get(), "Mean", 99.5);
  com::callMethod(list.get(), "Add", {com::Variant(d.get())});
  EXPECT_EQ(com::getProperty(list.get(), "Count").toLong(), 1);
  com::Variant found = com::getProperty(list.get(), "Item", {com::Variant(1L)});
  ASSERT_EQ(found.vt, VT_DISPATCH);
  EXPECT_EQ(com::getProperty(found.pdispVal, "Mean").toDouble(), 99.5);
  auto stranger = com::createObject<IDispatch>("Spectrel.PeakDescriptor");
  // By name, the failing HRESULT of Remove reaches the caller as a thrown ComError.
  EXPECT_THROW(com::callMethod(list.get(), "Remove", {com::Variant(stranger.get())}), com::ComError);
}

}  // namespace
