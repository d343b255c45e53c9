/*
 * Checks the class information an object reports for entries of TestLib_coclasses, chosen by
 * template index. Entry 0 has a default event source and entry 1 has none, which covers both
 * outcomes of GetGUID.
 */
#include <gtest/gtest.h>

#include "com/Com.h"
#include "interfaces/TestLib.h"

namespace {

template <std::size_t Index>
class Described : public com::Object<com::ProvidesClassInfo<TestLib_coclasses, Index>> {};

template <std::size_t Index>
com::ComPtr<IProvideClassInfo2> classInfoOf() {
  // The returned pointer holds its own reference, so the object outlives this local. EXPECT is
  // used because gtest's ASSERT macros need a function returning void; callers assert the result
  // instead.
  com::ComPtr<IUnknown> object;
  EXPECT_EQ(S_OK, com::createInstance<Described<Index>>(IUnknown::iid, object.outVoid()));
  return object.template query<IProvideClassInfo2>();
}

TEST(ClassInfo, DescribesTheCoclassAndItsDefaultSource) {
  auto info = classInfoOf<0>();
  ASSERT_TRUE(info);
  GUID source;
  EXPECT_EQ(S_OK, info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
  EXPECT_EQ(DIID__ITestEvents, source);
  EXPECT_EQ(E_INVALIDARG, info->GetGUID(99, &source));

  com::ComPtr<ITypeInfo> typeInfo;
  ASSERT_EQ(S_OK, info->GetClassInfo(typeInfo.out()));
  GUID clsid;
  ASSERT_EQ(S_OK, typeInfo->GetGuid(&clsid));
  EXPECT_EQ(CLSID_Test, clsid);
  com::Bstr name;
  ASSERT_EQ(S_OK, typeInfo->GetName(name.out()));
  EXPECT_EQ("Test", name.str());
  EXPECT_TRUE(info.query<IProvideClassInfo>());
}

TEST(ClassInfo, ClassWithoutEventsHasNoDefaultSource) {
  auto info = classInfoOf<1>();
  ASSERT_TRUE(info);
  GUID source;
  EXPECT_EQ(E_FAIL, info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
  // A failed lookup still clears the output, so the caller never reads an uninitialised GUID.
  EXPECT_EQ(GUID_NULL, source);
}

}  // namespace
