/*
 * Implements the Win32 registry calls on hives kept as files, one for each predefined key, in the
 * "registry" directory of the machine root. A Reg function first checks its arguments, then
 * resolves its HKEY to a hive and key id through one process-wide handle table, then forwards to
 * the hive with the path split into names or a null value name turned into an empty one. Values
 * and names go back to the caller through two copy helpers with different size rules. The table's
 * mutex covers lookup, handle changes and the opening of a hive, but not the hive call that
 * follows.
 */
#include "registry/Registry.h"

#include "Hive.h"
#include "fs/MachineRoot.h"
#include "trace/Trace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

using registry::Hive;
using registry::KeyId;
using registry::KeyPath;

namespace {

// What a handle stands for. The shared pointer keeps a hive open for its handles after the
// registry has dropped it for a new root.
struct OpenKey {
  std::shared_ptr<Hive> hive;
  KeyId id = Hive::rootKey;
};

constexpr std::array<HKEY, 3> predefinedKeys = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
// Parallel to predefinedKeys: the index found there picks the file name here and the slot in
// hives_, so all three must keep the same order and length.
constexpr std::array<const char*, 3> hiveFileNames = {"HKCR.db", "HKCU.db", "HKLM.db"};

// Handles given out, and the hives of the current machine root. The root is looked
// up on every use of a predefined key, so a new root (as in each test) gets its own
// files; handles opened earlier keep the hive they were opened in.
class Registry {
 public:
  static Registry& instance() {
    static Registry registry;
    return registry;
  }

  // Predefined keys are compared first and are not in handles_, so they work without being opened.
  // For other handles the OpenKey is copied out under the lock, so the caller can go on using the
  // hive even if another thread closes the handle meanwhile.
  LONG resolve(HKEY handle, OpenKey& key) {
    for (size_t i = 0; i < predefinedKeys.size(); ++i)
      if (handle == predefinedKeys[i]) return predefinedHive(i, key);
    std::lock_guard lock(mutex_);
    auto found = handles_.find(handle);
    if (found == handles_.end()) return ERROR_INVALID_HANDLE;
    key = found->second.key;
    return ERROR_SUCCESS;
  }

  // The address of a heap object serves as the handle value, so it is unique while its entry
  // exists. The raw pointer is taken before the owner moves into the map.
  HKEY add(OpenKey key) {
    auto handle = std::make_unique<RegistryKeyHandle>();
    HKEY result = handle.get();
    std::lock_guard lock(mutex_);
    handles_.emplace(result, Entry{std::move(handle), std::move(key)});
    return result;
  }

  // Closing a predefined key succeeds and changes nothing. Erasing an entry frees the handle
  // object and gives up its share of the hive.
  LONG close(HKEY handle) {
    for (HKEY predefined : predefinedKeys)
      if (handle == predefined) return ERROR_SUCCESS;
    std::lock_guard lock(mutex_);
    return handles_.erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  }

 private:
  struct Entry {
    std::unique_ptr<RegistryKeyHandle> handle;
    OpenKey key;
  };

  // Opens hives on first use. Failures arrive as exceptions and must stop here, because callers of
  // the Reg functions expect an error code.
  LONG predefinedHive(size_t index, OpenKey& key) {
    try {
      const auto root = fs::machineRoot();
      std::lock_guard lock(mutex_);
      // A changed root drops all three hives at once, so none of the old files can be served for
      // the new root. A hive that handles still share stays open until the last of them is closed.
      if (root != root_) {
        hives_ = {};
        root_ = root;
      }
      if (!hives_[index]) {
        std::filesystem::create_directories(root / "registry");
        // The slot is filled only once the constructor has succeeded, so after a failure it stays
        // empty and the next use tries again.
        hives_[index] = std::make_shared<Hive>(root / "registry" / hiveFileNames[index]);
      }
      key = {hives_[index], Hive::rootKey};
      return ERROR_SUCCESS;
    } catch (const std::exception& error) {
      trace::printf("Registry: cannot open hive %s: %s", hiveFileNames[index], error.what());
      return ERROR_CANTOPEN;
    }
  }

  std::mutex mutex_;
  std::unordered_map<HKEY, Entry> handles_;
  std::filesystem::path root_;
  std::array<std::shared_ptr<Hive>, 3> hives_;
};

// Empty names are dropped, so "\A\\B\" gives {"A", "B"}. Null, "" and a path of backslashes alone
// all give an empty list.
KeyPath splitPath(const char* path) {
  KeyPath names;
  if (!path) return names;
  std::string name;
  for (const char* c = path;; ++c) {
    if (*c == '\\' || *c == '\0') {
      if (!name.empty()) names.push_back(std::move(name));
      // A moved-from string has no guaranteed content, so it is cleared before the next name is
      // collected.
      name.clear();
      if (*c == '\0') return names;
    } else {
      name += *c;
    }
  }
}

// A null name and "" both mean the key's default value.
std::string_view valueNameOf(const char* name) { return name ? name : ""; }

// On input *size is the room in buffer, on output the bytes the data needs. With 6 bytes of data
// and *size 3 it returns ERROR_MORE_DATA, sets *size to 6 and leaves the buffer untouched. A null
// buffer asks for the size alone, and with both pointers null the call merely confirms that the
// value exists.
LONG copyData(const std::vector<BYTE>& data, BYTE* buffer, DWORD* size) {
  if (!size) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(data.size());
  if (buffer && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (buffer && needed) std::memcpy(buffer, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// A value as readers get it: strings terminated, whatever the hive file holds.
LONG copyValue(const registry::StoredValue& value, BYTE* buffer, DWORD* size) {
  return copyData(registry::terminated(value.type, value.data), buffer, size);
}

// Unlike copyData, the size counts the terminator on input and on failure, but not on success.
// "Alpha" needs *size of at least 6 and reports 5 when copied, or 6 when it does not fit.
LONG copyName(const std::string& name, char* buffer, DWORD* size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  const auto length = static_cast<DWORD>(name.size());
  if (*size <= length) {
    *size = length + 1;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.c_str(), length + 1);
  *size = length;
  return ERROR_SUCCESS;
}

// Keys have no class here, so callers that ask for one get an empty string of length 0.
void setEmptyClass(char* keyClass, DWORD* keyClassSize) {
  if (keyClass && keyClassSize && *keyClassSize > 0) keyClass[0] = '\0';
  if (keyClassSize) *keyClassSize = 0;
}

}  // namespace

// Takes predefined keys only, since the flag belongs to a whole hive. It is set on the shared Hive
// object, so it also affects handles opened earlier in that hive, and it does not carry over to
// the hives of a new root.
LONG registry::setHiveReadOnly(HKEY predefinedKey, bool readOnly) {
  if (std::find(predefinedKeys.begin(), predefinedKeys.end(), predefinedKey) == predefinedKeys.end())
    return ERROR_INVALID_HANDLE;
  OpenKey key;
  if (LONG result = Registry::instance().resolve(predefinedKey, key); result != ERROR_SUCCESS) return result;
  key.hive->setReadOnly(readOnly);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (LONG error = Registry::instance().resolve(key, parent); error != ERROR_SUCCESS) return error;
  KeyId id;
  // The new handle shares the parent's hive, so a path below an old handle stays in the old root's
  // file.
  if (LONG error = parent.hive->openKey(parent.id, splitPath(subKey), id); error != ERROR_SUCCESS) return error;
  *result = Registry::instance().add({parent.hive, id});
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, const void*, HKEY* result,
                    DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (LONG error = Registry::instance().resolve(key, parent); error != ERROR_SUCCESS) return error;
  KeyId id;
  bool created;
  if (LONG error = parent.hive->createKey(parent.id, splitPath(subKey), id, created); error != ERROR_SUCCESS)
    return error;
  *result = Registry::instance().add({parent.hive, id});
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) { return Registry::instance().close(key); }

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  registry::StoredValue value;
  if (LONG error = open.hive->queryValue(open.id, valueNameOf(valueName), value); error != ERROR_SUCCESS) return error;
  // Set before the copy, so the caller learns the type even when the data does not fit.
  if (type) *type = value.type;
  return copyValue(value, data, dataSize);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  // Null data is allowed only with size 0, and a DWORD must have exactly four bytes. Other types
  // are not checked for length.
  if ((!data && dataSize) || (type == REG_DWORD && dataSize != sizeof(DWORD))) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  // Strings are terminated on the way in as well as on the way out, so "abc" written as REG_SZ
  // with size 3 is handed to the hive as 4 bytes.
  return open.hive->setValue(open.id, valueNameOf(valueName), type,
                             registry::terminated(type, std::span(data, dataSize)));
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  return open.hive->deleteValue(open.id, valueNameOf(valueName));
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  return open.hive->deleteKey(open.id, splitPath(subKey));
}

LONG RegDeleteTree(HKEY key, const char* subKey) {
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  // Null empties the key but keeps it. An empty string is not null and takes the other branch,
  // with an empty list of names.
  if (!subKey) return open.hive->deleteContents(open.id);
  return open.hive->deleteTree(open.id, splitPath(subKey));
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* keyClass, DWORD* keyClassSize,
                  void* lastWriteTime) {
  // No write times are reported, so asking for one is refused rather than leaving the caller's
  // memory unset.
  if (lastWriteTime) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  std::string subKeyName;
  if (LONG error = open.hive->subKeyAt(open.id, index, subKeyName); error != ERROR_SUCCESS) return error;
  setEmptyClass(keyClass, keyClassSize);
  return copyName(subKeyName, name, nameSize);
}

LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  registry::StoredValue value;
  if (LONG error = open.hive->valueAt(open.id, index, value); error != ERROR_SUCCESS) return error;
  // The name is copied first. If it does not fit, the call ends here with type, data and *dataSize
  // unchanged, so the caller can retry with a larger name buffer.
  if (LONG error = copyName(value.name, valueName, valueNameSize); error != ERROR_SUCCESS) return error;
  if (type) *type = value.type;
  return copyValue(value, data, dataSize);
}

LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* keyClassSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                     DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                     DWORD* securityDescriptorSize, void* lastWriteTime) {
  if (lastWriteTime) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (LONG error = Registry::instance().resolve(key, open); error != ERROR_SUCCESS) return error;
  registry::KeyInfo info;
  if (LONG error = open.hive->info(open.id, info); error != ERROR_SUCCESS) return error;
  setEmptyClass(keyClass, keyClassSize);
  // Each output is optional. The class length and the security descriptor size are reported as 0.
  for (auto [out, value] :
       {std::pair{subKeys, info.subKeys}, std::pair{maxSubKeyLength, info.maxSubKeyLength},
        std::pair{maxClassLength, DWORD{0}}, std::pair{values, info.values},
        std::pair{maxValueNameLength, info.maxValueNameLength}, std::pair{maxValueLength, info.maxValueLength},
        std::pair{securityDescriptorSize, DWORD{0}}})
    if (out) *out = value;
  return ERROR_SUCCESS;
}
