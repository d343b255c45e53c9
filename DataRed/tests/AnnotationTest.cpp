/*
 * Exercises the Annotation object through its COM interface, by typed calls and by member name. A
 * test creates its own objects, writes properties or leaves the defaults, and reads them back into
 * variables whose starting values differ from the expected ones. The serial number counter is
 * shared by the objects, so the test that expects exact numbers resets it first. The rest covers
 * null and filled out pointers, the object reference, the missing parent and the refused calls.
 */
#include <gtest/gtest.h>

#include "AnnotationImpl.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"

namespace {

com::ComPtr<IAnnotation> newAnnotation() { return com::createObject<IAnnotation>("Spectrel.Annotation"); }

TEST(Annotation, StartsWithItsDefaultsAndTheNextNumber) {
  // Without this reset the numbers would carry on from annotations created by earlier tests, and 1
  // and 2 would depend on test order.
  spectrel::resetSerialNumbers();
  auto first = newAnnotation();
  auto second = newAnnotation();
  LONG id1 = 0, id2 = 0;
  ASSERT_EQ(first->get_ID(&id1), S_OK);
  ASSERT_EQ(second->get_ID(&id2), S_OK);
  EXPECT_EQ(id1, 1);
  EXPECT_EQ(id2, 2);

  // The starting values are chosen to fail: a getter that returned S_OK without writing would
  // leave -1 where 0 is expected, or 0 where the font size should be 10.
  LONG fontSize = 0, yCoord = -1, yOffset = -1, parentType = -1;
  double beCoord = -1, xOffset = -1;
  VARIANT_BOOL visible = 0;
  EXPECT_EQ(first->get_FontSize(&fontSize), S_OK);
  EXPECT_EQ(first->get_Visible(&visible), S_OK);
  EXPECT_EQ(first->get_BeCoord(&beCoord), S_OK);
  EXPECT_EQ(first->get_YCoord(&yCoord), S_OK);
  EXPECT_EQ(first->get_XOffset(&xOffset), S_OK);
  EXPECT_EQ(first->get_YOffset(&yOffset), S_OK);
  EXPECT_EQ(first->get_ParentObjectType(&parentType), S_OK);
  EXPECT_EQ(fontSize, 10);
  EXPECT_EQ(visible, VARIANT_TRUE);
  EXPECT_EQ(beCoord, 0);
  EXPECT_EQ(yCoord, 0);
  EXPECT_EQ(xOffset, 0);
  EXPECT_EQ(yOffset, 0);
  EXPECT_EQ(parentType, 0);

  com::Bstr caption;
  ASSERT_EQ(first->get_Caption(caption.out()), S_OK);
  // A caption that was never put is an allocated text of length zero, so clients need not handle a
  // null string.
  EXPECT_FALSE(caption.isNull());
  EXPECT_EQ(caption.view(), "");
  // The 5 has to disappear: an unset tag overwrites the caller's value with an empty variant.
  com::Variant tag(5);
  ASSERT_EQ(first->get_Tag(&tag), S_OK);
  EXPECT_TRUE(tag.isEmpty());
}

TEST(Annotation, KeepsWhatIsPut) {
  auto a = newAnnotation();
  ASSERT_EQ(a->put_Caption(com::Bstr("Fe 2p")), S_OK);
  ASSERT_EQ(a->put_FontName(com::Bstr("Arial")), S_OK);
  ASSERT_EQ(a->put_Name(nullptr), S_OK);
  ASSERT_EQ(a->put_YCoord(-123456), S_OK);
  // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0). It comes back as 5 below, so the setter
  // stores the raw value without normalizing it.
  ASSERT_EQ(a->put_Visible(5), S_OK);
  ASSERT_EQ(a->put_XOffset(1.25), S_OK);
  ASSERT_EQ(a->put_ID(77), S_OK);
  // The temporary variant is destroyed at the end of this statement, so the annotation has to hold
  // its own copy for the later comparison to succeed.
  ASSERT_EQ(a->put_Tag(com::Variant("client data")), S_OK);

  com::Bstr caption, fontName, name;
  ASSERT_EQ(a->get_Caption(caption.out()), S_OK);
  ASSERT_EQ(a->get_FontName(fontName.out()), S_OK);
  ASSERT_EQ(a->get_Name(name.out()), S_OK);
  EXPECT_EQ(caption.view(), "Fe 2p");
  EXPECT_EQ(fontName.view(), "Arial");
  EXPECT_FALSE(name.isNull());  // a null text is kept as an empty one
  EXPECT_EQ(name.view(), "");

  LONG yCoord = 0, id = 0;
  VARIANT_BOOL visible = 0;
  double xOffset = 0;
  com::Variant tag;
  // These results are not asserted; a getter that failed would leave its zero or empty start value
  // and be caught by the comparisons below.
  a->get_YCoord(&yCoord);
  a->get_Visible(&visible);
  a->get_XOffset(&xOffset);
  a->get_ID(&id);
  a->get_Tag(&tag);
  EXPECT_EQ(yCoord, -123456);
  EXPECT_EQ(visible, 5);
  EXPECT_EQ(xOffset, 1.25);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(tag, com::Variant("client data"));
}

TEST(Annotation, RefusesNullOutPointers) {
  auto a = newAnnotation();
  EXPECT_EQ(a->get_Caption(nullptr), E_POINTER);
  EXPECT_EQ(a->get_FontSize(nullptr), E_POINTER);
  EXPECT_EQ(a->get_Tag(nullptr), E_POINTER);
  EXPECT_EQ(a->get_Parent(nullptr), E_POINTER);
  EXPECT_EQ(a->get_ObjectRef(nullptr), E_POINTER);
  EXPECT_EQ(a->get_BeCoord(nullptr), E_POINTER);
}

TEST(Annotation, HoldsItsObjectRefAndRefusesAFilledOutPointer) {
  auto a = newAnnotation();
  com::ComPtr<IDispatch> none;
  ASSERT_EQ(a->get_ObjectRef(none.out()), S_OK);
  EXPECT_FALSE(none);

  // A second annotation serves as the client object, since the property takes an IDispatch.
  auto client = newAnnotation();
  ASSERT_EQ(a->put_ObjectRef(client.get()), S_OK);
  com::ComPtr<IDispatch> held;
  ASSERT_EQ(a->get_ObjectRef(held.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(held.get(), client.get()));

  // This plain pointer borrows the reference of held. The getter must refuse it and leave it as it
  // was, because overwriting it would lose the only record of a reference.
  IDispatch* filled = held.get();
  EXPECT_EQ(a->get_ObjectRef(&filled), E_POINTER);
  EXPECT_EQ(filled, held.get());

  // Other getters accept an out pointer that already holds something.
  com::Bstr caption("old");
  EXPECT_EQ(a->get_Caption(caption.out()), S_OK);

  ASSERT_EQ(a->put_ObjectRef(nullptr), S_OK);
  // The getter refuses filled pointers, so this call succeeds only because out() empties held
  // before handing out its address.
  ASSERT_EQ(a->get_ObjectRef(held.out()), S_OK);
  EXPECT_FALSE(held);
}

TEST(Annotation, HasNoParentOutsideACollection) {
  auto a = newAnnotation();
  // The invalid address shows that get_Parent overwrites the out pointer without reading or
  // releasing it, unlike get_ObjectRef, which would refuse it.
  IDispatch* parent = reinterpret_cast<IDispatch*>(0x1);
  ASSERT_EQ(a->get_Parent(&parent), S_OK);
  EXPECT_EQ(parent, nullptr);
}

TEST(Annotation, LeavesPersistenceToItsClients) {
  auto a = newAnnotation();
  LONG recId = 0;
  EXPECT_EQ(a->ReadRS(nullptr, &recId), E_NOTIMPL);
  EXPECT_EQ(a->WriteRS(nullptr, &recId), E_NOTIMPL);
}

TEST(Annotation, RefusesAggregation) {
  auto outer = newAnnotation();
  com::ComPtr<IUnknown> inner;
  EXPECT_EQ(CoCreateInstance(CLSID_Annotation, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()),
            CLASS_E_NOAGGREGATION);
}

TEST(Annotation, IsUsableByName) {
  auto a = newAnnotation();
  // Names are matched without regard to case: caption is written here and Caption is read back.
  com::putProperty(a.get(), "caption", com::Variant("C 1s"));
  com::putProperty(a.get(), "FontSize", com::Variant(12));
  EXPECT_EQ(com::getProperty(a.get(), "Caption").toString(), "C 1s");
  EXPECT_EQ(com::getProperty(a.get(), "fontsize").toLong(), 12);
  EXPECT_EQ(com::getProperty(a.get(), "Visible").toBool(), true);
}

}  // namespace

namespace {

TEST(Annotation, KeepsAByReferenceTagByValue) {
  auto a = com::createObject<IAnnotation>("Spectrel.Annotation");
  {
    // The variant referred to dies with this inner block, before the tag is read. Getting 42
    // afterwards means that put_Tag followed the reference and stored the value itself.
    com::Variant target(42);
    ASSERT_EQ(a->put_Tag(com::Variant::byRef(&target)), S_OK);
  }
  com::Variant tag;
  ASSERT_EQ(a->get_Tag(&tag), S_OK);
  EXPECT_EQ(tag, com::Variant(42));
}

}  // namespace
