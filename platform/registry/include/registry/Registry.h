#pragma once
// The Windows registry: HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_CLASSES_ROOT,
// each kept in its own file under the machine root. Names are UTF-8; key and value
// names compare without regard to letter case and keep the spelling they were
// created with. Functions return ERROR_SUCCESS or a system error code.
#include "base/WinTypes.h"

struct RegistryKeyHandle {};
using HKEY = RegistryKeyHandle*;
using REGSAM = DWORD;

namespace registry::detail {
inline RegistryKeyHandle predefinedKeys[3];
}

inline constexpr HKEY HKEY_CLASSES_ROOT = &registry::detail::predefinedKeys[0];
inline constexpr HKEY HKEY_CURRENT_USER = &registry::detail::predefinedKeys[1];
inline constexpr HKEY HKEY_LOCAL_MACHINE = &registry::detail::predefinedKeys[2];

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Access rights; accepted for the callers' sake, every handle may read and write.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

// Dispositions of RegCreateKeyEx.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Key paths separate names with backslashes; a null or empty path names `key` itself.
// Options, access rights, classes and security attributes are accepted and not kept;
// classes read back empty. Last-write times are not kept: pass null for them.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                    const void* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);

// A null or empty value name is the key's default value. With `data` null the size
// alone is returned; a buffer too small gives ERROR_MORE_DATA with the size needed.
// Strings are stored with their terminating zero (added when the caller leaves it out)
// and multi-strings with their final empty string; they are read back so even from a
// hive file that holds them otherwise.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValue(HKEY key, const char* valueName);

// Deletes a key that has no subkeys; ERROR_ACCESS_DENIED when it has some. An empty
// `subKey` deletes `key` itself. A handle to a deleted key answers ERROR_KEY_DELETED.
LONG RegDeleteKey(HKEY key, const char* subKey);
// Deletes `subKey` with everything below it; with `subKey` null, only what is below `key`.
LONG RegDeleteTree(HKEY key, const char* subKey);

// Subkeys come in alphabetical order, values in the order they were created.
// Name sizes count chars: the buffer size on entry, the length without the
// terminating zero on return, or the buffer size needed with ERROR_MORE_DATA.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* keyClass,
                  DWORD* keyClassSize, void* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);
LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* keyClassSize, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueLength, DWORD* securityDescriptorSize, void* lastWriteTime);

namespace registry {
// Makes the hive of a predefined key refuse every change with ERROR_ACCESS_DENIED, as it does
// for an account without rights to it, until it is allowed again or the machine root changes.
// For tests: file modes do not stop a root account.
LONG setHiveReadOnly(HKEY predefinedKey, bool readOnly);
}  // namespace registry
