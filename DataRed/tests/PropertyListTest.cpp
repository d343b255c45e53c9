/*
 * Drives a list of named variant values through its COM interface, directly and late bound. The
 * fixture makes a fresh, ownerless list for a test, addAll fills it and itemOf reads it back.
 * Reading has two sides, as a position yields an entry's name and a name yields its value, so many
 * tests use both to see that an entry is intact. The last tests go through IDispatch, one of them
 * on a document's own list, to pin what a client sees when an entry is missing.
 */
#include <gtest/gtest.h>

#include "spectreltesting/ObjectProbes.h"
#include "PropertyListImpl.h"
#include "SpectrelModule.h"

namespace {

constexpr const char* kExists = "PropertyList Add Error: Property already exists?";

// Returns the variant even when the HRESULT is not the expected one, so the caller's own
// comparison still runs. A number as index brings back a name, a string brings back a value.
com::Variant itemOf(IPropertyList* list, const com::Variant& index, HRESULT expected = S_OK) {
  com::Variant out;
  EXPECT_EQ(list->get_Item(index, &out), expected);
  return out;
}

// A list without an owner, as the library makes one for a new owner.
class PropertyListTest : public testing::Test {
 protected:
  void SetUp() override {
    impl_ = spectrel::makeOwned<TPropertyListImpl>();
    list = impl_.get();
  }
  // ASSERT_EQ leaves only this helper when an Add fails; the calling test goes on with a shorter
  // list.
  void addAll(std::initializer_list<std::pair<const char*, int>> entries) {
    for (auto [name, value] : entries) ASSERT_EQ(list->Add(com::Bstr(name), com::Variant(value)), S_OK);
  }

  // Holds the reference that keeps the object alive; list below is a borrowed pointer into it and
  // must not be used once this is released.
  com::ComPtr<TPropertyListImpl> impl_;
  IPropertyList* list = nullptr;
};

TEST_F(PropertyListTest, PositionsFollowNameOrderWithoutRegardToCase) {
  addAll({{"Gamma", 3}, {"beta", 2}, {"Alpha", 1}});
  LONG count = 0;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  struct Case {
    com::Variant index;
    const char* name;
  };
  // Sorted without case the order is Alpha, beta, Gamma; by plain character codes beta would come
  // last. Positions count from 1, and anything lower, such as 0 or -5, is taken as the first
  // entry. A short works as a position just as a long does.
  const Case cases[] = {{com::Variant(1), "Alpha"}, {com::Variant(2), "beta"},   {com::Variant(3), "Gamma"},
                        {com::Variant(0), "Alpha"}, {com::Variant(-5), "Alpha"}, {com::Variant(short{2}), "beta"}};
  for (const auto& c : cases) EXPECT_EQ(itemOf(list, c.index).toString(), c.name) << c.index.toString();
}

TEST_F(PropertyListTest, PositionPastTheEndFailsAndLeavesTheOutUntouched) {
  addAll({{"Alpha", 1}});
  // Starts with a value so that an untouched out can be told from one that was cleared to
  // VT_EMPTY.
  com::Variant out(42);
  EXPECT_EQ(list->get_Item(com::Variant(2), &out), E_FAIL);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 42);
  EXPECT_EQ(list->get_Item(com::Variant(1), &out), S_OK);
  EXPECT_EQ(out.vt, VT_BSTR);
}

TEST_F(PropertyListTest, EmptyListHasNoFirstPosition) {
  com::Variant out;
  // Taking low positions as 1 does not help here, since 1 is already past the end of a list of
  // none.
  EXPECT_EQ(list->get_Item(com::Variant(1), &out), E_FAIL);
}

TEST_F(PropertyListTest, NameYieldsTheValueIgnoringCase) {
  addAll({{"Alpha", 1}, {"beta", 2}});
  EXPECT_EQ(itemOf(list, com::Variant("alpha")).toLong(), 1);
  EXPECT_EQ(itemOf(list, com::Variant("BETA")).toLong(), 2);
}

TEST_F(PropertyListTest, UnknownNameOrOtherIndexTypeClearsTheOut) {
  addAll({{"Alpha", 1}});
  // The double 1.0 is refused even though it equals a valid position. This failure differs from a
  // position past the end in both ways: the code is E_INVALIDARG, not E_FAIL, and the out is
  // cleared.
  for (const com::Variant& index : {com::Variant("nothing"), com::Variant(1.0), com::Variant(), com::Variant(true)}) {
    com::Variant out(42);
    EXPECT_EQ(list->get_Item(index, &out), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
  }
}

TEST_F(PropertyListTest, NullOutPointers) {
  addAll({{"Alpha", 1}});
  EXPECT_EQ(list->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(list->get_Item(com::Variant(1), nullptr), E_POINTER);
  EXPECT_EQ(list->get_Item(com::Variant("Alpha"), nullptr), E_POINTER);
  EXPECT_EQ(list->get__NewEnum(nullptr), E_POINTER);
}

TEST_F(PropertyListTest, AddOfAnExistingNameIsRefusedWithTheMessage) {
  addAll({{"Alpha", 1}});
  EXPECT_EQ(list->Add(com::Bstr("ALPHA"), com::Variant(9)), DISP_E_EXCEPTION);
  auto error = com::takeErrorInfo();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, kExists);
  EXPECT_EQ(error->iid, IID_IPropertyList);
  EXPECT_EQ(error->source, "");
  // The refused Add must change neither the value, still 1 and not 9, nor the stored spelling.
  EXPECT_EQ(itemOf(list, com::Variant("alpha")).toLong(), 1);
  EXPECT_EQ(itemOf(list, com::Variant(1)).toString(), "Alpha");
}

TEST_F(PropertyListTest, AddOfAnEmptyNameIsRefused) {
  // COM treats a null BSTR as an empty string, so both forms have to meet the same refusal.
  EXPECT_EQ(list->Add(nullptr, com::Variant(1)), E_INVALIDARG);
  EXPECT_EQ(list->Add(com::Bstr(""), com::Variant(1)), E_INVALIDARG);
  LONG count = -1;
  list->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(PropertyListTest, ValuesAreCopiesOfWhatTheClientGave) {
  com::Variant text("first");
  ASSERT_EQ(list->Add(com::Bstr("Text"), text), S_OK);
  EXPECT_EQ(text.toString(), "first");
  com::Variant target(5);
  // The reference is resolved when the value is added: the entry holds a plain long 5, although
  // target becomes 6 afterwards.
  ASSERT_EQ(list->Add(com::Bstr("ByRef"), com::Variant::byRef(&target)), S_OK);
  target = com::Variant(6);
  com::Variant stored = itemOf(list, com::Variant("ByRef"));
  EXPECT_EQ(stored.vt, VT_I4);
  EXPECT_EQ(stored.lVal, 5);

  auto values = com::SafeArray::of<LONG>(VT_I4, {1, 2, 3});
  ASSERT_EQ(list->Add(com::Bstr("Array"), com::Variant::fromArray(values.Detach())), S_OK);
  com::Variant array = itemOf(list, com::Variant("array"));
  ASSERT_EQ(array.vt, VT_ARRAY | VT_I4);
  LONG last = 0;
  // With a lower bound of 0, index 2 is the last of the three elements.
  LONG i = 2;
  ASSERT_EQ(SafeArrayGetElement(array.parray, &i, &last), S_OK);
  EXPECT_EQ(last, 3);
}

TEST_F(PropertyListTest, ItemPutReplacesTheValueAndKeepsTheSpelling) {
  addAll({{"Alpha", 1}, {"beta", 2}});
  EXPECT_EQ(list->put_Item(com::Variant("alpha"), com::Variant(7)), S_OK);
  EXPECT_EQ(itemOf(list, com::Variant("ALPHA")).toLong(), 7);
  EXPECT_EQ(itemOf(list, com::Variant(1)).toString(), "Alpha");
  // Position 2 is beta. Its value changes from a long to a string, so an entry is not tied to its
  // first type.
  EXPECT_EQ(list->put_Item(com::Variant(2), com::Variant("two")), S_OK);
  EXPECT_EQ(itemOf(list, com::Variant("beta")).toString(), "two");
  // A position below 1 means the first entry for writing too, so this sets Alpha.
  EXPECT_EQ(list->put_Item(com::Variant(0), com::Variant(0)), S_OK);
  EXPECT_EQ(itemOf(list, com::Variant("Alpha")).toLong(), 0);
}

TEST_F(PropertyListTest, ItemPutNeverAdds) {
  addAll({{"Alpha", 1}});
  // Position 2 is past the end of one entry. Writing there gives E_INVALIDARG, where reading the
  // same position gives E_FAIL.
  for (const com::Variant& index : {com::Variant("Gamma"), com::Variant(2), com::Variant(1.0)})
    EXPECT_EQ(list->put_Item(index, com::Variant(3)), E_INVALIDARG) << index.toString();
  LONG count = 0;
  list->get_Count(&count);
  EXPECT_EQ(count, 1);
}

TEST_F(PropertyListTest, RemoveByNameIgnoringCase) {
  addAll({{"Alpha", 1}, {"beta", 2}});
  EXPECT_EQ(list->Remove(com::Variant("ALPHA")), S_OK);
  EXPECT_EQ(list->Remove(com::Variant("ALPHA")), E_INVALIDARG);
  EXPECT_EQ(itemOf(list, com::Variant(1)).toString(), "beta");
}

TEST_F(PropertyListTest, RemoveTakesANumberAsItsDecimalText) {
  addAll({{"12", 1}, {"Alpha", 2}});
  // Position 1 exists here, so the refusal shows that the number is turned into the text "1",
  // which is no entry's name. The number 12 becomes "12" and matches.
  EXPECT_EQ(list->Remove(com::Variant(1)), E_INVALIDARG);  // not a position
  EXPECT_EQ(list->Remove(com::Variant(12)), S_OK);
  LONG count = 0;
  list->get_Count(&count);
  EXPECT_EQ(count, 1);
}

TEST_F(PropertyListTest, EnumerationYieldsASnapshotOfTheNamesInOrder) {
  addAll({{"Gamma", 3}, {"alpha", 1}, {"Beta", 2}});
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(list->get__NewEnum(unknown.out()), S_OK);
  auto items = unknown.query<IEnumVARIANT>();
  ASSERT_TRUE(items);
  // Added after the enumerator was made, and it would sort first, so a live view of the list would
  // show it.
  addAll({{"Aardvark", 0}});
  std::vector<std::string> names;
  com::Variant v;
  while (items->Next(1, &v, nullptr) == S_OK) {
    EXPECT_EQ(v.vt, VT_BSTR);
    names.push_back(v.toString());
    // Next writes over the variant without releasing what it holds, so the string has to be freed
    // before the next round.
    v.clear();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
}

TEST_F(PropertyListTest, StoredObjectLivesUntilItsEntryGoes) {
  long before = com::Module::lockCount();
  {
    com::ComPtr<IDispatch> object;
    ASSERT_EQ(com::createInstance<Counted>(IDispatch::iid, object.outVoid()), S_OK);
    ASSERT_EQ(list->Add(com::Bstr("Object"), com::Variant(object.get())), S_OK);
    ASSERT_EQ(list->Add(com::Bstr("Other"), com::Variant(object.get())), S_OK);
  }
  // Two entries share one object, which counts once. Overwriting the first entry drops one
  // reference and the count stays; removing the second drops the last.
  EXPECT_EQ(com::Module::lockCount(), before + 1);
  EXPECT_EQ(list->put_Item(com::Variant("Object"), com::Variant(0)), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before + 1);
  EXPECT_EQ(list->Remove(com::Variant("other")), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST_F(PropertyListTest, LateBoundUse) {
  IDispatch* dispatch = list;
  com::callMethod(dispatch, "Add", {com::Variant("Operator"), com::Variant("Ann")});
  com::callMethod(dispatch, "Add", {com::Variant("Energy"), com::Variant(1486.6)});
  EXPECT_EQ(com::getProperty(dispatch, "Count").toLong(), 2);
  // Energy was added second but sorts before Operator, so it has position 1.
  EXPECT_EQ(com::getProperty(dispatch, "Item", {com::Variant(1)}).toString(), "Energy");
  EXPECT_EQ(com::getProperty(dispatch, "Item", {com::Variant("operator")}).toString(), "Ann");
  try {
    com::callMethod(dispatch, "Add", {com::Variant("ENERGY"), com::Variant(0)});
    FAIL() << "a second Energy was accepted";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
    EXPECT_EQ(e.description(), kExists);
  }
}

// As a late-bound client sees an entry that is not there: the bare HRESULT, no error
// information (not even one left from an earlier failure), no exception information.
TEST(PropertyListByName, AMissingEntryIsTheBareFailure) {
  auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
  com::Variant properties = com::getProperty(doc.get(), "Properties");
  IDispatch* list = properties.pdispVal;
  com::callMethod(list, "Add", {com::Variant("Operator"), com::Variant("Ann")});
  // GetIDsOfNames takes pointers to writable characters, so a string literal cannot be passed
  // directly.
  char name[] = "Item";
  OLECHAR* names[] = {name};
  DISPID item = DISPID_UNKNOWN;
  ASSERT_EQ(list->GetIDsOfNames(GUID_NULL, names, 1, 0, &item), S_OK);
  struct Case {
    com::Variant index;
    HRESULT hr;
  };
  const Case cases[] = {
      {com::Variant("RawDataUnit"), E_INVALIDARG}, {com::Variant(1.0), E_INVALIDARG}, {com::Variant(2), E_FAIL}};
  for (const auto& c : cases) {
    // Plants a stale error before each lookup. If Invoke left it in place, a client would read it
    // as the reason for this failure.
    com::reportError(DISP_E_EXCEPTION, "an earlier failure", IID_IPropertyList, "Spectrel.EDoc");
    com::Variant index = c.index;
    DISPPARAMS params{&index, nullptr, 1, 0};
    com::Variant result(42);
    EXCEPINFO excep{};
    EXPECT_EQ(list->Invoke(item, GUID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, &excep, nullptr), c.hr)
        << c.index.toString();
    EXPECT_FALSE(com::takeErrorInfo());
    EXPECT_EQ(excep.bstrDescription, nullptr);
    try {
      com::getProperty(list, "Item", {c.index});
      ADD_FAILURE() << c.index.toString() << " was found";
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.hr(), c.hr);
      // Without error information the exception falls back to the system's text for the HRESULT,
      // and its source stays empty.
      EXPECT_EQ(e.description(), com::systemMessage(c.hr));
      EXPECT_EQ(e.source(), "");
    }
  }
  EXPECT_EQ(com::getProperty(list, "Item", {com::Variant("OPERATOR")}).toString(), "Ann");
  // Script clients often pass variables by reference, so the index has to be followed to the name
  // it refers to, for a hit as well as for a miss.
  com::Variant present("operator"), missing("XPSLine");
  EXPECT_EQ(com::getProperty(list, "Item", {com::Variant::byRef(&present)}).toString(), "Ann");
  try {
    com::getProperty(list, "Item", {com::Variant::byRef(&missing)});
    ADD_FAILURE() << "a missing entry by reference was found";
  } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), E_INVALIDARG); }
  EXPECT_EQ(missing.toString(), "XPSLine") << "the caller's name is left as it was";
}

TEST_F(PropertyListTest, AnswersItsErrorInterface) {
  auto support = com::ComPtr<IPropertyList>(list).query<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IPropertyList), S_OK);
}

}  // namespace
