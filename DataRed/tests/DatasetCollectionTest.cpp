/*
 * Checks the dataset collection of a document through its COM interface: lookup, adding, removing,
 * enumerating and sorting. The fixture creates a fresh document for each test and takes its
 * collection, so both start empty. Tests fill the collection with addNamed or Add, act on it, then
 * read the members back through names, which relies on get_Count and get_Item. Failures are
 * checked both by HRESULT and, where the collection raises a described error, by the error text.
 * Lifetimes are checked through the module's lock count, which document and collection share.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DatasetCollectionImpl.h"
#include "spectreltesting/ObjectProbes.h"
#include "SpectrelModule.h"

namespace {

// Compared as a whole with the reported description, so a change of a single character in the
// library's text fails the tests that use it.
constexpr const char* kParentRefusal =
    "You cannot add a ISpectrumDataset with a parent to a IEDoc's collection of ISpectrumDatasets.";
constexpr const char* kNotAMember = "Removal from Collection: object does not belong to this collection";

// Recipe and end time are left unset here; the sort tests put them before the dataset is added.
com::ComPtr<ISpectrumDataset> newDataset(const char* name = "") {
  auto d = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  d->put_Name(com::Bstr(name));
  return d;
}

std::string nameOf(ISpectrumDataset* d) {
  com::Bstr name;
  d->get_Name(name.out());
  return name.str();
}

class DatasetCollectionTest : public testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can use list without
  // checking it.
  void SetUp() override {
    doc = com::createObject<IEDoc>("Spectrel.EDoc");
    ASSERT_EQ(doc->get_Datasets(list.out()), S_OK);
  }

  // Each dataset's local reference ends with its Add statement, so later lookups work only because
  // the collection holds the datasets itself. The ASSERT leaves this helper alone on failure; the
  // calling test goes on.
  void addNamed(std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_EQ(list->Add(newDataset(n).get()), S_OK);
  }

  // The member Index selects, or the failure.
  HRESULT item(const com::Variant& index, std::string* name = nullptr) {
    // The name is written on failure too, as an empty string. A member without a name gives the
    // same text, so tests that must tell the two apart check the HRESULT.
    com::ComPtr<ISpectrumDataset> d;
    HRESULT hr = list->get_Item(index, d.out());
    if (name) *name = d ? nameOf(d.get()) : "";
    return hr;
  }

  // Reads the members in collection order by position, 1 to count. A failed lookup shows up as an
  // empty name in the result rather than shortening it.
  std::vector<std::string> names() {
    std::vector<std::string> result;
    LONG count = 0;
    list->get_Count(&count);
    for (LONG i = 1; i <= count; ++i) {
      std::string n;
      item(com::Variant(i), &n);
      result.push_back(n);
    }
    return result;
  }

  com::ComPtr<IEDoc> doc;
  com::ComPtr<IDatasetCollection> list;
};

TEST_F(DatasetCollectionTest, ItemByPosition) {
  addNamed({"first", "second", "third"});
  struct Case {
    com::Variant index;
    HRESULT hr;
    const char* name;
  };
  // Positions below 1 select the first member, while 4, one past the last of three, fails. The
  // type matters as well as the value: a short works, but the double 2.0 and an empty variant are
  // invalid arguments although 2.0 is a whole number.
  const Case cases[] = {
      {com::Variant(1), S_OK, "first"},         {com::Variant(0), S_OK, "first"},   {com::Variant(-3), S_OK, "first"},
      {com::Variant(short(2)), S_OK, "second"}, {com::Variant(3), S_OK, "third"},   {com::Variant(4), E_FAIL, ""},
      {com::Variant(2.0), E_INVALIDARG, ""},    {com::Variant(), E_INVALIDARG, ""},
  };
  for (const auto& c : cases) {
    std::string name;
    EXPECT_EQ(item(c.index, &name), c.hr) << c.index.vt;
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(DatasetCollectionTest, ItemRefusesByReferenceIndexAndNullOut) {
  addNamed({"only"});
  // The index refers to a valid position, 1, so the refusal comes from the by-reference form and
  // not from the value.
  com::Variant position(1);
  EXPECT_EQ(item(com::Variant::byRef(&position)), E_INVALIDARG);
  EXPECT_EQ(list->get_Item(com::Variant(1), nullptr), E_POINTER);
}

TEST_F(DatasetCollectionTest, ItemOnAnEmptyCollectionFails) {
  EXPECT_EQ(item(com::Variant(1)), E_FAIL);
  // Position 0 selects the first member when there is one; with no members it fails like any other
  // index.
  EXPECT_EQ(item(com::Variant(0)), E_FAIL);
  EXPECT_EQ(item(com::Variant("x")), E_FAIL);
}

TEST_F(DatasetCollectionTest, ItemByNameFindsTheFirstExactMatch) {
  // Two datasets share the name abc and one differs from it by case alone. Comparing object
  // pointers below shows which of the equal names was chosen: b, added before c.
  auto a = newDataset("ABC");
  auto b = newDataset("abc");
  auto c = newDataset("abc");
  ASSERT_EQ(list->Add(a.get()), S_OK);
  ASSERT_EQ(list->Add(b.get()), S_OK);
  ASSERT_EQ(list->Add(c.get()), S_OK);
  com::ComPtr<ISpectrumDataset> found;
  ASSERT_EQ(list->get_Item(com::Variant("abc"), found.out()), S_OK);
  EXPECT_EQ(found.get(), b.get());
  ASSERT_EQ(list->get_Item(com::Variant("ABC"), found.out()), S_OK);
  EXPECT_EQ(found.get(), a.get());
  // Matches neither ABC nor abc, which shows that the lookup does not fall back to ignoring case.
  EXPECT_EQ(list->get_Item(com::Variant("Abc"), found.out()), E_FAIL);
}

TEST_F(DatasetCollectionTest, AddMakesTheDocumentTheParent) {
  auto d = newDataset();
  ASSERT_EQ(list->Add(d.get()), S_OK);
  com::ComPtr<IEDoc> parent;
  ASSERT_EQ(d->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), doc.get()));
  LONG count = 0;
  list->get_Count(&count);
  EXPECT_EQ(count, 1);
}

TEST_F(DatasetCollectionTest, AddRefusesNullAndParentedDatasets) {
  EXPECT_EQ(list->Add(nullptr), E_POINTER);
  auto d = newDataset("d");
  ASSERT_EQ(list->Add(d.get()), S_OK);

  // Here and in another document: the parent test comes before the membership test.
  EXPECT_EQ(list->Add(d.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), kParentRefusal);
  auto other = com::createObject<IEDoc>("Spectrel.EDoc");
  com::ComPtr<IDatasetCollection> otherList;
  other->get_Datasets(otherList.out());
  EXPECT_EQ(otherList->Add(d.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), kParentRefusal);

  EXPECT_EQ(names(), std::vector<std::string>{"d"});
  // Starts at -1 so that a get_Count that writes nothing is not mistaken for the expected 0.
  LONG otherCount = -1;
  otherList->get_Count(&otherCount);
  EXPECT_EQ(otherCount, 0);
}

TEST_F(DatasetCollectionTest, RefusalsNameTheCollectionInterface) {
  auto d = newDataset();
  EXPECT_EQ(list->Remove(d.get()), DISP_E_EXCEPTION);
  // Takes the whole error record, not just its text, because the interface id and the source are
  // checked as well.
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, kNotAMember);
  EXPECT_EQ(info->iid, IID_IDatasetCollection);
  EXPECT_EQ(info->source, "");  // the collection has no ProgID
  EXPECT_EQ(list->Remove(nullptr), E_POINTER);
}

TEST_F(DatasetCollectionTest, RemovedDatasetOutlivesItsDocumentAndCanBeAddedAgain) {
  auto d = newDataset("moved");
  ASSERT_EQ(list->Add(d.get()), S_OK);
  ASSERT_EQ(list->Remove(d.get()), S_OK);
  com::ComPtr<IEDoc> parent;
  // Removal clears the parent link. This is what lets the later Add to another document pass the
  // parent test.
  ASSERT_EQ(d->get_Parent(parent.out()), S_OK);
  EXPECT_FALSE(parent);
  EXPECT_EQ(names(), std::vector<std::string>{});

  // The count falls by four when the document goes: the document and its three child objects. The
  // removed dataset is no longer part of that group; d keeps it alive, so it is still counted
  // afterwards.
  long withDoc = com::Module::lockCount();
  list.reset();
  doc.reset();
  EXPECT_EQ(com::Module::lockCount(), withDoc - 4);
  EXPECT_EQ(nameOf(d.get()), "moved");

  auto other = com::createObject<IEDoc>("Spectrel.EDoc");
  com::ComPtr<IDatasetCollection> otherList;
  other->get_Datasets(otherList.out());
  ASSERT_EQ(otherList->Add(d.get()), S_OK);
  ASSERT_EQ(d->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), other.get()));
}

TEST_F(DatasetCollectionTest, EnumeratorKeepsTheMembersOfItsStart) {
  addNamed({"a", "b"});
  com::ComPtr<IUnknown> unknown;
  // The enumerator is taken while the members are a and b. Removing a and adding c afterwards must
  // leave its sequence alone.
  ASSERT_EQ(list->get__NewEnum(unknown.out()), S_OK);
  auto e = unknown.query<IEnumVARIANT>();
  ASSERT_TRUE(e);

  com::ComPtr<ISpectrumDataset> first;
  list->get_Item(com::Variant(1), first.out());
  ASSERT_EQ(list->Remove(first.get()), S_OK);
  addNamed({"c"});

  std::vector<std::string> seen;
  com::Variant v;
  while (e->Next(1, &v, nullptr) == S_OK) {
    ASSERT_EQ(v.vt, VT_DISPATCH);
    seen.push_back(nameOf(com::ComPtr<IDispatch>(v.pdispVal).query<ISpectrumDataset>().get()));
    // Gives back the reference to the dataset before the next call to Next overwrites the variant.
    v.clear();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list->get__NewEnum(nullptr), E_POINTER);
}

struct SortCase {
  const char* name;
  const char* recipe;  // null: never set
  DATE endTime;
};

TEST_F(DatasetCollectionTest, SortsUnsetRecipesFirstThenByRecipeAndEndTime) {
  // Recipe outranks end time: B1 ends at 1 but comes after A3, which ends at 3. The unset recipes
  // and the empty one rank together, ordered by end times 0, 5 and 9. A2 and A2bis tie on both
  // keys and keep the order in which they were added.
  const SortCase datasets[] = {{"B1", "B", 1},    {"unset5", nullptr, 5}, {"A3", "A", 3},        {"A2", "A", 2},
                               {"A2bis", "A", 2}, {"empty9", "", 9},      {"unset0", nullptr, 0}};
  for (const auto& c : datasets) {
    auto d = newDataset(c.name);
    if (c.recipe) d->put_Recipe(com::Bstr(c.recipe));
    d->put_EndTime(c.endTime);
    ASSERT_EQ(list->Add(d.get()), S_OK);
  }
  ASSERT_EQ(list->Sort(), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"unset0", "unset5", "empty9", "A2", "A2bis", "A3", "B1"}));
}

TEST_F(DatasetCollectionTest, SortKeepsTheOrderOfEqualDatasets) {
  // All three tie on recipe and end time, so any change of order would come from an unstable sort.
  const SortCase datasets[] = {{"x", "R", 4}, {"y", "R", 4}, {"z", "R", 4}};
  for (const auto& c : datasets) {
    auto d = newDataset(c.name);
    d->put_Recipe(com::Bstr(c.recipe));
    d->put_EndTime(c.endTime);
    ASSERT_EQ(list->Add(d.get()), S_OK);
  }
  ASSERT_EQ(list->Sort(), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(DatasetCollectionTest, SortComparesRecipesByCharacterCode) {
  // Uppercase B has code 66 and lowercase a has 97, so B sorts before a, the reverse of dictionary
  // order. Ba follows B because a recipe that is a prefix of another comes first.
  const SortCase datasets[] = {{"lower", "a", 0}, {"upper", "B", 0}, {"longer", "Ba", 0}};
  for (const auto& c : datasets) {
    auto d = newDataset(c.name);
    d->put_Recipe(com::Bstr(c.recipe));
    ASSERT_EQ(list->Add(d.get()), S_OK);
  }
  ASSERT_EQ(list->Sort(), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"upper", "longer", "lower"}));
}

TEST_F(DatasetCollectionTest, SortOfNoneOrOneChangesNothing) {
  EXPECT_EQ(list->Sort(), S_OK);
  addNamed({"alone"});
  EXPECT_EQ(list->Sort(), S_OK);
  EXPECT_EQ(names(), std::vector<std::string>{"alone"});
}

TEST_F(DatasetCollectionTest, IsUsableByName) {
  addNamed({"one", "two"});
  // The lowercase count reaches the Count property: lookup by name ignores case, as script clients
  // expect of IDispatch.
  EXPECT_EQ(com::getProperty(list.get(), "count").toLong(), 2);
  com::Variant second = com::getProperty(list.get(), "Item", {com::Variant(2)});
  ASSERT_EQ(second.type(), VT_DISPATCH);
  EXPECT_EQ(com::getProperty(second.pdispVal, "Name").toString(), "two");
  com::callMethod(list.get(), "Sort");
}

}  // namespace
