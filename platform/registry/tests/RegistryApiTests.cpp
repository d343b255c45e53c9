/*
 * Tests the Reg functions directly, with a fixture that creates, opens and reads keys and closes
 * the handles it gave out. Each test works on real hive files below a machine root supplied by the
 * base fixture, and some switch to a second root for a while. Damaged data is made by creating a
 * value through the API and then overwriting its stored bytes. The expectations fix error codes,
 * reported sizes, order and spelling, since callers rely on all of these.
 */
#include "RawValue.h"
#include "registry/Registry.h"
#include "testing/MachineRootTest.h"
#include "testing/TempMachineRoot.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Keeps zero bytes inside the view, so cases that contain them pass a string_view with an explicit
// length; a plain literal would end at its first zero.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A value as it is written or stored, and as readers get it.
struct ValueCase {
  const char* name;
  DWORD type;
  Bytes stored;
  // Differs from stored where a string lacks its terminator.
  Bytes read;
};

class RegistryApi : public testing::MachineRootTest {
 protected:
  // Runs before the base fixture's destructor, so the handles are closed while that part of the
  // fixture still exists.
  ~RegistryApi() override {
    for (HKEY key : opened_) RegCloseKey(key);
  }

  // The fixture closes the returned handle, so tests must not close it themselves.
  HKEY create(HKEY parent, const char* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, disposition),
        ERROR_SUCCESS)
        << path;
    opened_.push_back(key);
    return key;
  }

  LONG open(HKEY parent, const char* path, HKEY& key) {
    const LONG result = RegOpenKeyEx(parent, path, 0, KEY_READ, &key);
    // Only successful opens are recorded, as a failed one yields no handle to close.
    if (result == ERROR_SUCCESS) opened_.push_back(key);
    return result;
  }

  // ASSERT_EQ returns from this helper only. The calling test is marked as failed but goes on.
  static void set(HKEY key, const char* name, DWORD type, const Bytes& data) {
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS) << name;
  }

  static void setDword(HKEY key, const char* name, DWORD value) {
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }

  // The value's type and data, read with the two-call size protocol.
  static LONG query(HKEY key, const char* name, DWORD& type, Bytes& data) {
    DWORD size = 0;
    if (LONG result = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size); result != ERROR_SUCCESS)
      return result;
    // The filler makes bytes that the second call fails to write show up in comparisons. For an
    // empty value data() may be null, and the second call then simply reports size 0 again.
    data.assign(size, 0xCC);
    const LONG result = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    // Trims to the size reported by the second call, so an error in that size shows as a wrong
    // length.
    data.resize(size);
    return result;
  }

  // Each value, named and created in the order of cases, read by name and by position.
  static void expectReadBack(HKEY key, std::span<const ValueCase> cases) {
    // index doubles as the enumeration position, so the key must hold exactly these values,
    // created in this order.
    for (DWORD index = 0; index < cases.size(); ++index) {
      const ValueCase& c = cases[index];
      DWORD type = REG_NONE;
      Bytes data;
      ASSERT_EQ(query(key, c.name, type, data), ERROR_SUCCESS) << c.name;
      EXPECT_EQ(type, c.type) << c.name;
      EXPECT_EQ(data, c.read) << c.name;
      // Both buffers hold 32 bytes, which bounds the names and data a case may use.
      char name[32];
      DWORD nameSize = sizeof name;
      BYTE enumerated[32];
      DWORD size = sizeof enumerated;
      ASSERT_EQ(RegEnumValue(key, index, name, &nameSize, nullptr, &type, enumerated, &size), ERROR_SUCCESS);
      EXPECT_EQ(Bytes(enumerated, enumerated + size), c.read) << c.name;
    }
  }

  static std::vector<std::string> subKeyNames(HKEY key) {
    return names([key](DWORD index, char* name, DWORD* size) {
      return RegEnumKeyEx(key, index, name, size, nullptr, nullptr, nullptr, nullptr);
    });
  }

  static std::vector<std::string> valueNames(HKEY key) {
    return names([key](DWORD index, char* name, DWORD* size) {
      return RegEnumValue(key, index, name, size, nullptr, nullptr, nullptr, nullptr);
    });
  }

 private:
  // Names by index until the list ends, which must end with ERROR_NO_MORE_ITEMS.
  template <typename ReadName>
  static std::vector<std::string> names(ReadName readName) {
    std::vector<std::string> found;
    char name[256];
    for (DWORD index = 0;; ++index) {
      // Reset on each round, because a successful call replaces the room with the length of the
      // name.
      DWORD size = sizeof name;
      const LONG result = readName(index, name, &size);
      if (result != ERROR_SUCCESS) {
        // Any other error would otherwise look like a shorter list.
        EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
        return found;
      }
      // On success size excludes the terminator, so it is the exact length of the name.
      found.emplace_back(name, size);
    }
  }

  std::vector<HKEY> opened_;
};

TEST_F(RegistryApi, KeyNamesIgnoreCaseAndKeepTheirSpelling) {
  DWORD disposition = 0;
  create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The same path in another case opens the existing key and does not rename it, as the spelling
  // checks below show.
  create(HKEY_LOCAL_MACHINE, "software\\CORVANE\\tarnex\\configuration", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The disposition speaks of the last name in the path: the parents exist already and only
  // Detector is new.
  create(HKEY_LOCAL_MACHINE, "Software\\corvane\\Tarnex\\Configuration\\Detector", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

  HKEY key;
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, "software\\corvane\\TARNEX\\configuration\\DETECTOR", key), ERROR_SUCCESS);
  HKEY software;
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, "SOFTWARE", software), ERROR_SUCCESS);
  EXPECT_EQ(subKeyNames(software), std::vector<std::string>{"Corvane"});
  EXPECT_EQ(subKeyNames(HKEY_LOCAL_MACHINE), std::vector<std::string>{"SOFTWARE"});
}

TEST_F(RegistryApi, ValueNamesIgnoreCaseAndKeepTheirSpelling) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Config");
  setDword(key, "XRaySource", 1);
  setDword(key, "xraysource", 2);
  // The second write replaced the value under its first spelling instead of adding another.
  EXPECT_EQ(valueNames(key), std::vector<std::string>{"XRaySource"});
  DWORD type;
  Bytes data;
  ASSERT_EQ(query(key, "XRAYSOURCE", type, data), ERROR_SUCCESS);
  // The DWORD 2 as its four little-endian bytes, so the later write won.
  EXPECT_EQ(data, (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(RegDeleteValue(key, "xRaySOURCE"), ERROR_SUCCESS);
  EXPECT_TRUE(valueNames(key).empty());
}

TEST_F(RegistryApi, PathsToleratePaddingBackslashes) {
  create(HKEY_CURRENT_USER, "\\A\\\\B\\");
  HKEY key;
  EXPECT_EQ(open(HKEY_CURRENT_USER, "A\\B", key), ERROR_SUCCESS);
}

TEST_F(RegistryApi, TypedValuesRoundTrip) {
  HKEY key = create(HKEY_CURRENT_USER, "Types");
  // Strings gain just the zeros they lack: "abc" grows from 3 to 4 bytes, the multi-string "a\0bc"
  // from 4 to 6, and an empty multi-string becomes a single zero. The UTF-8 text has 8 characters
  // in 10 bytes, so 11 with its terminator. Binary and DWORD data pass through as they are.
  const ValueCase cases[] = {
      {"Text", REG_SZ, bytesOf(std::string_view("Al Ka\0", 6)), bytesOf(std::string_view("Al Ka\0", 6))},
      {"Unterminated", REG_SZ, bytesOf("abc"), bytesOf(std::string_view("abc\0", 4))},
      {"Utf8", REG_SZ, bytesOf("\xC3\x85ngstr\xC3\xB6m"), bytesOf(std::string_view("\xC3\x85ngstr\xC3\xB6m\0", 11))},
      {"Expand", REG_EXPAND_SZ, bytesOf("%HOME%\\x"), bytesOf(std::string_view("%HOME%\\x\0", 9))},
      {"Binary", REG_BINARY, Bytes{0, 1, 0, 255}, Bytes{0, 1, 0, 255}},
      {"Dword", REG_DWORD, Bytes{0x78, 0x56, 0x34, 0x12}, Bytes{0x78, 0x56, 0x34, 0x12}},
      {"Multi", REG_MULTI_SZ, bytesOf(std::string_view("a\0bc\0\0", 6)), bytesOf(std::string_view("a\0bc\0\0", 6))},
      {"MultiShort", REG_MULTI_SZ, bytesOf(std::string_view("a\0bc", 4)), bytesOf(std::string_view("a\0bc\0\0", 6))},
      {"MultiEmpty", REG_MULTI_SZ, Bytes{}, Bytes{0}},
  };
  for (const auto& c : cases) set(key, c.name, c.type, c.stored);
  expectReadBack(key, cases);

  set(key, "Text", REG_BINARY, Bytes{9});
  DWORD type;
  Bytes data;
  // Writing "Text" again replaces both the type and the data of the string stored above.
  ASSERT_EQ(query(key, "Text", type, data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY) << "a value may change its type";
  EXPECT_EQ(data, Bytes{9});
}

TEST_F(RegistryApi, HostileStoredStringsReadBackTerminated) {
  HKEY key = create(HKEY_CURRENT_USER, "Hostile");
  // These bytes bypass the termination done on writing, so only the reading side can add the
  // zeros. "a\0" lacks one zero and gets one. The two-byte DWORD is returned short, as types other
  // than strings are not completed.
  const ValueCase cases[] = {
      {"Text", REG_SZ, bytesOf("abc"), bytesOf(std::string_view("abc\0", 4))},
      {"Empty", REG_EXPAND_SZ, Bytes{}, Bytes{0}},
      {"Multi", REG_MULTI_SZ, bytesOf(std::string_view("a\0bc", 4)), bytesOf(std::string_view("a\0bc\0\0", 6))},
      {"MultiOneEnd", REG_MULTI_SZ, bytesOf(std::string_view("a\0", 2)), bytesOf(std::string_view("a\0\0", 3))},
      {"MultiEmpty", REG_MULTI_SZ, Bytes{}, Bytes{0}},
      {"Binary", REG_BINARY, bytesOf("abc"), bytesOf("abc")},
      {"ShortDword", REG_DWORD, Bytes{1, 2}, Bytes{1, 2}},
  };
  const auto hive = machineRootPath() / "registry" / "HKCU.db";
  // Each value is created as empty binary first, because storeRaw can only change a row that
  // exists. Creating them in this order also fixes the positions that expectReadBack uses.
  for (const auto& c : cases) {
    set(key, c.name, REG_BINARY, Bytes{});
    registry_testing::storeRaw(hive, c.name, c.type, c.stored);
  }
  expectReadBack(key, cases);
  DWORD maxValue = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxValue,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  // Six bytes is "a\0bc" with its two added zeros, although only four are stored. A caller that
  // sizes its buffer from this figure can thus read each value in one call.
  EXPECT_EQ(maxValue, 6u) << "the longest value as it reads back";
}

TEST_F(RegistryApi, BadValuesAreRefused) {
  HKEY key = create(HKEY_CURRENT_USER, "Types");
  const BYTE three[3] = {1, 2, 3};
  // A DWORD needs four bytes, so three are refused.
  EXPECT_EQ(RegSetValueEx(key, "Short", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
  // A null pointer is accepted only together with size 0.
  EXPECT_EQ(RegSetValueEx(key, "Null", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  // Both calls were refused before anything was created.
  EXPECT_TRUE(valueNames(key).empty());
}

TEST_F(RegistryApi, MissingValueDiffersFromEmptyOne) {
  HKEY key = create(HKEY_CURRENT_USER, "Values");
  DWORD type = 77;
  DWORD size = 77;
  EXPECT_EQ(RegQueryValueEx(key, "Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key, "Absent"), ERROR_FILE_NOT_FOUND);

  set(key, "EmptyText", REG_SZ, Bytes{});
  set(key, "EmptyBinary", REG_BINARY, Bytes{});
  Bytes data;
  ASSERT_EQ(query(key, "EmptyText", type, data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // An empty string still has its terminator, so it reads as one byte, while empty binary data
  // reads as none.
  EXPECT_EQ(data, Bytes{0});
  ASSERT_EQ(query(key, "EmptyBinary", type, data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_TRUE(data.empty());
}

TEST_F(RegistryApi, DefaultValueIsTheUnnamedOne) {
  HKEY key = create(HKEY_CLASSES_ROOT, "Spectrel.EDoc");
  // With all outputs null the call only asks whether the value exists. The new key has no default
  // value yet.
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  set(key, nullptr, REG_SZ, bytesOf("EDoc Class"));
  DWORD type;
  Bytes data;
  // Written under a null name and read under "": both reach the same value.
  ASSERT_EQ(query(key, "", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, bytesOf(std::string_view("EDoc Class\0", 11)));
  // The default value is enumerated like the others, with an empty name.
  EXPECT_EQ(valueNames(key), std::vector<std::string>{""});
}

TEST_F(RegistryApi, QueryReportsSizesAndMoreData) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Sizes");
  set(key, "Name", REG_SZ, bytesOf("hello"));

  DWORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // Five letters and the added terminator.
  EXPECT_EQ(size, 6u);

  BYTE buffer[8] = {};
  // Three bytes of room for six: the call must report the full size and the type, so that the
  // caller can allocate and try again.
  size = 3;
  type = 0;
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(type, REG_SZ);

  // An exact fit is enough, as the size already includes the terminator.
  size = 6;
  ASSERT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "hello");

  // A buffer without a size is refused, since its room is unknown. With neither, the call succeeds
  // as a check for existence.
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(RegistryApi, EnumeratesKeysSortedAndValuesInCreationOrder) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Enum");
  // The names mix case so that the orders differ: by byte value "ALPHA2" would come before
  // "Alpha", and "beta" after "gamma" could only be creation order.
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"}) create(key, name);
  for (const char* name : {"zeta", "Eta", "theta"}) setDword(key, name, 1);
  set(key, "Longest", REG_BINARY, Bytes(40, 7));

  EXPECT_EQ(subKeyNames(key), (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
  EXPECT_EQ(valueNames(key), (std::vector<std::string>{"zeta", "Eta", "theta", "Longest"}));

  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                            &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 4u);
  // Name lengths exclude the terminator: "ALPHA2" has 6 characters and "Longest" has 7.
  EXPECT_EQ(maxSubKey, 6u);
  EXPECT_EQ(values, 4u);
  EXPECT_EQ(maxValueName, 7u);
  // The 40 bytes of "Longest" outweigh the four-byte DWORDs.
  EXPECT_EQ(maxValue, 40u);

  char name[4];
  DWORD size = sizeof name;
  // Position 1 is "ALPHA2", which does not fit in 4 bytes. The size reported on failure includes
  // the terminator, hence 7 and not 6.
  EXPECT_EQ(RegEnumKeyEx(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  size = sizeof name;
  DWORD type = 0;
  BYTE data[2];
  DWORD dataSize = sizeof data;
  // "Eta" and its terminator just fill the 4 bytes of name, so it is the data that does not fit: 2
  // bytes of room for a DWORD. The type is reported all the same.
  EXPECT_EQ(RegEnumValue(key, 1, name, &size, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(dataSize, 4u);
  // The last argument only has to be non-null here; asking for a write time is refused.
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, name), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryApi, DeleteKeyRefusesKeysWithSubkeys) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Parent\\Child");
  setDword(key, "Value", 1);
  // Parent still has Child, so it can be deleted only after Child is gone. A value in a key, as in
  // Child, does not prevent its deletion.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "parent\\child"), ERROR_SUCCESS);
  // The key was already deleted under another case, so this spelling finds nothing either.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Parent"), ERROR_SUCCESS);
  EXPECT_TRUE(subKeyNames(HKEY_LOCAL_MACHINE).empty());
  // The empty path names no subkey, so the call is aimed at the root of the hive.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED) << "a hive root stays";
}

TEST_F(RegistryApi, DeleteTreeRemovesEverythingBelow) {
  // Naming the deepest paths is enough, as the keys in between are created on the way.
  for (const char* path : {"Tree\\A\\B\\C", "Tree\\A\\D", "Tree\\E", "Sibling"}) {
    HKEY key = create(HKEY_LOCAL_MACHINE, path);
    setDword(key, "Value", 1);
  }
  EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "TREE\\a"), ERROR_SUCCESS);
  HKEY tree;
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, "Tree", tree), ERROR_SUCCESS);
  // A went with all below it, while its sibling E stayed.
  EXPECT_EQ(subKeyNames(tree), std::vector<std::string>{"E"});

  // Recreating a deleted path finds nothing left of the old keys.
  HKEY again = create(HKEY_LOCAL_MACHINE, "Tree\\A\\B");
  EXPECT_TRUE(valueNames(again).empty());
  EXPECT_TRUE(subKeyNames(again).empty());

  // A null subkey clears the key behind the handle but leaves the key itself, so the handle still
  // works in the checks that follow.
  EXPECT_EQ(RegDeleteTree(tree, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(subKeyNames(tree).empty());
  EXPECT_TRUE(valueNames(tree).empty());
  // Tree is still listed, and Sibling was never touched.
  EXPECT_EQ(subKeyNames(HKEY_LOCAL_MACHINE), (std::vector<std::string>{"Sibling", "Tree"}));
  EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApi, HandleOfADeletedKeyReportsIt) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Doomed");
  ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Doomed"), ERROR_SUCCESS);
  // A new key at the same path must not bring the old handle back to life: the handle refers to
  // the deleted key and not to its name.
  create(HKEY_LOCAL_MACHINE, "Doomed");
  const BYTE one[4] = {1};
  EXPECT_EQ(RegSetValueEx(key, "Value", 0, REG_DWORD, one, 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueEx(key, "Value", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  HKEY child;
  EXPECT_EQ(RegCreateKeyEx(key, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_KEY_DELETED);
  // child was never initialized, so this shows that the output is set to null even on failure.
  EXPECT_EQ(child, nullptr);
}

TEST_F(RegistryApi, UnknownHandlesAreRefused) {
  HKEY key;
  // Calls the API directly, because create() would record the handle and the fixture would close
  // it again.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Closed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The first close removed the handle from the table, so a second one no longer finds it.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  HKEY result;
  EXPECT_EQ(RegOpenKeyEx(nullptr, "Closed", 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
  // Predefined keys may be closed, which has no effect.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryApi, HivesAreSeparateFilesUnderTheMachineRoot) {
  HKEY machine = create(HKEY_LOCAL_MACHINE, "Shared");
  setDword(machine, "Where", 1);
  HKEY user;
  // The same path in the other two hives is absent, so nothing is shared between them.
  EXPECT_EQ(open(HKEY_CURRENT_USER, "Shared", user), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(open(HKEY_CLASSES_ROOT, "Shared", user), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(std::filesystem::exists(machineRootPath() / "registry" / "HKLM.db"));
}

TEST_F(RegistryApi, AnUnreadableHiveIsReportedAndTraced) {
  std::filesystem::create_directories(machineRootPath() / "registry");
  // A file full of "x" is not a database, so opening the hive fails although the file exists.
  std::ofstream(machineRootPath() / "registry" / "HKLM.db") << std::string(4096, 'x');
  // Must be in place before the failing call, so that its trace line is captured.
  trace::CaptureSink trace;
  HKEY key;
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Any", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_CANTOPEN);
  ASSERT_FALSE(trace.lines().empty());
  // The line names the hive file, as the error code alone does not tell which one failed.
  EXPECT_NE(trace.lines()[0].find("HKLM.db"), std::string::npos) << trace.lines()[0];
}

TEST_F(RegistryApi, ANewMachineRootHasItsOwnRegistry) {
  HKEY old = create(HKEY_LOCAL_MACHINE, "Old");
  {
    // The new root applies until the end of this block, and then the fixture's root is back.
    testing::TempMachineRoot otherRoot;
    HKEY key;
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, "Old", key), ERROR_FILE_NOT_FOUND);
    create(HKEY_LOCAL_MACHINE, "New");
    // old was opened under the first root and keeps its hive, so this write goes to the first
    // root's file although another root is current.
    setDword(old, "StillWritable", 1);
    EXPECT_TRUE(std::filesystem::exists(otherRoot.path() / "registry" / "HKLM.db"));
  }
  EXPECT_EQ(valueNames(old), std::vector<std::string>{"StillWritable"});
  // The return to the first root is a change of root too, so its hive is opened afresh. "New" is
  // missing because it was created in the other root's file.
  EXPECT_EQ(subKeyNames(HKEY_LOCAL_MACHINE), std::vector<std::string>{"Old"});
}

TEST_F(RegistryApi, AHiveMadeReadOnlyRefusesChangesAndStillReads) {
  HKEY key = create(HKEY_LOCAL_MACHINE, "Configuration");
  setDword(key, "Kept", 7);
  // key was opened before this call and is bound by it too, since the flag is kept by the shared
  // hive and not by each handle.
  ASSERT_EQ(registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true), ERROR_SUCCESS);
  const DWORD value = 1;
  const auto* data = reinterpret_cast<const BYTE*>(&value);
  EXPECT_EQ(RegSetValueEx(key, "New", 0, REG_DWORD, data, sizeof value), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(key, "Kept"), ERROR_ACCESS_DENIED);
  HKEY refused = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &refused, nullptr), ERROR_ACCESS_DENIED);
  // The refused changes left no trace: "New" was not added and "Kept" is still there.
  EXPECT_EQ(valueNames(key), std::vector<std::string>{"Kept"});
  // The flag covers one hive, so HKEY_CURRENT_USER can still be written.
  setDword(create(HKEY_CURRENT_USER, "Other"), "Writable", 1);

  ASSERT_EQ(registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, false), ERROR_SUCCESS);
  setDword(key, "New", 1);
  // key is a valid handle but not a predefined key, and only those name a whole hive.
  EXPECT_EQ(registry::setHiveReadOnly(key, true), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryApi, ANewMachineRootStartsWritable) {
  // The flag is set on the first root's hive object. The second root gets new hive objects, so the
  // create() below must succeed.
  ASSERT_EQ(registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true), ERROR_SUCCESS);
  testing::TempMachineRoot otherRoot;
  create(HKEY_LOCAL_MACHINE, "Writable");
}

TEST_F(RegistryApi, ThreadsWriteOneKeyAtOnce) {
  constexpr int threadCount = 6;
  constexpr DWORD valuesPerThread = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([t] {
      // Each round opens and closes its own handle, which stresses the handle table along with the
      // hive. The fixture's create() is avoided, because it appends to opened_ without a lock.
      for (DWORD n = 0; n < valuesPerThread; ++n) {
        HKEY key;
        // ASSERT_EQ returns from the lambda, so a failure ends this thread's work but not that of
        // the others.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Threads", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Thread and round make the name unique, "0-0" to "5-49", so a lost write lowers the count
        // at the end.
        const std::string name = std::to_string(t) + "-" + std::to_string(n);
        EXPECT_EQ(RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), ERROR_SUCCESS);
        RegCloseKey(key);
      }
    });
  // All threads must have finished before the values are counted, and a std::thread must be joined
  // before it is destroyed.
  for (auto& thread : threads) thread.join();
  HKEY key;
  ASSERT_EQ(open(HKEY_CURRENT_USER, "Threads", key), ERROR_SUCCESS);
  // Six threads with 50 values each make 300.
  EXPECT_EQ(valueNames(key).size(), size_t{threadCount * valuesPerThread});
}

}  // namespace
