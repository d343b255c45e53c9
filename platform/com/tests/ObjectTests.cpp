/*
 * Checks how an object made from TestObject answers queries, counts references, holds the module
 * lock count and is traced back to its C++ implementation. The first group of tests uses objects
 * that stand alone. The second places a TestObject inside Outer, which keeps the inner object's
 * own IUnknown and forwards queries to it; interfaces obtained that way count on the outer object,
 * whose last Release lets the inner one go. TestObject::live and the lock count are shared by all
 * tests, so they are compared with values taken at the start.
 */
#include <gtest/gtest.h>

#include "comtesting/TestObject.h"

namespace {

using com::ComPtr;
using comtest::TestObject;

// An implementation of the same interfaces that is not a TestObject.
class OtherTest : public com::Object<com::Dual<ITestEx>> {
 public:
  // The tests only ask which class implements the object and never call these members, so each
  // just returns E_NOTIMPL.
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Count(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Count(LONG) override { return E_NOTIMPL; }
  HRESULT Describe(LONG, VARIANT, LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT Twice(LONG*) override { return E_NOTIMPL; }
  HRESULT Add(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT Fail(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Item(VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Item(VARIANT, VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Peer(IDispatch**) override { return E_NOTIMPL; }
  HRESULT putref_Peer(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_Mode(TestMode*) override { return E_NOTIMPL; }
  HRESULT put_Mode(TestMode) override { return E_NOTIMPL; }
  HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  HRESULT Scale(double, VARIANT*) override { return E_NOTIMPL; }
};

// An outer object that aggregates a TestObject and exposes its interfaces as its own.
class Outer final : public IUnknown {
 public:
  static inline int live = 0;
  Outer() { ++live; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // The aggregate has a single identity, so IUnknown is answered here. Forwarding it would hand
    // out the inner object's own unknown, a second identity with a separate count.
    if (riid == IUnknown::iid) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // An inner interface does its counting on this outer object, so the query has already raised
    // refs. An AddRef here would count the same pointer twice.
    return inner->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ULONG n = --refs;
    // While the inner object goes, it may still add and drop a reference here. Starting from 1
    // that runs 1, 2, 1; starting from 0 it would reach 0 again and delete this object a second
    // time.
    if (n == 0) {
      refs = 1;  // stable while the inner object goes
      inner.reset();
      delete this;
    }
    return n;
  }
  // Starts at 1 for the creator, who passes that reference on with ComPtr::attach.
  ULONG refs = 1;
  // The inner object's own unknown, not a delegating interface. A delegating one would count on
  // this object and keep it alive for ever.
  ComPtr<IUnknown> inner;

 private:
  // Private, so that the object can only be deleted through Release and cannot be put on the
  // stack.
  ~Outer() { --live; }
};

// An outer unknown with its aggregated TestObject.
ComPtr<IUnknown> newAggregate(Outer*& outer) {
  // The caller's outer is a plain pointer without a reference, usable only while the returned
  // pointer or another reference keeps the object alive.
  outer = new Outer;
  HRESULT hr = com::createAggregatable<TestObject>(outer, IUnknown::iid, outer->inner.outVoid());
  EXPECT_EQ(hr, S_OK);
  // attach takes over the reference from construction without adding one, so refs is still 1 on
  // return.
  return ComPtr<IUnknown>::attach(outer);
}

TEST(Object, AnswersEachInterfaceAndItsBases) {
  auto test = comtest::newTestObject<ITestEx>();
  for (const IID* iid : {&IUnknown::iid, &IDispatch::iid, &ITest::iid, &ITestEx::iid, &ISupportErrorInfo::iid,
                         &IConnectionPointContainer::iid}) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(test->QueryInterface(*iid, p.outVoid()), S_OK) << com::toString(*iid);
    EXPECT_TRUE(p);
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(test->QueryInterface(IClassFactory::iid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(test->QueryInterface(ITest::iid, nullptr), E_POINTER);
}

TEST(Object, InterfacePointersCallTheirOwnMembers) {
  auto test = comtest::newTestObject<ITestEx>();
  // Each interface pointer may have its own address and method table, so a real call through it
  // shows that the query returned the right one.
  ComPtr<ITest> asBase = test.query<ITest>();
  ASSERT_TRUE(asBase);
  LONG sum = 0;
  ASSERT_EQ(asBase->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);
  auto info = test.query<ISupportErrorInfo>();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(ITestEx::iid), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IClassFactory::iid), S_FALSE);
}

TEST(Object, IdentityIsTheSameFromEveryInterface) {
  auto test = comtest::newTestObject<ITestEx>();
  ComPtr<IUnknown> fromTest = test.query<IUnknown>();
  // Pointers to different interfaces of one object may differ. COM promises equal addresses only
  // for IUnknown, so both routes are taken back to it before comparing.
  ComPtr<IUnknown> fromInfo = test.query<ISupportErrorInfo>().query<IUnknown>();
  ComPtr<IUnknown> fromContainer = test.query<IConnectionPointContainer>().query<IUnknown>();
  EXPECT_EQ(fromTest.get(), fromInfo.get());
  EXPECT_EQ(fromTest.get(), fromContainer.get());
  EXPECT_TRUE(com::isSameObject(test.query<ISupportErrorInfo>(), test));
  // The temporary object lives to the end of the statement, so two objects exist at once and
  // cannot share an address.
  EXPECT_FALSE(com::isSameObject(test, comtest::newTestObject<ITestEx>()));
}

TEST(Object, ReferencesKeepTheObjectAliveUntilTheLastRelease) {
  int before = TestObject::live;
  // Raw pointers are used so that the results of Release can be read: creation gives 1, the query
  // makes it 2, and the two releases return 1 and 0.
  ITest* raw = nullptr;
  ASSERT_EQ(com::createInstance<TestObject>(ITest::iid, reinterpret_cast<void**>(&raw)), S_OK);
  EXPECT_EQ(TestObject::live, before + 1);
  ISupportErrorInfo* info = nullptr;
  ASSERT_EQ(raw->QueryInterface(ISupportErrorInfo::iid, reinterpret_cast<void**>(&info)), S_OK);
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(TestObject::live, before + 1);
  EXPECT_EQ(info->Release(), 0u);
  EXPECT_EQ(TestObject::live, before);
}

TEST(Object, CreationForAnUnansweredInterfaceLeavesNothing) {
  int before = TestObject::live;
  void* p = reinterpret_cast<void*>(1);
  // The caller receives no pointer and so could never release an object left over from the failed
  // query.
  EXPECT_EQ(com::createInstance<TestObject>(IClassFactory::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(TestObject::live, before);
}

TEST(Object, ModuleLockCountFollowsLiveObjects) {
  long before = com::Module::lockCount();
  {
    auto test = comtest::newTestObject<ITest>();
    EXPECT_GT(com::Module::lockCount(), before);
    ComPtr<IUnknown> enumerator;
    ASSERT_EQ(test->get__NewEnum(enumerator.out()), S_OK);
    // The object accounts for at least one lock, so a count above before + 1 shows that the
    // enumerator holds the module too.
    EXPECT_GT(com::Module::lockCount(), before + 1);
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(Object, ErrorInformationLeftOnTheThreadHoldsNoModuleLock) {
  long before = com::Module::lockCount();
  // If this counted, a thread that never fetched its last error would keep the module from being
  // unloaded.
  com::setErrorInfo({"left behind", "test", ITest::iid});
  EXPECT_EQ(com::Module::lockCount(), before);
  // Also takes the information off the thread, so that it does not reach the next test.
  EXPECT_TRUE(com::takeErrorInfo());
}

TEST(Object, ImplementationOfRecognisesOwnObjects) {
  auto test = comtest::newTestObject<ITest>();
  TestObject* impl = com::implementationOf<TestObject>(test);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(static_cast<ITest*>(impl), test.get());
  // Compared again after the next call. The temporary interface pointer is released at the end of
  // its statement, so any rise would come from implementationOf itself.
  ULONG refs = impl->refCount();
  EXPECT_EQ(com::implementationOf<TestObject>(test.query<ISupportErrorInfo>()), impl);
  EXPECT_EQ(impl->refCount(), refs) << "the query holds no reference";
}

TEST(Object, ImplementationOfRefusesForeignObjects) {
  ComPtr<ITestEx> other;
  ASSERT_EQ(com::createInstance<OtherTest>(ITestEx::iid, other.outVoid()), S_OK);
  EXPECT_EQ(com::implementationOf<TestObject>(other), nullptr);
  EXPECT_NE(com::implementationOf<OtherTest>(other), nullptr);

  // Unlike OtherTest this does not derive from com::Object and refuses each query, so
  // implementationOf has to cope with a failing QueryInterface.
  struct Plain final : IUnknown {
    HRESULT QueryInterface(REFIID, void** ppv) override { return (*ppv = nullptr, E_NOINTERFACE); }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  } plain;
  EXPECT_EQ(com::implementationOf<TestObject>(&plain), nullptr);
  EXPECT_EQ(com::implementationOf<TestObject>(nullptr), nullptr);
}

TEST(Aggregation, InterfacesDelegateToTheOuterObject) {
  Outer* outer = nullptr;
  ComPtr<IUnknown> holder = newAggregate(outer);
  ASSERT_TRUE(outer->inner);
  EXPECT_NE(outer->inner.get(), static_cast<IUnknown*>(outer));

  ComPtr<ITest> test = holder.query<ITest>();
  ASSERT_TRUE(test);
  // One reference belongs to holder and one to test.
  EXPECT_EQ(outer->refs, 2u) << "the inner interface counts on the outer object";
  test->AddRef();
  EXPECT_EQ(outer->refs, 3u);
  test->Release();

  ComPtr<IUnknown> identity;
  ASSERT_EQ(test->QueryInterface(IUnknown::iid, identity.outVoid()), S_OK);
  EXPECT_EQ(identity.get(), static_cast<IUnknown*>(outer)) << "the aggregate's identity is the outer object";

  ComPtr<ISupportErrorInfo> info;
  EXPECT_EQ(test->QueryInterface(ISupportErrorInfo::iid, info.outVoid()), S_OK);
  LONG sum = 0;
  EXPECT_EQ(test->Add(20, 22, &sum), S_OK);
  EXPECT_EQ(sum, 42);
}

TEST(Aggregation, TheInnerUnknownControlsTheInnerLifetime) {
  int liveBefore = TestObject::live;
  long locksBefore = com::Module::lockCount();
  Outer* outer = nullptr;
  ComPtr<IUnknown> holder = newAggregate(outer);
  EXPECT_EQ(TestObject::live, liveBefore + 1);
  {
    ComPtr<ITest> test = holder.query<ITest>();
    test.reset();
  }
  EXPECT_EQ(TestObject::live, liveBefore + 1) << "releasing a delegating interface leaves the inner object";
  // The inner unknown has a count of its own, here 1 for outer->inner, which does not move the
  // outer object's count.
  EXPECT_EQ(outer->inner->AddRef(), 2u);
  EXPECT_EQ(outer->inner->Release(), 1u);
  // Drops the last reference, so Outer releases the inner object and deletes itself. The outer
  // pointer must not be used after this; the checks below read only static counts.
  holder.reset();
  EXPECT_EQ(Outer::live, 0);
  EXPECT_EQ(TestObject::live, liveBefore);
  EXPECT_EQ(com::Module::lockCount(), locksBefore);
}

TEST(Aggregation, AnAggregateMayOnlyBeAskedForIUnknown) {
  int before = TestObject::live;
  Outer* outer = new Outer;
  // Takes over the first reference, so the outer object is freed at the end of the test although
  // the creation is refused.
  ComPtr<IUnknown> holder = ComPtr<IUnknown>::attach(outer);
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(com::createAggregatable<TestObject>(outer, ITest::iid, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(TestObject::live, before);
}

TEST(Aggregation, WithoutAnOuterObjectItIsAnOrdinaryObject) {
  ComPtr<ITest> test;
  ASSERT_EQ(com::createAggregatable<TestObject>(nullptr, ITest::iid, test.outVoid()), S_OK);
  EXPECT_TRUE(com::isSameObject(test, test.query<ISupportErrorInfo>()));
}

TEST(Aggregation, ImplementationOfFindsTheInnerObjectThroughTheOuter) {
  Outer* outer = nullptr;
  ComPtr<IUnknown> holder = newAggregate(outer);
  TestObject* impl = com::implementationOf<TestObject>(holder);
  ASSERT_NE(impl, nullptr);
  // Only holder counts: the search through the outer object gave back whatever reference it took.
  EXPECT_EQ(outer->refs, 1u);
  // Written through the C++ pointer and read through the interface, which shows that both reach
  // the same object. Item counts from 1, so Item 1 is element 0 here.
  impl->items()[0] = com::Variant("changed");
  EXPECT_EQ(com::getProperty(holder.query<ITest>(), "Item", {1}).toString(), "changed");
}

}  // namespace
