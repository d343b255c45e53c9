/*
 * Checks the collection in three ways: through its COM methods, through the comparison function
 * sameItem, and by member name as a script would call it. The fixture supplies four items of mixed
 * types and a counter of change notifications, so the tests can tell accepted puts from refused
 * ones. Positions count from one, and a search without a hit succeeds with -1. The table of pairs
 * fixes which types compare at all, which explains the results the search tests expect.
 */
#include <gtest/gtest.h>

#include "CollectionImpl.h"
#include "com/EnumVariant.h"
#include "com/ErrorInfo.h"

namespace {

// Tests rely on the order of the items: "alpha" is 1, the integer 5 is 2, "Beta" is 3 and 2.5 is
// 4.
class Collection : public testing::Test {
 protected:
  Collection() {
    for (const com::Variant& value :
         {com::Variant("alpha"), com::Variant(5), com::Variant("Beta"), com::Variant(2.5)}) {
      collection->append(&value);
    }
    // Registered after the four appends, so the counter starts at 0 and shows what the test itself
    // causes.
    collection->setChangeNotification([this] { ++changes; });
  }

  // Uses EXPECT because the ASSERT macros return without a value and so need a void function.
  com::Variant item(LONG index) {
    com::Variant value;
    EXPECT_EQ(collection->get_Item(index, &value), S_OK);
    return value;
  }
  // Expects S_OK even when nothing is found: a miss is the index -1, not an error code.
  LONG indexOf(com::Variant value) {
    LONG index = 0;
    EXPECT_EQ(collection->IndexByValue(&value, &index), S_OK);
    return index;
  }

  com::ComPtr<TCollectionImpl> collection = com::make<TCollectionImpl>();
  int changes = 0;
};

TEST_F(Collection, ItemsAreReadFromPositionOneToCount) {
  LONG count = 0;
  ASSERT_EQ(collection->get_Count(&count), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(item(1).toString(), "alpha");
  EXPECT_EQ(item(4).toDouble(), 2.5);
  // Filled beforehand, so the test can show that a failed read leaves the output as it was. 0 and
  // 5 lie just outside the valid range of 1 to 4.
  com::Variant untouched("kept");
  EXPECT_EQ(collection->get_Item(0, &untouched), E_INVALIDARG);
  EXPECT_EQ(collection->get_Item(5, &untouched), E_INVALIDARG);
  EXPECT_EQ(untouched.toString(), "kept");
  EXPECT_EQ(collection->get_Item(1, nullptr), E_POINTER);
  EXPECT_EQ(collection->get_Count(nullptr), E_POINTER);
}

TEST_F(Collection, APutReplacesTheItemAndTellsTheOwner) {
  ASSERT_EQ(collection->put_Item(2, com::Variant("two")), S_OK);
  EXPECT_EQ(item(2).toString(), "two");
  EXPECT_EQ(changes, 1);
  // A put that is refused must not notify the owner, so the counter stays at 1.
  EXPECT_EQ(collection->put_Item(5, com::Variant(1)), E_INVALIDARG);
  EXPECT_EQ(changes, 1);
}

TEST_F(Collection, ItemsOwnTheValueABReferenceArgumentRefersTo) {
  {
    // The target dies with this block, so the reads below succeed just if put_Item and append
    // stored the text and not the reference.
    com::Variant target("referred");
    ASSERT_EQ(collection->put_Item(1, com::Variant::byRef(&target)), S_OK);
    const com::Variant reference = com::Variant::byRef(&target);
    collection->append(&reference);
  }
  // The plain string type shows that the by-reference flag was removed on storing.
  EXPECT_EQ(item(1).type(), VT_BSTR);
  EXPECT_EQ(item(1).toString(), "referred");
  EXPECT_EQ(item(5).toString(), "referred");
}

TEST_F(Collection, AReadOnlyCollectionRefusesPutsBeforeTheIndexTest) {
  collection->setReadOnly(true);
  // Index 0 would give E_INVALIDARG in a writable collection. The same exception code for 0 and 1
  // proves that the read-only test comes first.
  for (LONG index : {0, 1}) {
    EXPECT_EQ(collection->put_Item(index, com::Variant("x")), DISP_E_EXCEPTION);
    const auto info = com::takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, "Collection is read only");
    EXPECT_EQ(info->source, "TarnexController.Collection");
    EXPECT_EQ(info->iid, ICollection::iid);
  }
  EXPECT_EQ(item(1).toString(), "alpha");
  EXPECT_EQ(changes, 0);
  // The owner still fills it.
  const com::Variant added("more");
  collection->append(&added);
  EXPECT_EQ(item(5).toString(), "more");
}

TEST_F(Collection, IndexByValueFindsTheFirstEqualItem) {
  // The text now stands at 3 and 5, and the search must answer 3.
  const com::Variant again("Beta");
  collection->append(&again);
  EXPECT_EQ(indexOf(com::Variant("Beta")), 3);
  EXPECT_EQ(indexOf(com::Variant("beta")), -1);
  EXPECT_EQ(indexOf(com::Variant(5)), 2);
  // A 16-bit 5 does not match the stored 32-bit 5, as the types are compared without conversion.
  EXPECT_EQ(indexOf(com::Variant(short{5})), -1);
  LONG index = 0;
  com::Variant value(1);
  EXPECT_EQ(collection->IndexByValue(nullptr, &index), E_POINTER);
  EXPECT_EQ(collection->IndexByValue(&value, nullptr), E_POINTER);
}

TEST_F(Collection, IndexByValueDereferencesAByReferenceValue) {
  com::Variant text("Beta");
  EXPECT_EQ(indexOf(com::Variant::byRef(&text)), 3);
  // The second form of reference: it points to a string pointer instead of a whole variant. The
  // string still belongs to text, and bstr must live until the search is done.
  VARIANT byRefText;
  byRefText.vt = VT_BYREF | VT_BSTR;
  BSTR bstr = text.bstrVal;
  byRefText.pbstrVal = &bstr;
  EXPECT_EQ(indexOf(com::Variant(byRefText)), 3);
}

TEST_F(Collection, AnEmptyCollectionFindsNothing) {
  collection->clear();
  // Two empty variants count as equal, so -1 here comes from the lack of items and not from the
  // type searched for.
  EXPECT_EQ(indexOf(com::Variant()), -1);
}

TEST_F(Collection, AnEnumeratorKeepsTheItemsOfItsTime) {
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(collection->get__NewEnum(unknown.out()), S_OK);
  // Changed after the enumerator was made but before it is read, so "alpha" below proves that it
  // works on a copy of the items.
  ASSERT_EQ(collection->put_Item(1, com::Variant("changed")), S_OK);
  com::ComPtr<IEnumVARIANT> enumerator;
  ASSERT_EQ(unknown->QueryInterface(IEnumVARIANT::iid, enumerator.outVoid()), S_OK);
  com::Variant first;
  ULONG fetched = 0;
  ASSERT_EQ(enumerator->Next(1, &first, &fetched), S_OK);
  EXPECT_EQ(first.toString(), "alpha");
  EXPECT_EQ(collection->get__NewEnum(nullptr), E_POINTER);
}

struct Equality {
  const char* name;
  com::Variant item;
  com::Variant value;
  bool equal;
};

// A currency value is an integer scaled by 10000, so 12345 stands for 1.2345 and the pair 12345
// and 12346 differs in the last digit it can hold.
com::Variant currency(std::int64_t value) { return com::Variant(CY{value}); }
// Set by hand, since a variant made from a double has the type VT_R8 and the table needs both
// types with the same number.
com::Variant date(double value) {
  com::Variant v;
  v.vt = VT_DATE;
  v.date = value;
  return v;
}
// A string variant with a null pointer. COM code usually treats it like an empty text, but the
// table expects the comparison to tell them apart.
com::Variant nullText() { return com::Variant(static_cast<BSTR>(nullptr)); }
com::Variant null() {
  com::Variant v;
  v.vt = VT_NULL;
  return v;
}
// Takes the raw value so that a true other than VARIANT_TRUE, which is -1, can be built: flag(1)
// must equal it.
com::Variant flag(VARIANT_BOOL value) {
  com::Variant v;
  v.vt = VT_BOOL;
  v.boolVal = value;
  return v;
}
// The table expects two equal bytes to be unequal, as this type is not among those that sameItem
// compares.
com::Variant byte(BYTE value) { return com::Variant(value); }

class EqualityTable : public testing::TestWithParam<Equality> {};

TEST_P(EqualityTable, ComparesWithoutConversion) {
  const Equality& c = GetParam();
  EXPECT_EQ(controller::sameItem(c.item, c.value), c.equal);
}

// The last argument turns the name of a row into the test name, so names must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, EqualityTable,
                         testing::Values(Equality{"EmptyEmpty", com::Variant(), com::Variant(), true},
                                         Equality{"NullNull", null(), null(), true},
                                         Equality{"EmptyNull", com::Variant(), null(), false},
                                         Equality{"I2I4", com::Variant(short{5}), com::Variant(5), false},
                                         Equality{"I2I2", com::Variant(short{5}), com::Variant(short{5}), true},
                                         Equality{"I4Differs", com::Variant(5), com::Variant(6), false},
                                         Equality{"R4R4", com::Variant(1.5f), com::Variant(1.5f), true},
                                         Equality{"R4R8", com::Variant(1.5f), com::Variant(1.5), false},
                                         Equality{"R8R8", com::Variant(0.1), com::Variant(0.1), true},
                                         Equality{"Currency", currency(12345), currency(12345), true},
                                         Equality{"CurrencyDiffers", currency(12345), currency(12346), false},
                                         Equality{"Date", date(45000.5), date(45000.5), true},
                                         Equality{"DateR8", date(45000.5), com::Variant(45000.5), false},
                                         Equality{"Text", com::Variant("Q72"), com::Variant("Q72"), true},
                                         Equality{"TextCase", com::Variant("Q72"), com::Variant("q72"), false},
                                         Equality{"TextLonger", com::Variant("Q72"), com::Variant("Q72 "), false},
                                         Equality{"NullTexts", nullText(), nullText(), true},
                                         Equality{"NullAndEmptyText", nullText(), com::Variant(""), false},
                                         Equality{"TrueValues", flag(VARIANT_TRUE), flag(1), true},
                                         Equality{"TrueFalse", flag(VARIANT_TRUE), flag(VARIANT_FALSE), false},
                                         Equality{"Bytes", byte(3), byte(3), false},
                                         Equality{"NumberText", com::Variant(5), com::Variant("5"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CollectionEquality, ByReferenceAndArrayItemsEqualNothing) {
  com::Variant target(5);
  // The same object stands on both sides, here and for the array below, so the refusal can come
  // from its type alone.
  EXPECT_FALSE(controller::sameItem(com::Variant::byRef(&target), com::Variant::byRef(&target)));
  com::Variant array;
  array.vt = VT_ARRAY | VT_I4;
  array.parray = SafeArrayCreateVector(VT_I4, 0, 1);
  EXPECT_FALSE(controller::sameItem(array, array));
}

TEST(CollectionByName, AnswersAScriptClient) {
  auto collection = com::createObject<IDispatch>("TarnexController.Collection");
  EXPECT_EQ(com::getProperty(collection.get(), "Count").toLong(), 0);
  // Reaches the C++ object behind the interface, because append is called on the class and not by
  // name.
  auto* owned = com::implementationOf<TCollectionImpl>(collection.get());
  ASSERT_NE(owned, nullptr);
  const com::Variant text("Beta");
  owned->append(&text);
  com::Variant wanted("Beta");
  EXPECT_EQ(com::callMethod(collection.get(), "IndexByValue", {com::Variant::byRef(&wanted)}).toLong(), 1);
  // Member names are found in any letter case, while the text searched for must match exactly.
  EXPECT_EQ(com::callMethod(collection.get(), "indexbyvalue", {com::Variant("beta")}).toLong(), -1);
  com::invokeByName(collection.get(), "Item", DISPATCH_PROPERTYPUT, {com::Variant(1), com::Variant("Gamma")});
  EXPECT_EQ(com::getProperty(collection.get(), "Item", {com::Variant(1)}).toString(), "Gamma");
  try {
    // The collection holds one item, so 2 is out of range. Calls by name report failure as an
    // exception, and the line after this one catches a call that wrongly succeeds.
    com::getProperty(collection.get(), "Item", {com::Variant(2)});
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), E_INVALIDARG); }
}

}  // namespace
