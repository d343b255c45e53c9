/*
 * Runs a ServerModule over four class entries, all made from TestObject, and checks how it hands
 * out class objects, creates instances, counts locks and writes its registry records. The fixture
 * builds a new module for each test. While that module lives, its classes can be created and
 * looked up without being registered; after module.reset() only the records left by registerServer
 * can answer. TestObject::live and the module lock count are static, so an object that outlives
 * its test would disturb later ones.
 */
#include <gtest/gtest.h>

#include "comtesting/TestObject.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "testing/Threads.h"

namespace {

using com::ComPtr;
using comtest::TestObject;

constexpr CLSID kAliasClsid = com::makeGuid("3B1F6A32-8C4D-4E71-9A55-0D2C7E9B1A01");
constexpr CLSID kSharedClsid = com::makeGuid("3B1F6A33-8C4D-4E71-9A55-0D2C7E9B1A01");
constexpr CLSID kUnknownClsid = com::makeGuid("3B1F6A3F-8C4D-4E71-9A55-0D2C7E9B1A01");
constexpr const char* kLibraryPath = "/opt/tarnex/lib/libTestLib.so";

std::vector<com::ClassEntry> testClasses() {
  std::vector<com::ClassEntry> classes(4);
  classes[0] = {CLSID_Test, "TestLib.Test", "Test Class", com::aggregatableCreator<TestObject>()};
  classes[1] = {CLSID_PlainTest, "TestLib.PlainTest", "Plain Test Class", com::plainCreator<TestObject>()};
  // The last field names CLSID_Test as the class this one is registered as, so registration writes
  // no CLSID key for the alias.
  classes[2] = {kAliasClsid, "", "", com::plainCreator<TestObject>(), CLSID_Test};
  // The creator keeps the one object it makes, and that object goes only when the module does.
  classes[3] = {kSharedClsid, "", "", com::singletonCreator<TestObject>()};
  return classes;
}

std::optional<std::string> classesRootValue(const std::string& path, const char* name = "") {
  // A missing key gives nullopt, which equals no string, so a single EXPECT_EQ on the result
  // checks both that the key exists and what it holds.
  auto key = registry::Key::open(HKEY_CLASSES_ROOT, path);
  return key ? key->readString(name) : std::nullopt;
}

class Module : public testing::MachineRootTest {
 protected:
  // Uses EXPECT_EQ because the ASSERT macros can only stand in functions that return void. A
  // failed lookup is therefore recorded and the test carries on with whatever pointer came back.
  ComPtr<IClassFactory> factoryOf(REFCLSID clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(module->getClassObject(clsid, IClassFactory::iid, factory.outVoid()), S_OK);
    return factory;
  }

  // Held by pointer so that a test can destroy the module halfway, either to release the singleton
  // or to force a lookup through the registry.
  std::unique_ptr<com::ServerModule> module =
      std::make_unique<com::ServerModule>(com::TypeLibrary{"TestLib", LIBID_TestLib, 1, 0}, testClasses());
};

TEST_F(Module, ClassObjectsAreMadeOnceForKnownClasses) {
  ComPtr<IClassFactory> first = factoryOf(CLSID_Test);
  ComPtr<IClassFactory> again = factoryOf(CLSID_Test);
  EXPECT_EQ(first.get(), again.get());
  EXPECT_NE(first.get(), factoryOf(CLSID_PlainTest).get());
  // Starts as a non-null marker, so the null check below proves that the failing call cleared the
  // pointer itself.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(module->getClassObject(kUnknownClsid, IClassFactory::iid, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(Module, ThreadsAskingAtOnceShareOneClassObjectAndOneSingleton) {
  constexpr int kThreads = 8;
  // Taken before any thread starts; the shared class may add just one object to it, however many
  // threads ask.
  const int liveBefore = TestObject::live;
  std::vector<ComPtr<IClassFactory>> factories(kThreads);
  std::vector<ComPtr<IUnknown>> objects(kThreads);
  // Both vectors have their full size beforehand and each thread writes only to its own slot, so
  // the lambda needs no lock.
  testing::runTogether(kThreads, [&](int i) {
    if (SUCCEEDED(module->getClassObject(kSharedClsid, IClassFactory::iid, factories[i].outVoid())))
      factories[i]->CreateInstance(nullptr, IUnknown::iid, objects[i].outVoid());
  });
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(factories[i].get(), factories[0].get());
    EXPECT_EQ(objects[i].get(), objects[0].get());
  }
  // Without this check eight failed creations would pass the loop above, since null equals null.
  EXPECT_NE(objects[0].get(), nullptr);
  EXPECT_EQ(TestObject::live, liveBefore + 1);
}

TEST_F(Module, FactoriesCreateObjectsAndRefuseAggregationWhereNotSupported) {
  ComPtr<ITest> plain;
  ASSERT_EQ(factoryOf(CLSID_PlainTest)->CreateInstance(nullptr, ITest::iid, plain.outVoid()), S_OK);
  LONG sum = 0;
  EXPECT_EQ(plain->Add(1, 2, &sum), S_OK);

  IUnknown* outer = plain;  // any unknown will do: creation is refused before it is used
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(factoryOf(CLSID_PlainTest)->CreateInstance(outer, IUnknown::iid, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  // p is already null from the call before, so only the result code is checked here.
  EXPECT_EQ(factoryOf(kSharedClsid)->CreateInstance(outer, IUnknown::iid, &p), CLASS_E_NOAGGREGATION);
}

TEST_F(Module, AnAggregatableClassAcceptsAnOuterObject) {
  // Lives on the stack, so AddRef and Release return fixed counts and never delete it.
  struct Outer final : IUnknown {
    HRESULT QueryInterface(REFIID, void** ppv) override { return (*ppv = nullptr, E_NOINTERFACE); }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  } outer;
  // Declared after outer and so destroyed before it; the inner object is released while its outer
  // object still exists.
  ComPtr<IUnknown> inner;
  ASSERT_EQ(factoryOf(CLSID_Test)->CreateInstance(&outer, IUnknown::iid, inner.outVoid()), S_OK);
  // The caller must receive the inner object's own unknown, because that is the pointer through
  // which an outer object controls the inner one.
  EXPECT_NE(inner.get(), static_cast<IUnknown*>(&outer));
  void* p = nullptr;
  // With an outer object, only IUnknown may be asked for at creation; the same class gives out
  // ITest when the outer pointer is null.
  EXPECT_EQ(factoryOf(CLSID_Test)->CreateInstance(&outer, ITest::iid, &p), CLASS_E_NOAGGREGATION);
}

TEST_F(Module, SingletonClassHandsOutOneObject) {
  ComPtr<ITest> a, b;
  ASSERT_EQ(factoryOf(kSharedClsid)->CreateInstance(nullptr, ITest::iid, a.outVoid()), S_OK);
  ASSERT_EQ(factoryOf(kSharedClsid)->CreateInstance(nullptr, ITest::iid, b.outVoid()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  // The singleton is already made and counted here. Releasing a and b must leave the figure as it
  // is, and destroying the module must lower it by one.
  int live = TestObject::live;
  a.reset();
  b.reset();
  EXPECT_EQ(TestObject::live, live) << "the class keeps its one object";
  module.reset();
  EXPECT_EQ(TestObject::live, live - 1) << "until the module goes";
}

TEST_F(Module, LockServerAndLiveObjectsHoldTheModule) {
  // Has to be 0, or the canUnloadNow check that follows would see locks which this test did not
  // take.
  long before = com::Module::lockCount();
  EXPECT_EQ(before, 0) << "a test before this one left objects alive";
  EXPECT_EQ(module->canUnloadNow(), S_OK);
  auto factory = factoryOf(CLSID_Test);
  EXPECT_EQ(module->canUnloadNow(), S_OK) << "a class object alone does not hold the module";
  // Each LockServer(TRUE) needs its LockServer(FALSE): the count goes from 0 to 1 and back, and
  // canUnloadNow answers S_FALSE in between.
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before + 1);
  EXPECT_EQ(module->canUnloadNow(), S_FALSE);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(com::Module::lockCount(), before);
  {
    // The inner block ends the object's life, so the last check sees the module free again
    // although factory is still held.
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.outVoid()), S_OK);
    EXPECT_EQ(module->canUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(module->canUnloadNow(), S_OK);
}

TEST_F(Module, RegistrationWritesTheClassesRecords) {
  // The path is only stored as text under InprocServer32; nothing in this test loads the library.
  ASSERT_EQ(module->registerServer(kLibraryPath), S_OK);
  const std::string clsid = com::toString(CLSID_Test);
  const std::string key = "CLSID\\" + clsid;
  EXPECT_EQ(classesRootValue(key), "Test Class");
  EXPECT_EQ(classesRootValue(key + "\\InprocServer32"), kLibraryPath);
  EXPECT_EQ(classesRootValue(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(classesRootValue(key + "\\ProgID"), "TestLib.Test");
  // Put together from the type library's major and minor numbers, 1 and 0, which also name the key
  // below TypeLib.
  EXPECT_EQ(classesRootValue(key + "\\Version"), "1.0");
  EXPECT_EQ(classesRootValue(key + "\\Typelib"), com::toString(LIBID_TestLib));
  // The link is written both ways: the class key names its ProgID, and the ProgID key leads back
  // to the class.
  EXPECT_EQ(classesRootValue("TestLib.Test"), "Test Class");
  EXPECT_EQ(classesRootValue("TestLib.Test\\CLSID"), clsid);
  EXPECT_EQ(classesRootValue("CLSID\\" + com::toString(CLSID_PlainTest) + "\\ProgID"), "TestLib.PlainTest");
  EXPECT_EQ(classesRootValue("TypeLib\\" + com::toString(LIBID_TestLib) + "\\1.0"), "TestLib");
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "CLSID\\" + com::toString(kAliasClsid)))
      << "a class registered as another writes no records of its own";
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "CLSID\\" + com::toString(kSharedClsid)));

  std::string progId;
  ASSERT_EQ(com::ProgIDFromCLSID(CLSID_Test, progId), S_OK);
  EXPECT_EQ(progId, "TestLib.Test");
}

TEST_F(Module, UnregistrationRemovesTheClassRecordsAndKeepsTheTypeLibrary) {
  // Plants the records of an unrelated class, to show that unregistering removes only the keys of
  // the module's own classes.
  registry::Key::create(HKEY_CLASSES_ROOT, "Other.Thing\\CLSID")
      .writeString("", "{00000000-0000-0000-0000-000000000001}");
  registry::Key::create(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}").writeString("", "Other");
  ASSERT_EQ(module->registerServer(kLibraryPath), S_OK);
  ASSERT_EQ(module->unregisterServer(), S_OK);
  for (const std::string& path : {"CLSID\\" + com::toString(CLSID_Test), "CLSID\\" + com::toString(CLSID_PlainTest),
                                  std::string("TestLib.Test"), std::string("TestLib.PlainTest")})
    EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, path)) << path;
  EXPECT_TRUE(registry::Key::exists(HKEY_CLASSES_ROOT, "TypeLib\\" + com::toString(LIBID_TestLib)));
  EXPECT_TRUE(registry::Key::exists(HKEY_CLASSES_ROOT, "Other.Thing\\CLSID"));
  EXPECT_TRUE(registry::Key::exists(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}"));
  std::string progId;
  // The module is still alive here, so this lookup depends on the registry records and not on the
  // module's list of classes.
  EXPECT_EQ(com::ProgIDFromCLSID(CLSID_Test, progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(module->unregisterServer(), S_OK) << "unregistering twice is harmless";
}

TEST_F(Module, ProgIdsAreFoundWithoutRegardToCase) {
  CLSID clsid{};
  // Nothing has been registered in this test, so the name is found through the live module.
  ASSERT_EQ(com::CLSIDFromProgID("testlib.plaintest", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_PlainTest);
  // The text form of a CLSID is accepted in place of a ProgID.
  ASSERT_EQ(com::CLSIDFromProgID(com::toString(CLSID_Test).c_str(), &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Test);
  EXPECT_EQ(com::CLSIDFromProgID("No.Such", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(com::CLSIDFromProgID("", &clsid), CO_E_CLASSSTRING);
}

TEST_F(Module, ProgIdsOfRegisteredClassesAreFoundInTheRegistry) {
  ASSERT_EQ(module->registerServer(kLibraryPath), S_OK);
  // With the module gone, only the registry can supply the answer.
  module.reset();
  CLSID clsid{};
  ASSERT_EQ(com::CLSIDFromProgID("TestLib.Test", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Test);
}

TEST_F(Module, CreatesObjectsByProgId) {
  CLSID clsid{};
  ASSERT_EQ(com::CLSIDFromProgID("TestLib.Test", &clsid), S_OK);
  ComPtr<ITest> test;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ITest::iid, test.outVoid()), S_OK);
  EXPECT_NE(com::implementationOf<TestObject>(test), nullptr);

  auto plain = com::createObject<ITest>("TestLib.PlainTest");
  // The method is called by name with variant arguments, and 1 + 1 comes back as a variant holding
  // 2.
  EXPECT_EQ(com::callMethod(plain, "Add", {1, 1}).toLong(), 2);
  try {
    com::createObject<ITest>("No.Such");
    // Reached only if createObject did not throw; FAIL records the failure and returns from the
    // test.
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), CO_E_CLASSSTRING);
    EXPECT_NE(std::string(e.what()).find("No.Such"), std::string::npos);
  }
}

// The error information names the class looked for, and the library that would not load.
TEST_F(Module, ClassesNeitherLoadedNorRegisteredAreNotFound) {
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  // Takes the error information that the failed creation left on this thread, so it has to come
  // before any other call that could replace it.
  const auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "Class not registered: " + com::toString(kUnknownClsid));
}

TEST_F(Module, ARegisteredServerThatCannotBeLoadedIsNotFound) {
  // A path below the test's own root where the test puts no file, so loading it has to fail.
  const std::string missing = machineRootPath().string() + "/missing.so";
  ASSERT_EQ(module->registerServer(missing), S_OK);
  // While the module lives it would serve the class itself, and the registered path would not be
  // tried.
  module.reset();
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_Test, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, &p), REGDB_E_CLASSNOTREG);
  const auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  // Only the start is compared, up to the library path; the text that follows the path is left
  // open.
  EXPECT_TRUE(info->description.starts_with("Class not registered: " + com::toString(CLSID_Test) + " (" + missing))
      << info->description;
}

TEST_F(Module, ClassesAddedLaterAreServedAndRegistered) {
  constexpr CLSID late = com::makeGuid("3B1F6A34-8C4D-4E71-9A55-0D2C7E9B1A01");
  // Added after construction, the class can be created at once, before any registration, and the
  // registerServer call below includes it.
  module->addClass({late, "TestLib.Late", "Late Class", com::plainCreator<TestObject>()});
  ComPtr<ITest> test;
  ASSERT_EQ(CoCreateInstance(late, nullptr, CLSCTX_INPROC_SERVER, ITest::iid, test.outVoid()), S_OK);
  ASSERT_EQ(module->registerServer(kLibraryPath), S_OK);
  EXPECT_EQ(classesRootValue("TestLib.Late\\CLSID"), com::toString(late));
}

}  // namespace
