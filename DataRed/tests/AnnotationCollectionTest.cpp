/*
 * Tests annotation collections through the COM interfaces that clients use. The first tests try
 * different kinds of owner and check who becomes the parent and how a refusal is worded. The
 * fixture then gives each test a fresh document with its annotation list, to cover lookup,
 * removal, lifetime, enumeration and calls by name. The tests pin exact result codes and messages,
 * so a reworded error text fails here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AnnotationCollectionImpl.h"
#include "spectreltesting/ObjectProbes.h"
#include "SpectrelModule.h"

namespace {

// A collection whose owner is none of a dataset, a peak or a document.
TEST(AnnotationCollection, RefusesAnOwnerOfAnotherKind) {
  // An annotation serves as the owner, since it is none of the three kinds the collection knows.
  auto stranger = com::createObject<IAnnotation>("Spectrel.Annotation");
  auto list = spectrel::createOwnedChild<TAnnotationCollectionImpl>(stranger.get(), 0);
  auto a = com::createObject<IAnnotation>("Spectrel.Annotation");

  EXPECT_EQ(list->Add(a.get()), E_FAIL);
  EXPECT_EQ(takeErrorText(), "Annotation Collection Add: parent type confused");
  // The annotation was never added, yet the error names the owner's kind: that check comes before
  // the one for membership.
  EXPECT_EQ(list->Remove(a.get()), E_FAIL);
  EXPECT_EQ(takeErrorText(), "Annotation Collection Remove(): parent type confused");
  LONG count = -1;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  spectrel::releaseOwnedChild(list);
}

com::ComPtr<IAnnotation> newAnnotation(const char* name = "") {
  auto a = com::createObject<IAnnotation>("Spectrel.Annotation");
  a->put_Name(com::Bstr(name));
  return a;
}

std::string nameOf(IAnnotation* a) {
  com::Bstr name;
  a->get_Name(name.out());
  return name.str();
}

// Fetches the list by property name, so one helper serves documents, datasets and peaks without
// knowing their interfaces.
com::ComPtr<IAnnotationCollection> annotationsOf(IDispatch* owner) {
  com::Variant list = com::getProperty(owner, "Annotations");
  return com::ComPtr<IDispatch>(list.pdispVal).query<IAnnotationCollection>();
}

LONG countOf(IAnnotationCollection* list) {
  // Starts at -1, which no real count equals, so a getter that leaves it unset is noticed.
  LONG count = -1;
  EXPECT_EQ(list->get_Count(&count), S_OK);
  return count;
}

// The refusal of an annotation that has an owner names the kind of the collection's owner.
TEST(AnnotationCollection, ParentRefusalNamesTheOwnerKind) {
  struct Case {
    const char* progId;
    const char* text;
  };
  const Case cases[] = {
      {"Spectrel.EDoc", "You cannot add a annotation with a parent to a IEDoc's collection of annotations."},
      {"Spectrel.SpectrumDataset",
       "You cannot add a annotation with a parent to a spectrum dataset's collection of annotations."},
      {"Spectrel.Peak", "You cannot add a annotation with a parent to a peak's collection of annotations."},
  };
  // Gives the annotation its parent. Each collection in the table must then refuse it and stay
  // empty.
  auto holder = com::createObject<IDispatch>("Spectrel.EDoc");
  auto owned = newAnnotation();
  ASSERT_EQ(annotationsOf(holder.get())->Add(owned.get()), S_OK);
  for (const auto& c : cases) {
    auto owner = com::createObject<IDispatch>(c.progId);
    auto list = annotationsOf(owner.get());
    EXPECT_EQ(list->Add(owned.get()), DISP_E_EXCEPTION) << c.progId;
    // Takes the whole error record, because both its text and its interface id are checked.
    auto info = com::takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, c.text);
    EXPECT_EQ(info->iid, IID_IAnnotationCollection);
    EXPECT_EQ(countOf(list.get()), 0);
  }
}

TEST(AnnotationCollection, AddMakesTheOwnerTheParent) {
  for (const char* progId : {"Spectrel.EDoc", "Spectrel.SpectrumDataset", "Spectrel.Peak"}) {
    auto owner = com::createObject<IDispatch>(progId);
    auto a = newAnnotation();
    ASSERT_EQ(annotationsOf(owner.get())->Add(a.get()), S_OK) << progId;
    com::ComPtr<IDispatch> parent;
    ASSERT_EQ(a->get_Parent(parent.out()), S_OK);
    // Compares object identity, as the two pointers may be different interfaces of one object.
    EXPECT_TRUE(com::isSameObject(parent.get(), owner.get())) << progId;
  }
}

class DocAnnotationsTest : public testing::Test {
 protected:
  void SetUp() override {
    doc = com::createObject<IEDoc>("Spectrel.EDoc");
    ASSERT_EQ(doc->get_Annotations(list.out()), S_OK);
  }
  // Returns the annotation so that a test can go on using it after it has joined the list.
  com::ComPtr<IAnnotation> add(const char* name) {
    auto a = newAnnotation(name);
    EXPECT_EQ(list->Add(a.get()), S_OK);
    return a;
  }

  com::ComPtr<IEDoc> doc;
  com::ComPtr<IAnnotationCollection> list;
};

TEST_F(DocAnnotationsTest, AddingTwiceMeetsTheParentTestFirst) {
  auto a = add("a");
  // The first Add already set a parent, so the second meets the same refusal as an annotation
  // owned elsewhere, and the count stays 1.
  EXPECT_EQ(list->Add(a.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "You cannot add a annotation with a parent to a IEDoc's collection of annotations.");
  EXPECT_EQ(countOf(list.get()), 1);
}

TEST_F(DocAnnotationsTest, NullIsIgnored) {
  add("a");
  EXPECT_EQ(list->Add(nullptr), S_OK);
  EXPECT_EQ(list->Remove(nullptr), S_OK);
  EXPECT_EQ(countOf(list.get()), 1);
}

TEST_F(DocAnnotationsTest, ItemByPositionOrName) {
  auto first = add("peak label");
  auto second = add("note");
  auto third = add("note");
  struct Case {
    com::Variant index;
    HRESULT hr;
    IAnnotation* found;
  };
  // Positions start at 1, but 0 and -1 also answer the first member, while 4 is past the end of
  // three. A name finds the first of two equal ones and must match in letter case. A
  // floating-point index is refused even when it is whole.
  const Case cases[] = {
      {com::Variant(0), S_OK, first.get()},         {com::Variant(-1), S_OK, first.get()},
      {com::Variant(short(2)), S_OK, second.get()}, {com::Variant(3), S_OK, third.get()},
      {com::Variant(4), E_FAIL, nullptr},           {com::Variant("note"), S_OK, second.get()},
      {com::Variant("Note"), E_FAIL, nullptr},      {com::Variant(1.0), E_INVALIDARG, nullptr},
  };
  for (const auto& c : cases) {
    com::ComPtr<IAnnotation> found;
    EXPECT_EQ(list->get_Item(c.index, found.out()), c.hr) << c.index.vt;
    EXPECT_EQ(found.get(), c.found);
  }
  EXPECT_EQ(list->get_Item(com::Variant(1), nullptr), E_POINTER);
}

TEST_F(DocAnnotationsTest, RemoveFreesTheAnnotationFromItsOwner) {
  auto kept = add("kept");
  auto a = add("removed");
  ASSERT_EQ(list->Remove(a.get()), S_OK);
  com::ComPtr<IDispatch> parent;
  ASSERT_EQ(a->get_Parent(parent.out()), S_OK);
  EXPECT_FALSE(parent);
  EXPECT_EQ(countOf(list.get()), 1);

  // A second removal fails because the annotation no longer belongs to the list, unlike null,
  // which is ignored.
  EXPECT_EQ(list->Remove(a.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "Removal from Collection: object does not belong to this collection");

  // Free again: it can join the collection of a dataset.
  auto dataset = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  EXPECT_EQ(annotationsOf(dataset.get())->Add(a.get()), S_OK);
}

TEST_F(DocAnnotationsTest, AnAnnotationAloneKeepsTheDocumentAlive) {
  // Taken after SetUp, so the document and its three children are already counted.
  long before = com::Module::lockCount();
  auto a = add("a");
  // With both fixture pointers released, only the annotation still leads to the document.
  list.reset();
  doc.reset();
  EXPECT_EQ(com::Module::lockCount(), before + 1);  // the document, its three children and the annotation live on
  com::ComPtr<IDispatch> parent;
  ASSERT_EQ(a->get_Parent(parent.out()), S_OK);
  ASSERT_TRUE(parent);
  // Reading a property shows that the parent is still a working document and not just a non-null
  // pointer.
  EXPECT_EQ(com::getProperty(parent.get(), "DocID").type(), VT_I4);
  // This pointer also holds the document, so it must go before the final count.
  parent.reset();
  a.reset();
  // The annotation added one to the count; releasing it takes that one away together with the
  // document and its three children, which leaves four fewer than before.
  EXPECT_EQ(com::Module::lockCount(), before - 4);
}

TEST_F(DocAnnotationsTest, EnumeratorKeepsTheMembersOfItsStart) {
  add("a");
  auto b = add("b");
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(list->get__NewEnum(unknown.out()), S_OK);
  // Both changes come after the enumerator was made: it must still yield the removed "b" and must
  // not show "c".
  ASSERT_EQ(list->Remove(b.get()), S_OK);
  add("c");
  auto e = unknown.query<IEnumVARIANT>();
  std::vector<std::string> seen;
  com::Variant v;
  while (e->Next(1, &v, nullptr) == S_OK) {
    ASSERT_EQ(v.vt, VT_DISPATCH);
    seen.push_back(nameOf(com::ComPtr<IDispatch>(v.pdispVal).query<IAnnotation>().get()));
    // Releases the member just seen, since Next writes into the variant without freeing what it
    // held.
    v.clear();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list->get__NewEnum(nullptr), E_POINTER);
}

TEST_F(DocAnnotationsTest, IsUsableByName) {
  auto a = newAnnotation("late");
  // Goes through the dispatch interface as a script would, so the names and the conversion of
  // arguments are tested too.
  com::callMethod(list.get(), "Add", {com::Variant(static_cast<IDispatch*>(a.get()))});
  EXPECT_EQ(com::getProperty(list.get(), "Count").toLong(), 1);
  com::Variant found = com::getProperty(list.get(), "Item", {com::Variant("late")});
  ASSERT_EQ(found.type(), VT_DISPATCH);
  EXPECT_TRUE(com::isSameObject(found.pdispVal, a.get()));
}

}  // namespace
