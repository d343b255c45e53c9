// A value of each type read back from hostile bytes, both as a caller may write them and
// as a damaged hive file may hold them. The first input byte picks the type, the rest are
// the bytes. Every reader must keep the promises of the registry's declarations.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "RawValue.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"

namespace {

using Bytes = std::vector<BYTE>;

// The last entry matches none of the declared types, so values of an unknown type are tried too.
constexpr DWORD kTypes[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, 0xFFFFFFFFu};
constexpr const char* kName = "Value";

// Aborting makes the fuzzer record the input as a crash, and unlike assert it also works in builds
// with NDEBUG.
void check(bool kept, const char* promise) {
  if (kept) return;
  std::fprintf(stderr, "Broken: %s\n", promise);
  std::abort();
}

bool isString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

Bytes queried(HKEY key, DWORD expectedType) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  check(RegQueryValueEx(key, kName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS, "the size is told");
  check(type == expectedType, "the type is kept");
  // The spare byte keeps data() non-null for an empty value; a null pointer would ask for the size
  // alone.
  Bytes data(size + 1);
  if (size > 0) {
    // For a value of one byte this offers a buffer of size 0, the smallest short buffer.
    DWORD small = size - 1;
    check(RegQueryValueEx(key, kName, nullptr, nullptr, data.data(), &small) == ERROR_MORE_DATA && small == size,
          "a short buffer gets the size needed");
  }
  DWORD got = size + 1;
  check(RegQueryValueEx(key, kName, nullptr, nullptr, data.data(), &got) == ERROR_SUCCESS && got == size,
        "a large buffer gets the value");
  data.resize(got);
  return data;
}

void readBack(registry::Key& key, DWORD type, const Bytes& written) {
  // These are the bytes as readers get them; for strings they may be longer than those written,
  // because terminators are added.
  const Bytes data = queried(key.handle(), type);
  if (isString(type)) {
    check(!data.empty() && data.back() == 0, "strings read back terminated");
    // A single zero is the empty list. The lone byte 'a' has to come back as 'a', 0, 0.
    if (type == REG_MULTI_SZ) check(data.size() == 1 || data[data.size() - 2] == 0, "multi-strings end empty");
  } else {
    check(data == written, "other values read back as they are");
  }
  const auto text = key.readString(kName);
  check(text.has_value() == (type == REG_SZ || type == REG_EXPAND_SZ), "strings alone read as text");
  if (text) check(std::strlen(text->c_str()) == text->size(), "text holds no zero char");
  const auto strings = key.readMultiString(kName);
  check(strings.has_value() == (type == REG_MULTI_SZ), "multi-strings alone read as lists");
  if (strings) {
    for (const std::string& s : *strings) check(!s.empty() && std::strlen(s.c_str()) == s.size(), "list strings");
  }
  // A value marked REG_DWORD but not four bytes long must read as missing.
  check(key.readDword(kName).has_value() == (type == REG_DWORD && data.size() == sizeof(DWORD)), "dwords");
  const auto binary = key.readBinary(kName);
  check(binary.has_value() == (type == REG_BINARY) && (!binary || *binary == written), "binary values");
  // Holds only while the key has no other value, which is why each run uses the same name and
  // deletes it at the end.
  check(key.valueNames() == std::vector<std::string>{kName}, "the value is listed");
  DWORD maxValueLength = 0;
  check(RegQueryInfoKey(key.handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        &maxValueLength, nullptr, nullptr) == ERROR_SUCCESS &&
            maxValueLength == data.size(),
        "the key's longest value is the one read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  // Made once for the whole process, so the hive outlives each input and a run must clean up after
  // itself.
  static const testing::TempMachineRoot machineRoot;
  if (size == 0) return 0;
  // The remainder keeps the index in range: with seven types, a first byte of 9 picks index 2,
  // REG_EXPAND_SZ.
  const DWORD type = kTypes[input[0] % std::size(kTypes)];
  const Bytes bytes(input + 1, input + size);
  registry::Key key = registry::Key::create(HKEY_CURRENT_USER, "Fuzz");

  // The call may refuse the bytes, and then there is nothing to read back.
  if (RegSetValueEx(key.handle(), kName, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS)
    readBack(key, type, bytes);

  // Leaves a binary value of this name whether or not the call above succeeded, so the raw store
  // starts from the same state each time.
  key.writeBinary(kName, {});
  // Goes around RegSetValueEx, so strings can lie in the file without their terminators and the
  // reading side has to supply them.
  registry_testing::storeRaw(machineRoot.path() / "registry" / "HKCU.db", kName, type, bytes);
  readBack(key, type, bytes);
  key.deleteValue(kName);
  return 0;
}
