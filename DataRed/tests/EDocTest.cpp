/*
 * Checks the document object through its COM interface: its defaults, the values it stores, how
 * its getters treat bad out pointers, and the lifetime it shares with its child collections. Most
 * tests create a document with newDoc, put values and read them back. Numbering and lock counts
 * are state of the whole process, so the tests that depend on them reset the numbers or measure a
 * baseline first.
 */
#include <gtest/gtest.h>

#include "EDocImpl.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"

namespace {

com::ComPtr<IEDoc> newDoc() { return com::createObject<IEDoc>("Spectrel.EDoc"); }

TEST(EDoc, NumbersDocumentsFromOneWithoutReuse) {
  // The counter outlives single documents, so it is reset here to make the numbers 1 and 2 exact
  // whatever ran before.
  spectrel::resetSerialNumbers();
  LONG first = 0, second = 0;
  // The temporary document dies at the end of this statement, yet the next one gets number 2: a
  // number is not returned when its document goes.
  newDoc()->get_DocID(&first);  // destroyed at once
  auto doc = newDoc();
  doc->get_DocID(&second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);

  // A number that is put is stored as given, with no test for uniqueness.
  ASSERT_EQ(doc->put_DocID(1), S_OK);  // a number another document had
  doc->get_DocID(&second);
  EXPECT_EQ(second, 1);
}

TEST(EDoc, StartsWithItsDefaults) {
  auto doc = newDoc();
  // The starting values all differ from the expected defaults, so a getter that returns S_OK
  // without writing its result fails the checks below.
  VARIANT_BOOL visible = 0, dirty = -1;
  DATE date = -1;
  com::Variant tag(3);
  com::ComPtr<IDispatch> ref;
  EXPECT_EQ(doc->get_Visible(&visible), S_OK);
  EXPECT_EQ(doc->get_IsDirty(&dirty), S_OK);
  EXPECT_EQ(doc->get_DocDate(&date), S_OK);
  EXPECT_EQ(doc->get_Tag(&tag), S_OK);
  EXPECT_EQ(doc->get_ObjectRef(ref.out()), S_OK);
  EXPECT_EQ(visible, VARIANT_TRUE);
  EXPECT_EQ(dirty, VARIANT_FALSE);
  EXPECT_EQ(date, 0);
  EXPECT_TRUE(tag.isEmpty());
  EXPECT_FALSE(ref);

  com::Bstr name, path;
  ASSERT_EQ(doc->get_DocName(name.out()), S_OK);
  ASSERT_EQ(doc->get_DocPath(path.out()), S_OK);
  // An unset name is an empty string, not a null BSTR, so a client can use the result without a
  // null test.
  EXPECT_FALSE(name.isNull());
  EXPECT_EQ(name.view(), "");
  EXPECT_EQ(path.view(), "");
}

TEST(EDoc, KeepsWhatIsPut) {
  auto doc = newDoc();
  ASSERT_EQ(doc->put_DocName(com::Bstr("Run 12")), S_OK);
  // A null text is accepted and reads back as an empty, non-null string.
  ASSERT_EQ(doc->put_DocDescription(nullptr), S_OK);
  ASSERT_EQ(doc->put_DocPath(com::Bstr("C:\\data\\p.mdb")), S_OK);
  ASSERT_EQ(doc->put_DocDate(36526.5), S_OK);
  ASSERT_EQ(doc->put_Tag(com::Variant(2.5)), S_OK);
  // VARIANT_TRUE is -1, but the flags are kept as raw numbers: 7 and -2 come back unchanged.
  ASSERT_EQ(doc->put_Visible(7), S_OK);
  ASSERT_EQ(doc->put_IsDirty(-2), S_OK);

  com::Bstr name, description, path;
  DATE date = 0;
  com::Variant tag;
  VARIANT_BOOL visible = 0, dirty = 0;
  doc->get_DocName(name.out());
  doc->get_DocDescription(description.out());
  doc->get_DocPath(path.out());
  doc->get_DocDate(&date);
  doc->get_Tag(&tag);
  doc->get_Visible(&visible);
  doc->get_IsDirty(&dirty);
  EXPECT_EQ(name.view(), "Run 12");
  EXPECT_FALSE(description.isNull());
  EXPECT_EQ(description.view(), "");
  EXPECT_EQ(path.view(), "C:\\data\\p.mdb");
  EXPECT_EQ(date, 36526.5);
  EXPECT_EQ(tag, com::Variant(2.5));
  EXPECT_EQ(visible, 7);
  EXPECT_EQ(dirty, -2);
}

TEST(EDoc, RefusesNullOutPointersWithTheirOwnResults) {
  auto doc = newDoc();
  // Getters split into two groups by their result for a null pointer, E_INVALIDARG for the first
  // four and E_POINTER for the rest. The split is part of the tested behaviour and follows no
  // common rule of type.
  EXPECT_EQ(doc->get_DocName(nullptr), E_INVALIDARG);
  EXPECT_EQ(doc->get_DocDate(nullptr), E_INVALIDARG);
  EXPECT_EQ(doc->get_DocDescription(nullptr), E_INVALIDARG);
  EXPECT_EQ(doc->get_Datasets(nullptr), E_INVALIDARG);
  EXPECT_EQ(doc->get_DocID(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_DocPath(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_Tag(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_Properties(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_Visible(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_ObjectRef(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_Annotations(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_IsDirty(nullptr), E_POINTER);
}

TEST(EDoc, RefusesFilledOutPointersWhereTheyMustBeEmpty) {
  auto doc = newDoc();
  auto other = newDoc();
  com::ComPtr<IDatasetCollection> datasets;
  com::ComPtr<IPropertyList> properties;
  com::ComPtr<IAnnotationCollection> annotations;
  other->get_Datasets(datasets.out());
  other->get_Properties(properties.out());
  other->get_Annotations(annotations.out());

  // These raw pointers are plain copies that own no reference. The getters must refuse them before
  // writing; a value written over them would lose track of what the caller held.
  IDatasetCollection* d = datasets.get();
  IPropertyList* p = properties.get();
  IAnnotationCollection* a = annotations.get();
  IDispatch* r = other.get();
  com::Bstr path("held");
  BSTR heldPath = path.get();
  EXPECT_EQ(doc->get_Datasets(&d), E_INVALIDARG);
  EXPECT_EQ(doc->get_Properties(&p), E_POINTER);
  EXPECT_EQ(doc->get_Annotations(&a), E_POINTER);
  EXPECT_EQ(doc->get_ObjectRef(&r), E_POINTER);
  EXPECT_EQ(doc->get_DocPath(&heldPath), E_POINTER);
  EXPECT_EQ(d, datasets.get());
  // The refused call neither freed nor replaced the string.
  EXPECT_EQ(heldPath, path.get());

  // The other texts and the date accept any out pointer that is not null.
  com::Bstr name("held");
  EXPECT_EQ(doc->get_DocName(name.out()), S_OK);
}

TEST(EDoc, HandsOutTheSameCollectionsEachTime) {
  auto doc = newDoc();
  com::ComPtr<IDatasetCollection> d1, d2;
  com::ComPtr<IPropertyList> p1, p2;
  com::ComPtr<IAnnotationCollection> a1, a2;
  doc->get_Datasets(d1.out());
  doc->get_Datasets(d2.out());
  doc->get_Properties(p1.out());
  doc->get_Properties(p2.out());
  doc->get_Annotations(a1.out());
  doc->get_Annotations(a2.out());
  // Pointer equality shows that the document keeps one collection of each kind rather than making
  // a new one per call.
  EXPECT_TRUE(d1 && d1.get() == d2.get());
  EXPECT_TRUE(p1 && p1.get() == p2.get());
  EXPECT_TRUE(a1 && a1.get() == a2.get());
}

TEST(EDoc, HoldsItsObjectRefAsIDispatch) {
  auto doc = newDoc();
  auto client = newDoc();
  ASSERT_EQ(doc->put_ObjectRef(client.get()), S_OK);
  com::ComPtr<IDispatch> held;
  ASSERT_EQ(doc->get_ObjectRef(held.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(held.get(), client.get()));
  ASSERT_EQ(doc->put_ObjectRef(nullptr), S_OK);
  // The variable still holds the client, and the getter takes just an empty pointer, so out() has
  // to let go of the old reference before the call.
  ASSERT_EQ(doc->get_ObjectRef(held.out()), S_OK);
  EXPECT_FALSE(held);
}

TEST(EDoc, KeptAliveByItsCollectionAlone) {
  long before = com::Module::lockCount();
  com::ComPtr<IDatasetCollection> datasets;
  {
    auto doc = newDoc();
    // The document's own reference ends with this block; from there on the collection alone keeps
    // the document and its other children alive.
    ASSERT_EQ(doc->get_Datasets(datasets.out()), S_OK);
  }
  EXPECT_EQ(com::Module::lockCount(), before + 4);  // the document and its three children
  LONG count = -1;
  EXPECT_EQ(datasets->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  datasets.reset();
  // Releasing the last outside reference frees all four objects, so the links between document and
  // children hold no cycle.
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(EDoc, LeavesPersistenceToItsClients) {
  auto doc = newDoc();
  LONG recId = 0;
  EXPECT_EQ(doc->ReadRS(nullptr, &recId), E_NOTIMPL);
  EXPECT_EQ(doc->WriteRS(doc.get(), nullptr), E_NOTIMPL);
}

TEST(EDoc, IsUsableByName) {
  auto doc = newDoc();
  // The lowercase name reaches the same property as DocName below.
  com::putProperty(doc.get(), "docname", com::Variant("Survey"));
  EXPECT_EQ(com::getProperty(doc.get(), "DocName").toString(), "Survey");
  com::Variant datasets = com::getProperty(doc.get(), "Datasets");
  ASSERT_EQ(datasets.type(), VT_DISPATCH);
  EXPECT_EQ(com::getProperty(datasets.pdispVal, "Count").toLong(), 0);
  com::Variant properties = com::getProperty(doc.get(), "Properties");
  com::callMethod(properties.pdispVal, "Add", {com::Variant("Operator"), com::Variant("JS")});
  EXPECT_EQ(com::getProperty(properties.pdispVal, "Count").toLong(), 1);
}

}  // namespace

namespace {

TEST(EDoc, KeepsAByReferenceTagByValue) {
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  {
    com::Variant target("text");
    // The variant referred to is destroyed at the end of this block, before the tag is read. The
    // later read works only if the document copied the text instead of keeping the reference.
    ASSERT_EQ(doc->put_Tag(com::Variant::byRef(&target)), S_OK);
  }
  com::Variant tag;
  ASSERT_EQ(doc->get_Tag(&tag), S_OK);
  EXPECT_EQ(tag, com::Variant("text"));
}

}  // namespace
