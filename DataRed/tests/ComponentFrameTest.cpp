/*
 * Tests the framework beneath the library's objects: ownership between parents and children, the
 * child collection, error reporting, class objects, serial numbers, registration and the reading
 * of count arrays. In the ownership tests a child forwards its outside references to its owner, so
 * a client holding any one member keeps the whole tree alive. They measure this with the module's
 * lock count, which rises with each live object and must return to its starting value. The fixture
 * also fails a test if the trace holds a consistency or call failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "AnnotationImpl.h"
#include "ChildCollection.h"
#include "spectreltesting/ObjectProbes.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "trace/Trace.h"

namespace {

// The message of the library exception that f throws.
template <class F>
std::string messageOf(F f) {
  // Only SpectrelError is turned into text. A call that does not throw gives "no exception", which
  // matches none of the expected messages, and an unrelated exception escapes to the test
  // framework.
  try {
    f();
  } catch (const SpectrelError& e) { return e.what(); }
  return "no exception";
}

com::ComPtr<IEDoc> newDoc() { return com::createObject<IEDoc>("Spectrel.EDoc"); }
com::ComPtr<ISpectrumDataset> newDataset() { return com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset"); }

// Returns a counted pointer. The tests often use it as a temporary, so that the list reference is
// gone at the end of the statement and does not affect the counts that follow.
com::ComPtr<IDatasetCollection> datasetsOf(IEDoc* doc) {
  com::ComPtr<IDatasetCollection> list;
  EXPECT_EQ(doc->get_Datasets(list.out()), S_OK);
  return list;
}

// Fails a test in which the library reported a broken invariant of its own.
class OwnershipTest : public testing::Test {
 protected:
  // Runs after the test body, when its local objects are already released, so failures reported
  // during destruction are found as well.
  void TearDown() override {
    for (const auto& line : trace_.lines()) {
      EXPECT_EQ(line.find("consistency check failed"), std::string::npos) << line;
      EXPECT_EQ(line.find("call failed"), std::string::npos) << line;
    }
  }

 private:
  // Captures from construction of the fixture on, which covers the whole test body.
  trace::CaptureSink trace_;
};

TEST_F(OwnershipTest, ADatasetAloneKeepsItsDocumentAliveAndTheTreeDiesOnce) {
  long before = com::Module::lockCount();
  com::ComPtr<ISpectrumDataset> held;
  {
    auto doc = newDoc();
    auto annotations = com::getProperty(doc.get(), "Annotations");
    com::callMethod(
        annotations.pdispVal, "Add",
        {com::Variant(static_cast<IDispatch*>(com::createObject<IAnnotation>("Spectrel.Annotation").get()))});
    auto list = datasetsOf(doc.get());
    // Each temporary dataset loses its client reference at the end of the statement, which leaves
    // the collection as its only holder.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(list->Add(newDataset().get()), S_OK);
    ASSERT_EQ(list->get_Item(com::Variant(2), held.out()), S_OK);
  }
  // The document with its 3 children and annotation, and 3 datasets with 3 children each.
  EXPECT_EQ(com::Module::lockCount(), before + 4 + 1 + 3 * 4);

  com::ComPtr<IEDoc> parent;
  ASSERT_EQ(held->get_Parent(parent.out()), S_OK);
  ASSERT_TRUE(parent);
  LONG count = 0;
  datasetsOf(parent.get())->get_Count(&count);
  EXPECT_EQ(count, 3);
  // Once this is gone, held is again the only outside reference and the next release can be the
  // last.
  parent.reset();

  // Detaching takes the pointer out of the smart pointer, so that the count returned by Release
  // can be seen and the destructor does not release a second time.
  EXPECT_EQ(held.detach()->Release(), 0u);  // the owner's last release is the whole tree's
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST_F(OwnershipTest, APeakAloneKeepsItsGroupDatasetAndDocumentAlive) {
  long before = com::Module::lockCount();
  com::ComPtr<IPeak> held = com::createObject<IPeak>("Spectrel.Peak");
  {
    auto doc = newDoc();
    auto dataset = newDataset();
    std::vector<LONG> counts(20, 100);
    // The 20 counts go in before the group is added, so that its interval, indices 2 to 10, lies
    // within the data.
    ASSERT_EQ(dataset->put_Data(com::Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach())), S_OK);
    auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
    ASSERT_EQ(group->put_LowBEIndex(10), S_OK);
    ASSERT_EQ(group->put_MidBEIndex(5), S_OK);
    ASSERT_EQ(group->put_HighBEIndex(2), S_OK);
    com::ComPtr<ICompositionGroupCollection> groups;
    ASSERT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
    ASSERT_EQ(groups->Add(group.get()), S_OK);
    com::ComPtr<IPeakList> peaks;
    ASSERT_EQ(group->get_Peaks(peaks.out()), S_OK);
    // This links the peak to its group, the group to the dataset and, with the next call, the
    // dataset to the document. After the block only the peak is held from outside.
    ASSERT_EQ(peaks->Add(held.get()), S_OK);
    ASSERT_EQ(datasetsOf(doc.get())->Add(dataset.get()), S_OK);
  }
  long alive = com::Module::lockCount();
  EXPECT_GT(alive, before + 4 + 4);  // the document and the dataset with their children, at least

  com::ComPtr<ICompositionGroup> group;
  ASSERT_EQ(held->get_Parent(group.out()), S_OK);
  ASSERT_TRUE(group);
  com::ComPtr<ISpectrumDataset> dataset;
  ASSERT_EQ(group->get_Parent(dataset.out()), S_OK);
  ASSERT_TRUE(dataset);
  com::ComPtr<IEDoc> doc;
  ASSERT_EQ(dataset->get_Parent(doc.out()), S_OK);
  EXPECT_TRUE(doc);
  doc.reset();
  dataset.reset();
  group.reset();
  // The lock count follows objects and not references, so walking up the parents and letting go of
  // them again must leave it as it was.
  EXPECT_EQ(com::Module::lockCount(), alive);

  // Releasing the peak ends the last outside reference on the chain, and the document goes with
  // everything below it.
  held.reset();
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST_F(OwnershipTest, ChildReferencesAreMirroredOnTheOwner) {
  auto doc = newDoc();
  auto d = newDataset();
  ASSERT_EQ(datasetsOf(doc.get())->Add(d.get()), S_OK);
  // One reference each for the client and the collection; the client's is counted on the document.
  EXPECT_EQ(d->AddRef(), 3u);
  EXPECT_EQ(d->Release(), 2u);
  ULONG docCount = doc->AddRef();
  doc->Release();
  EXPECT_EQ(docCount, 3u);  // the client's doc reference, the client's dataset reference, this AddRef
}

TEST_F(OwnershipTest, RemovedDatasetMovesToAnotherDocument) {
  auto first = newDoc();
  auto second = newDoc();
  auto d = newDataset();
  ASSERT_EQ(datasetsOf(first.get())->Add(d.get()), S_OK);

  // A dataset has at most one parent, so the second document refuses it until the first has let
  // go.
  EXPECT_EQ(datasetsOf(second.get())->Add(d.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(),
            "You cannot add a ISpectrumDataset with a parent to a IEDoc's collection of ISpectrumDatasets.");

  ASSERT_EQ(datasetsOf(first.get())->Remove(d.get()), S_OK);
  ASSERT_EQ(datasetsOf(second.get())->Add(d.get()), S_OK);
  com::ComPtr<IEDoc> parent;
  ASSERT_EQ(d->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), second.get()));
  parent.reset();

  // The first document no longer counts the dataset's references; the second does.
  long before = com::Module::lockCount();
  first.reset();
  // Only the first document and its three children die. If it still counted the dataset's
  // reference it would stay alive here.
  EXPECT_EQ(com::Module::lockCount(), before - 4);
  second.reset();
  EXPECT_EQ(com::Module::lockCount(), before - 4);  // kept alive by the dataset
  d.reset();
  // The first document, the second one and the dataset account for four objects each, so twelve
  // are gone in total.
  EXPECT_EQ(com::Module::lockCount(), before - 4 - 4 - 4);
}

TEST_F(OwnershipTest, CollectionRefusesAMemberItAlreadyHolds) {
  // Unreachable through the interfaces, where a member always has the collection's owner as its
  // parent: the membership test only speaks when the parent test passes.
  auto doc = newDoc();
  auto a = com::createObject<IAnnotation>("Spectrel.Annotation");
  spectrel::ChildCollection<IAnnotation> list;
  list.add(a.get(), doc.get(), {"annotation", "IEDoc"});
  auto* owned = spectrel::ownedObjectOf(a.get());
  // Clearing the owner by hand lets the parent test pass while the list still holds the
  // annotation.
  owned->setOwner(nullptr);
  EXPECT_EQ(messageOf([&] {
              list.add(a.get(), doc.get(), {"annotation", "IEDoc"});
            }),
            "annotation already belongs to the collection");
  // The owner has to be put back before the removal, because remove takes the child away from the
  // document named as its parent.
  owned->setOwner(doc.get());
  EXPECT_EQ(list.count(), 1);
  list.remove(a.get(), doc.get());
  EXPECT_EQ(owned->owner(), nullptr);
}

TEST_F(OwnershipTest, AcceptAndDetachRefuseTheWrongParent) {
  auto doc = newDoc();
  auto other = newDoc();
  auto a = com::createObject<IAnnotation>("Spectrel.Annotation");
  com::ComPtr<IAnnotationCollection> annotations;
  doc->get_Annotations(annotations.out());
  ASSERT_EQ(annotations->Add(a.get()), S_OK);
  auto* owned = spectrel::ownedObjectOf(a.get());

  // The annotation already has doc as its owner, so even a direct call cannot hand it to another
  // one. Accepting it would leave its references counted on two documents.
  EXPECT_EQ(messageOf([&] { spectrel::AcceptChild(other.get(), a.get(), owned->ownRefCount()); }),
            "Accept child: object with parent attempt to accept parent");
  EXPECT_EQ(messageOf([&] { spectrel::DetachChild(other.get(), a.get(), owned->ownRefCount()); }),
            "DetachChild: attempt to DetachChild who is not a child");
  // Both refusals must come before any change; the owner is still the first document.
  EXPECT_EQ(owned->owner(), static_cast<IUnknown*>(doc.get()));
}

TEST(ChildCollection, PositionsCountFromOneAndClampBelow) {
  auto doc = newDoc();
  std::vector<com::ComPtr<IAnnotation>> members;
  spectrel::ChildCollection<IAnnotation> list;
  // An empty list has no first member to clamp to, so the result is null.
  EXPECT_EQ(list.at(1), nullptr);
  for (int i = 0; i < 3; ++i) {
    members.push_back(com::createObject<IAnnotation>("Spectrel.Annotation"));
    list.add(members.back().get(), doc.get(), {"annotation", "IEDoc"});
  }
  struct Case {
    LONG position;
    IAnnotation* member;
  };
  // Positions below 1 give the first member and positions above the count give null. INT32_MIN and
  // INT32_MAX check that turning a position into an index does not overflow.
  const Case cases[] = {{1, members[0].get()},         {0, members[0].get()}, {-7, members[0].get()},
                        {INT32_MIN, members[0].get()}, {3, members[2].get()}, {4, nullptr},
                        {INT32_MAX, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(list.at(c.position), c.member) << c.position;
  // The list is a plain local, so the members are taken out while the document is still alive and
  // their references can be handed back.
  for (auto& m : members) list.remove(m.get(), doc.get());
}

TEST(ErrorConvention, MessagesBecomeErrorInformationAndArgumentFaultsStayBare) {
  struct Case {
    const char* what;
    std::function<HRESULT()> body;
    HRESULT hr;
    const char* description;  // null: no error information
  };
  // A message travels as error information beside the result, while a bare argument fault or
  // returned result has none. A failure given both a message and a result keeps that result, as
  // with E_FAIL, instead of becoming DISP_E_EXCEPTION.
  const Case cases[] = {
      {"library exception", []() -> HRESULT { throw SpectrelError("Spectrum has no data"); }, DISP_E_EXCEPTION,
       "Spectrum has no data"},
      {"argument exception", []() -> HRESULT { throw SpectrelArgumentError("bad index"); }, E_INVALIDARG, nullptr},
      {"bare refusal", []() -> HRESULT { com::fail(E_INVALIDARG); }, E_INVALIDARG, nullptr},
      {"refusal with a result", []() -> HRESULT { com::fail("parent type confused", E_FAIL); }, E_FAIL,
       "parent type confused"},
      {"returned result", []() -> HRESULT { return E_POINTER; }, E_POINTER, nullptr},
  };
  for (const auto& c : cases) {
    // Error information left by the previous case would otherwise pass for that of this one.
    com::takeErrorInfo();
    EXPECT_EQ(spectrel::guarded(IID_IPeak, CLSID_Peak, c.body), c.hr) << c.what;
    auto info = com::takeErrorInfo();
    if (!c.description) {
      EXPECT_FALSE(info) << c.what;
      continue;
    }
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->description, c.description);
    // The interface and class passed to guarded are what clients see as the origin; the class
    // appears as its ProgID.
    EXPECT_EQ(info->iid, IID_IPeak);
    EXPECT_EQ(info->source, "Spectrel.Peak");
  }
}

TEST(ClassObjects, OwnedClassesRefuseAggregation) {
  const CLSID owned[] = {
      CLSID_SpectrumDataset,   CLSID_SpectrumDataset2, CLSID_EDoc, CLSID_Peak, CLSID_PeakList, CLSID_Annotation,
      CLSID_PeakFitConstraint, CLSID_CompositionGroup};
  // A document serves as the outer object; a refused creation must also leave the out pointer
  // null.
  auto outer = newDoc();
  for (const auto& clsid : owned) {
    com::ComPtr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(clsid, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()),
              CLASS_E_NOAGGREGATION)
        << com::toString(clsid);
    EXPECT_FALSE(inner);
  }
}

TEST(ClassObjects, PlainClassesAggregate) {
  auto outer = newDoc();
  long before = com::Module::lockCount();
  com::ComPtr<IUnknown> inner;
  // Under COM's aggregation rules the first request must be for IUnknown, since that pointer alone
  // controls the inner object's lifetime.
  ASSERT_EQ(CoCreateInstance(CLSID_SSRange, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()), S_OK);
  // Only the inner object is new; the document was counted before.
  EXPECT_EQ(com::Module::lockCount(), before + 1);
  auto range = inner.query<ISSRange>();
  ASSERT_TRUE(range);
  LONG row = 0;
  EXPECT_EQ(range->get_Row(&row), S_OK);
  EXPECT_EQ(row, 1);
  // The aggregated object's interfaces answer for the outer object.
  com::ComPtr<IEDoc> viaOuter;
  EXPECT_EQ(range->QueryInterface(IEDoc::iid, viaOuter.outVoid()), S_OK);
  EXPECT_TRUE(com::isSameObject(viaOuter.get(), outer.get()));
  // The order matters: range counts its references on the outer object, so releasing inner first
  // would destroy the inner object while range still points into it.
  viaOuter.reset();
  range.reset();
  inner.reset();
  EXPECT_EQ(com::Module::lockCount(), before);
}

TEST(ClassObjects, OnlyClassesWithAClassObjectAreServed) {
  // The two collections and the property list have class identifiers but cannot be created from
  // outside, and an unknown identifier gets the same answer.
  const CLSID unavailable[] = {CLSID_DatasetCollection, CLSID_AnnotationCollection, CLSID_PropertyList,
                               com::makeGuid("01234567-89AB-CDEF-0123-456789ABCDEF")};
  for (const auto& clsid : unavailable) {
    com::ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(clsid, IClassFactory::iid, factory.outVoid()), CLASS_E_CLASSNOTAVAILABLE)
        << com::toString(clsid);
  }
  EXPECT_EQ(DllGetClassObject(CLSID_EDoc, IClassFactory::iid, nullptr), E_POINTER);

  com::ComPtr<IClassFactory> first, second;
  ASSERT_EQ(DllGetClassObject(CLSID_EDoc, IClassFactory::iid, first.outVoid()), S_OK);
  ASSERT_EQ(DllGetClassObject(CLSID_EDoc, IClassFactory::iid, second.outVoid()), S_OK);
  // Both requests return the same class object, so asking again creates nothing new.
  EXPECT_EQ(first.get(), second.get());
  com::ComPtr<IEDoc> doc;
  ASSERT_EQ(first->CreateInstance(nullptr, IEDoc::iid, doc.outVoid()), S_OK);
  EXPECT_TRUE(doc);
}

TEST(ClassObjects, LibraryUnloadsOnlyWithoutLiveObjectsOrLocks) {
  // This holds only if no earlier test left an object alive.
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  {
    auto doc = newDoc();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  com::ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_Peak, IClassFactory::iid, factory.outVoid()), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);  // class objects hold no lock
  // A server lock keeps the library loaded without any live object and has to be matched by an
  // unlock, or later tests would see the library as busy.
  factory->LockServer(TRUE);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(SerialNumbers, EachNumberedClassCountsFromOneOnItsOwn) {
  // The counters outlive single tests, so they are reset to make the first number 1.
  spectrel::resetSerialNumbers();
  const char* progIds[] = {
      "Spectrel.SpectrumDataset", "Spectrel.Peak", "Spectrel.EDoc", "Spectrel.Annotation", "Spectrel.PeakFitConstraint",
      "Spectrel.CompositionGroup"};
  // Runs parallel to progIds. The document is the exception, with its number under DocID.
  const char* idName[] = {"ID", "ID", "DocID", "ID", "ID", "ID"};
  std::vector<com::ComPtr<IDispatch>> kept;
  // The first round must give 1 for each class and the second 2. With one counter for all, the
  // peak would already get 2 in the first round. It also shows that creating a dataset or document
  // uses up no number of another class in the list.
  for (LONG expected : {1, 2}) {
    for (std::size_t i = 0; i < std::size(progIds); ++i) {
      kept.push_back(com::createObject<IDispatch>(progIds[i]));
      EXPECT_EQ(com::getProperty(kept.back().get(), idName[i]).toLong(), expected) << progIds[i];
    }
  }
}

class Registration : public testing::MachineRootTest {
 protected:
  // A missing key and a missing value both give an empty optional, so a comparison with the
  // expected text fails without stopping the test.
  static std::optional<std::string> value(const std::string& path, const char* name = "") {
    auto key = registry::Key::open(HKEY_CLASSES_ROOT, path);
    return key ? key->readString(name) : std::nullopt;
  }
};

TEST_F(Registration, WritesAndRemovesTheClassesOfTheLibrary) {
  const std::string peak = "CLSID\\{A9CFF5BF-2DBA-11D3-9BB8-000000000000}";
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(value("Spectrel.Peak\\CLSID"), "{A9CFF5BF-2DBA-11D3-9BB8-000000000000}");
  EXPECT_EQ(value("Spectrel.Peak"), "TPeakImpl");
  EXPECT_EQ(value(peak), "TPeakImpl");
  EXPECT_EQ(value(peak + "\\InprocServer32", "ThreadingModel"), "Apartment");
  auto server = value(peak + "\\InprocServer32");
  // Stops here when the server entry is absent, because the next check dereferences it.
  ASSERT_TRUE(server);
  EXPECT_NE(server->find("Spectrel"), std::string::npos) << *server;
  EXPECT_EQ(value(peak + "\\ProgID"), "Spectrel.Peak");
  EXPECT_EQ(value(peak + "\\Version"), "1.0");
  EXPECT_EQ(value(peak + "\\Typelib"), "{E64D77E0-176A-11D3-9BB3-000000000000}");
  EXPECT_EQ(value("Spectrel.SSRange"), "Bookkeeper for a block of spreadsheet cells");
  EXPECT_EQ(value("Spectrel.EDoc\\CLSID"), "{4FBD1A93-4A90-11D3-9BC1-000000000000}");
  EXPECT_EQ(value("Spectrel.SpectrumDataset\\CLSID"), "{E64D77E5-176A-11D3-9BB3-000000000000}");

  // Classes without a ProgID of their own leave no entries.
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "CLSID\\{C8194876-85C6-11D5-B757-00600815862A}"));
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "CLSID\\{4FBD1A97-4A90-11D3-9BC1-000000000000}"));
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "Spectrel.SpectrumDataset2"));
  // The class is registered under its plain ProgID only, with no versioned name beside it.
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "Spectrel.Peak.1"));

  // Unregistering also puts the registry back for tests that follow.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, peak));
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "Spectrel.Peak"));
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "Spectrel.EDoc"));
}

}  // namespace

namespace {

TEST(ClassObjects, AskingForAnInterfaceTheClassLacksLeavesNothingAlive) {
  long before = com::Module::lockCount();
  com::ComPtr<ISSRange> wrong;
  // The document is created before the interface is asked for, so the failed request has to
  // release it again. An unchanged lock count shows that it did.
  EXPECT_EQ(CoCreateInstance(CLSID_EDoc, nullptr, CLSCTX_INPROC_SERVER, ISSRange::iid, wrong.outVoid()), E_NOINTERFACE);
  EXPECT_FALSE(wrong);
  EXPECT_EQ(com::Module::lockCount(), before);
}

// Datasets, groups and peaks take counts through one reader, so each refuses and accepts alike.
TEST(CountArrays, EveryMemberTakingCountsReadsThemAlike) {
  auto dataset = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
  auto peak = com::createObject<IPeak>("Spectrel.Peak");
  const std::function<HRESULT(VARIANT)> setters[] = {
      [&](VARIANT v) { return dataset->put_Data(v); },
      [&](VARIANT v) { return group->put_BackgroundYValues(v); },
      [&](VARIANT v) { return peak->put_EnvelopeArray(v); },
  };

  // Declared before the cases because one of them refers to it by reference, so it must outlive
  // them. Its fractional and negative values are accepted.
  com::Variant inner = com::Variant::fromArray(com::SafeArray::of<double>(VT_R8, {2.5, -3.5}).Detach());
  com::Variant narrowElements = com::Variant::fromArray(SafeArrayCreateVector(VT_I2, 0, 3));
  // The array holds three 2-byte elements but now claims 4-byte ones. A reader trusting the tag
  // would fetch 12 bytes from a 6-byte block, so the element size has to be compared with the
  // type.
  narrowElements.vt = VT_ARRAY | VT_I4;
  struct Case {
    const char* what;
    com::Variant value;
    HRESULT expected;
  } cases[] = {
      {"a variant by reference", com::Variant::byRef(&inner), S_OK},
      {"elements narrower than their type", std::move(narrowElements), E_INVALIDARG},
      {"two dimensions", com::Variant::fromArray(com::SafeArray(VT_I4, {{2, 0}, {2, 0}}).Detach()), E_INVALIDARG},
      {"not a number",
       com::Variant::fromArray(
           com::SafeArray::of<double>(VT_R8, {1.0, std::numeric_limits<double>::quiet_NaN()}).Detach()),
       E_INVALIDARG},
      {"beyond 32 bits", com::Variant::fromArray(com::SafeArray::of<double>(VT_R8, {1.0, 3e9}).Detach()), E_INVALIDARG},
  };
  // Each value goes through all three setters and must give the same result. NaN has no integer
  // value and 3e9 exceeds 2147483647, the largest 32-bit count, so both are refused rather than
  // converted.
  for (const Case& c : cases)
    for (const auto& put : setters) EXPECT_EQ(put(c.value), c.expected) << c.what;
}

}  // namespace
