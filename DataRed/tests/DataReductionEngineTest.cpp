/*
 * Checks the data reduction engine: creating datasets from counts, packing numeric arrays into
 * byte strings and reading them back, the reference energy, and finding the server file of a
 * ProgID. Packing is compared with explicit bytes through bytesOf and packedFrom, which keep the
 * length and so survive zero bytes. Two kinds of state outlive a single test, the serial numbers
 * and the reference energy once read, and the fixtures reset them. The energy and the server
 * lookup depend on registry keys, so their fixtures build on MachineRootTest.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DataReductionEngineImpl.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The view carries its length, so the many zero bytes in packed numbers do not end it early. The
// element type turns a negative char into its byte value, for example -1 into 0xFF.
Bytes bytesOf(const com::Bstr& packed) {
  std::string_view view = packed.view();
  return Bytes(view.begin(), view.end());
}

// The size is passed explicitly for the same reason as in bytesOf: the data holds zero bytes and
// has no terminator.
com::Bstr packedFrom(const Bytes& bytes) {
  return com::Bstr::fromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// lowerBound sets the first index of the array, so the same values can be offered from index 0 or
// from 1. Detach hands the array over to the variant, which keeps it from being freed twice.
template <class T>
com::Variant arrayOf(VARTYPE vt, const std::vector<T>& values, LONG lowerBound = 0) {
  return com::Variant::fromArray(com::SafeArray::of<T>(vt, values, lowerBound).Detach());
}

// Runs over the array's own bounds, both included, so it works for arrays that do not start at 0.
template <class T>
std::vector<T> elementsOf(const com::SafeArray& array) {
  std::vector<T> values;
  for (LONG i = array.lbound(); i <= array.ubound(); ++i) values.push_back(array.at<T>(i));
  return values;
}

// Googletest builds a new fixture object for each test, so each starts with its own engine. The
// serial numbers are shared by the process and need the reset to start from 1 again.
class DataReductionEngineTest : public testing::Test {
 protected:
  void SetUp() override { spectrel::resetSerialNumbers(); }

  // Takes the array by plain reference because ArrayToDAO wants a VARIANT pointer that is not
  // const. The check is an EXPECT, as ASSERT cannot be used in a function that returns a value.
  com::Bstr pack(com::Variant& array, HRESULT expected = S_OK) {
    com::Bstr packed;
    EXPECT_EQ(engine->ArrayToDAO(&array, packed.out()), expected);
    return packed;
  }

  com::ComPtr<IDataReductionEngine> engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
};

TEST_F(DataReductionEngineTest, AnswersBothInterfacesAndCanBeAggregated) {
  EXPECT_TRUE(engine.query<ILookupInProcServer>());
  EXPECT_TRUE(engine.query<ISupportErrorInfo>());
  com::ComPtr<IUnknown> inner;
  // The engine itself serves as the outer object. COM allows an aggregated creation to ask for
  // IUnknown alone, hence the interface requested here. The inner pointer is local and so is
  // released before the engine.
  EXPECT_EQ(
      CoCreateInstance(CLSID_DataReductionEngine, engine.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()),
      S_OK);
  EXPECT_TRUE(inner);
}

TEST_F(DataReductionEngineTest, MembersLeftToTheClientsAreNotImplemented) {
  EXPECT_EQ(engine->LoadFromTables(), E_NOTIMPL);
  EXPECT_EQ(engine->SaveToTables(), E_NOTIMPL);
  EXPECT_EQ(engine->LoadFromZuziviFile(com::Bstr("file"), nullptr), E_NOTIMPL);
}

TEST_F(DataReductionEngineTest, CreateSpectrumDatasetBindsTheCounts) {
  com::SafeArray data = com::SafeArray::of<LONG>(VT_I4, {5, -6, 7});
  com::ComPtr<ISpectrumDataset> first;
  com::ComPtr<ISpectrumDataset> second;
  ASSERT_EQ(engine->CreateSpectrumDataset(280.0, 0.5, 3, 4, 100, 7, com::Bstr("raw"), data.get(), first.out()), S_OK);
  // Differs from the first call just in the resolution, 3 instead of 7, to show a value inside and
  // one outside the accepted range.
  ASSERT_EQ(engine->CreateSpectrumDataset(280.0, 0.5, 3, 4, 100, 3, com::Bstr("raw"), data.get(), second.out()), S_OK);

  com::Variant counts;
  ASSERT_EQ(first->get_Data(&counts), S_OK);
  // Detach moves the array out of the variant before SafeArray takes it. Without that, both would
  // free it.
  EXPECT_EQ(elementsOf<LONG>(com::SafeArray(counts.Detach().parray)), (std::vector<LONG>{5, -6, 7}));
  double value = 0;
  first->get_LowBe(&value);
  EXPECT_EQ(value, 280.0);
  first->get_DBe(&value);
  EXPECT_EQ(value, 0.5);
  LONG number = 0;
  first->get_NScans(&number);
  EXPECT_EQ(number, 4);
  first->get_DwellMs(&number);
  EXPECT_EQ(number, 100);
  first->get_Resolution(&number);
  EXPECT_EQ(number, 0);  // outside 1..5
  second->get_Resolution(&number);
  EXPECT_EQ(number, 3);
  first->get_GroupID(&number);
  EXPECT_EQ(number, 0);
  first->get_ID(&number);
  // The first dataset made after the reset in SetUp gets 1, the second 2.
  EXPECT_EQ(number, 1);
  second->get_ID(&number);
  EXPECT_EQ(number, 2);
  com::Bstr history;
  first->get_History(history.out());
  EXPECT_EQ(history, "raw");
  com::ComPtr<IEDoc> parent;
  // A dataset made by the engine belongs to no document yet, so its parent is null.
  first->get_Parent(parent.out());
  EXPECT_FALSE(parent);
}

TEST_F(DataReductionEngineTest, CreateSpectrumDatasetRefusalsLeaveNoDataset) {
  const long before = com::Module::lockCount();
  com::SafeArray data = com::SafeArray::of<LONG>(VT_I4, {1, 2, 3, 4});
  com::ComPtr<ISpectrumDataset> dataset;
  // Three points are announced but the array holds four, so binding the data fails after the
  // dataset has been created.
  EXPECT_EQ(engine->CreateSpectrumDataset(0, 1, 3, 1, 1, 0, com::Bstr("h"), data.get(), dataset.out()),
            DISP_E_EXCEPTION);
  EXPECT_FALSE(dataset);
  auto error = com::takeErrorInfo();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, "BindToData: buffer size doesn't match Npts argument");
  // The error names the dataset's interface and not the engine's: it arises while binding and is
  // passed on unchanged.
  EXPECT_EQ(error->iid, IID_ISpectrumDataset);
  // The count is back at its start, so the dataset that could not be bound was freed.
  EXPECT_EQ(com::Module::lockCount(), before);

  // A null target gives E_INVALIDARG here, while ArrayToDAO answers E_POINTER.
  EXPECT_EQ(engine->CreateSpectrumDataset(0, 1, 4, 1, 1, 0, com::Bstr("h"), data.get(), nullptr), E_INVALIDARG);
  ASSERT_EQ(engine->CreateSpectrumDataset(0, 1, 4, 1, 1, 0, com::Bstr("h"), data.get(), dataset.out()), S_OK);
  // A raw copy without a count of its own; dataset keeps the object alive. A target that is
  // already filled is refused and left as it was.
  ISpectrumDataset* occupied = dataset.get();
  EXPECT_EQ(engine->CreateSpectrumDataset(0, 1, 4, 1, 1, 0, com::Bstr("h"), data.get(), &occupied), E_INVALIDARG);
  EXPECT_EQ(occupied, dataset.get());
}

TEST_F(DataReductionEngineTest, ArrayToDAOPacksTheElementsInIndexOrder) {
  struct Case {
    const char* name;
    com::Variant array;
    Bytes packed;
  };
  // Elements are packed without a header, lowest byte first: 0x01020304 becomes 4, 3, 2, 1 and the
  // short -2 becomes 0xFE, 0xFF. The cases starting at index 1 expect the same bytes as those
  // starting at 0, so the lower bound is not stored.
  const Case cases[] = {
      {"long", arrayOf<LONG>(VT_I4, {1, 2, 3}), {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
      {"negative long", arrayOf<LONG>(VT_I4, {-1, 0x01020304}), {0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}},
      {"short", arrayOf<SHORT>(VT_I2, {1, -2, 0x0102}), {1, 0, 0xFE, 0xFF, 2, 1}},
      {"float", arrayOf<float>(VT_R4, {1.0f, -2.0f}), {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
      {"double", arrayOf<double>(VT_R8, {1.0, 0.5}), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
      {"long from 1", arrayOf<LONG>(VT_I4, {1, 2, 3}, 1), {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
      {"short from 1", arrayOf<SHORT>(VT_I2, {1, -2, 0x0102}, 1), {1, 0, 0xFE, 0xFF, 2, 1}},
      {"float from 1", arrayOf<float>(VT_R4, {1.0f, -2.0f}, 1), {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
      {"double from 1",
       arrayOf<double>(VT_R8, {1.0, 0.5}, 1),
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
  };
  for (const Case& c : cases) {
    com::Variant array = c.array;
    EXPECT_EQ(bytesOf(pack(array)), c.packed) << c.name;
  }
}

TEST_F(DataReductionEngineTest, ArrayToDAOTakesAnArrayHeldByReference) {
  com::SafeArray values = com::SafeArray::of<LONG>(VT_I4, {7, 8});
  // The variant refers to this local pointer and does not own the array. Both the pointer and
  // values must outlive the call, and values does the freeing.
  SAFEARRAY* psa = values.get();
  VARIANT byRef;
  byRef.vt = VT_ARRAY | VT_I4 | VT_BYREF;
  byRef.pparray = &psa;
  com::Bstr packed;
  ASSERT_EQ(engine->ArrayToDAO(&byRef, packed.out()), S_OK);
  EXPECT_EQ(bytesOf(packed), (Bytes{7, 0, 0, 0, 8, 0, 0, 0}));
}

TEST_F(DataReductionEngineTest, ArrayToDAORefusesWhatItCannotPack) {
  struct Case {
    const char* name;
    com::Variant value;
  };
  com::SafeArray twoDimensional(VT_I4, {{2, 0}, {2, 0}});
  // A single element is refused even for a supported type, as is an array of bytes, although its
  // content is numeric.
  const Case cases[] = {
      {"one element", arrayOf<LONG>(VT_I4, {1})},
      {"two dimensions", com::Variant::fromArray(twoDimensional.Detach())},
      {"no array", com::Variant(5)},
      {"variants", arrayOf<com::Variant>(VT_VARIANT, {com::Variant(1), com::Variant(2)})},
      {"texts", arrayOf<std::string>(VT_BSTR, {"a", "b"})},
      {"bytes", arrayOf<BYTE>(VT_UI1, {1, 2})},
  };
  for (const Case& c : cases) {
    com::Variant value = c.value;
    com::Bstr packed;
    EXPECT_EQ(engine->ArrayToDAO(&value, packed.out()), E_INVALIDARG) << c.name;
    // A refusal leaves the result null, so the caller has nothing to free.
    EXPECT_TRUE(packed.isNull()) << c.name;
  }
  com::Variant array = arrayOf<LONG>(VT_I4, {1, 2});
  com::Bstr packed;
  // Missing pointers get E_POINTER, which sets them apart from the unsuitable content above.
  EXPECT_EQ(engine->ArrayToDAO(nullptr, packed.out()), E_POINTER);
  EXPECT_EQ(engine->ArrayToDAO(&array, nullptr), E_POINTER);
}

TEST_F(DataReductionEngineTest, DAOToArrayReadsEachElementTypeFromIndexZero) {
  // The same 12 bytes are read four ways: as 3 longs, 6 shorts, 3 floats, or 1 double with 4 bytes
  // left over. The string does not record its element type, so the caller has to name it.
  const com::Bstr packed = packedFrom({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  SAFEARRAY* psa = nullptr;

  ASSERT_EQ(engine->DAOToArray(packed, VT_I4, &psa), S_OK);
  // The wrapper takes over the array, so psa can be reused for the next call without losing this
  // one.
  com::SafeArray longs(psa);
  EXPECT_EQ(longs.lbound(), 0);
  EXPECT_EQ(longs.vartype(), VT_I4);
  EXPECT_EQ(elementsOf<LONG>(longs), (std::vector<LONG>{1, 2, 3}));

  ASSERT_EQ(engine->DAOToArray(packed, VT_I2, &psa), S_OK);
  com::SafeArray shorts(psa);
  EXPECT_EQ(shorts.vartype(), VT_I2);
  EXPECT_EQ(elementsOf<SHORT>(shorts), (std::vector<SHORT>{1, 0, 2, 0, 3, 0}));

  ASSERT_EQ(engine->DAOToArray(packed, VT_R8, &psa), S_OK);
  com::SafeArray doubles(psa);
  ASSERT_EQ(doubles.count(), 1);  // the last 4 bytes make no whole element
  double expected = 0;
  // Builds the expected double from the first 8 bytes. Comparing exactly is right here because the
  // bits are copied, not calculated.
  std::memcpy(&expected, "\x01\x00\x00\x00\x02\x00\x00\x00", 8);
  EXPECT_EQ(doubles.at<double>(0), expected);

  ASSERT_EQ(engine->DAOToArray(packed, VT_R4, &psa), S_OK);
  com::SafeArray floats(psa);
  EXPECT_EQ(floats.vartype(), VT_R4);
  EXPECT_EQ(floats.count(), 3);
}

TEST_F(DataReductionEngineTest, PackedArraysReadBackAsPacked) {
  // Packed from index 1 but read back from index 0: the values survive a round trip, the lower
  // bound does not.
  com::Variant array = arrayOf<double>(VT_R8, {-1.25, 3.5e300, 0.0}, 1);
  com::Bstr packed = pack(array);
  SAFEARRAY* psa = nullptr;
  ASSERT_EQ(engine->DAOToArray(packed, VT_R8, &psa), S_OK);
  com::SafeArray values(psa);
  EXPECT_EQ(values.lbound(), 0);
  EXPECT_EQ(elementsOf<double>(values), (std::vector<double>{-1.25, 3.5e300, 0.0}));
}

TEST_F(DataReductionEngineTest, DAOToArrayWithoutAWholeElementLeavesTheResult) {
  // A marker that is compared and not dereferenced. Three bytes are too few for a 4-byte long, and
  // the call still answers S_OK without writing. A caller must therefore set the pointer
  // beforehand to tell this case from a result.
  SAFEARRAY* untouched = reinterpret_cast<SAFEARRAY*>(0x10);
  SAFEARRAY* psa = untouched;
  EXPECT_EQ(engine->DAOToArray(packedFrom({1, 2, 3}), VT_I4, &psa), S_OK);
  EXPECT_EQ(psa, untouched);
  EXPECT_EQ(engine->DAOToArray(packedFrom({}), VT_I2, &psa), S_OK);
  EXPECT_EQ(psa, untouched);
}

TEST_F(DataReductionEngineTest, DAOToArrayByNameFillsTheCallersArrayOnlyWithAWholeElement) {
  com::Variant held = arrayOf<LONG>(VT_I4, {7, 8});
  SAFEARRAY* before = held.parray;
  VARIANT ref;
  ref.vt = VT_BYREF | VT_ARRAY | VT_I4;
  // Refers to the array pointer inside held, so a new array lands there directly and held frees it
  // in the end.
  ref.pparray = &held.parray;
  auto script = engine.query<IDispatch>();
  // The 3 is VT_I4. Three bytes make no whole long, so the pointer must come back unchanged even
  // through the call by name.
  com::callMethod(script, "DAOToArray", {packedFrom({1, 2, 3}), 3, ref});
  EXPECT_EQ(held.parray, before) << "the caller's array is left as it was";
  // Four bytes make one long, 5. The caller's array of two is replaced by one with a single
  // element, so its upper bound is 0.
  com::callMethod(script, "DAOToArray", {packedFrom({5, 0, 0, 0}), 3, ref});
  LONG upper = -1, first = 0, index = 0;
  ASSERT_EQ(SafeArrayGetUBound(held.parray, 1, &upper), S_OK);
  EXPECT_EQ(upper, 0);
  ASSERT_EQ(SafeArrayGetElement(held.parray, &index, &first), S_OK);
  EXPECT_EQ(first, 5);
}

TEST_F(DataReductionEngineTest, DAOToArrayRefusesUnknownTypesAndMissingArguments) {
  SAFEARRAY* psa = nullptr;
  // 0x2003 is VT_ARRAY | VT_I4: the flag is not stripped to reach the supported VT_I4. Unlike the
  // case of too few bytes, an unsupported type is an error.
  for (LONG type : {0, 1, 6, 8, 17, 0x2003}) {
    EXPECT_EQ(engine->DAOToArray(packedFrom({1, 2, 3}), type, &psa), DISP_E_EXCEPTION) << type;
    auto error = com::takeErrorInfo();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "DAOToArray: element type not supported");
    EXPECT_EQ(error->iid, IID_IDataReductionEngine);
    EXPECT_EQ(error->source, "Spectrel.DataReductionEngine");
    EXPECT_EQ(psa, nullptr);
  }
  EXPECT_EQ(engine->DAOToArray(nullptr, VT_I4, &psa), E_POINTER);
  EXPECT_EQ(engine->DAOToArray(packedFrom({1, 2, 3, 4}), VT_I4, nullptr), E_POINTER);
}

class ReferenceEnergy : public testing::MachineRootTest {
 protected:
  void SetUp() override {
    testing::MachineRootTest::SetUp();
    // The energy is kept once read. Without this reset the first test to read it would decide the
    // result of those that follow.
    spectrel::resetReferenceEnergy();
  }
  void TearDown() override {
    // Reset again so that a value read from this test's keys does not stay behind for code that
    // runs later in the process.
    spectrel::resetReferenceEnergy();
    testing::MachineRootTest::TearDown();
  }

  // May be called more than once in a test; the later text replaces the earlier one. The energy is
  // stored as text, which is why its parsing is tested.
  static void configure(const char* text) {
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")
        .writeString("ReferenceEnergy", text);
  }
};

TEST_F(ReferenceEnergy, DefaultsWithoutTheConfigurationKey) { EXPECT_EQ(spectrel::GetReferenceEnergy(), 1486.6); }

TEST_F(ReferenceEnergy, DefaultsWithoutTheValue) {
  // Here the key exists but holds another value, a different path to the default than a missing
  // key.
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration").writeString("Other", "1");
  EXPECT_EQ(spectrel::GetReferenceEnergy(), 1486.6);
}

TEST_F(ReferenceEnergy, DefaultsWhenTheValueIsNotANumber) {
  configure("Mg K alpha");
  EXPECT_EQ(spectrel::GetReferenceEnergy(), 1486.6);
}

TEST_F(ReferenceEnergy, IsReadOnceAndKept) {
  configure("1253.6");
  EXPECT_EQ(spectrel::GetReferenceEnergy(), 1253.6);
  // The new text is not picked up: the first read settles the value until resetReferenceEnergy is
  // called.
  configure("2984.3");
  EXPECT_EQ(spectrel::GetReferenceEnergy(), 1253.6);
}

TEST_F(ReferenceEnergy, IsReadInTheCLocale) {
  configure("1253.6");
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma installed";
  // With a decimal comma, parsing by the current locale would stop at the point and give 1253. The
  // locale is restored before the check, so a failure cannot leave it changed.
  const double energy = spectrel::GetReferenceEnergy();
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(energy, 1253.6);
}

class LookupServer : public testing::MachineRootTest {
 protected:
  // Queried from a temporary engine; the interface pointer keeps the object alive after the
  // temporary is gone. As a member initializer it runs before SetUp.
  com::ComPtr<ILookupInProcServer> lookup =
      com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine").query<ILookupInProcServer>();
};

TEST_F(LookupServer, FindsTheRegisteredFileOfAProgId) {
  // Writes the class keys that the test then reads directly and through the lookup, so both must
  // agree.
  ASSERT_EQ(DllRegisterServer(), S_OK);
  auto server = registry::Key::open(HKEY_CLASSES_ROOT, "CLSID\\{E64D77E5-176A-11D3-9BB3-000000000000}\\InprocServer32");
  ASSERT_TRUE(server);
  // The empty name selects the key's default value. A missing value becomes an empty string, which
  // the next line reports.
  const std::string path = server->readString("").value_or("");
  ASSERT_FALSE(path.empty());
  com::Bstr directory;
  com::Bstr executable;
  ASSERT_EQ(lookup->LookupServer(com::Bstr("Spectrel.SpectrumDataset"), directory.out(), executable.out()), S_OK);
  EXPECT_EQ(executable, path);
  // The directory keeps its trailing slash: for /a/b/c.so it is /a/b/. The second result is the
  // full path and not just the file name.
  EXPECT_EQ(directory, path.substr(0, path.find_last_of('/') + 1));
}

TEST_F(LookupServer, FailsForNamesThatAreNotRegisteredProgIds) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // This name does lead to a Clsid key, but its text cannot be read as a class identifier. The
  // lookup then fails as it does for an unknown name.
  registry::Key::create(HKEY_CLASSES_ROOT, "Broken.Class\\Clsid").writeString("", "not a class identifier");
  // A name reaches one key below the class root: no path to other keys.
  for (const char* name : {"Spectrel.Nothing", "", "Spectrel.SpectrumDataset\\", "Broken.Class"}) {
    // A marker that is compared and not dereferenced or freed. It shows that a failed lookup
    // writes neither result, so a caller must not release them after E_FAIL.
    BSTR untouched = reinterpret_cast<BSTR>(0x10);
    BSTR directory = untouched;
    BSTR executable = untouched;
    EXPECT_EQ(lookup->LookupServer(com::Bstr(name), &directory, &executable), E_FAIL) << name;
    EXPECT_EQ(directory, untouched) << name;
    EXPECT_EQ(executable, untouched) << name;
    // The failure is reported by its code alone, without error info.
    EXPECT_FALSE(com::takeErrorInfo()) << name;
  }
  com::Bstr text;
  // The name is a registered one, so the refusal comes from the missing target. Both results are
  // required; a caller cannot ask for just one.
  EXPECT_EQ(lookup->LookupServer(com::Bstr("Spectrel.SpectrumDataset"), nullptr, text.out()), E_POINTER);
  EXPECT_EQ(lookup->LookupServer(com::Bstr("Spectrel.SpectrumDataset"), text.out(), nullptr), E_POINTER);
}

}  // namespace
