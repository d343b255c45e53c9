/*
 * Wraps the C-style registry calls in an object that owns its handle: open and create obtain it,
 * moves hand it on and the destructor closes it. Reads and listings repeat a call with a larger
 * buffer until the answer fits. Something that is missing comes back as std::nullopt or false,
 * while other error codes become a RegistryError naming the path. Names and paths arrive as string
 * views and are copied into strings first, because the calls need a terminating zero.
 */
#include "registry/Key.h"

#include <cstring>
#include <utility>

namespace registry {
namespace {

// For "read value", path "App", name "Size" and code 5 the text is: Cannot read value "App\Size"
// in the registry (error 5). With an empty name the path stands alone.
std::string describe(const std::string& what, std::string_view path, std::string_view name, LONG code) {
  std::string message = "Cannot ";
  message.append(what).append(" \"").append(path);
  if (!name.empty()) message.append("\\").append(name);
  return message.append("\" in the registry (error ").append(std::to_string(code)).append(")");
}

// Stops at the first zero or at the end of the data, so bytes without a terminator are not read
// past. `start` must not exceed the size.
std::string textBefore(const std::vector<BYTE>& data, size_t start) {
  size_t end = start;
  while (end < data.size() && data[end] != 0) ++end;
  return std::string(data.begin() + static_cast<std::ptrdiff_t>(start),
                     data.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

// Reads names by index until the list ends, growing the buffer when one does not fit.
template <typename ReadName>
std::vector<std::string> Key::names(const std::string& what, ReadName readName) const {
  std::vector<std::string> found;
  std::vector<char> buffer(256);
  for (DWORD index = 0;;) {
    // Set anew in each round, because the call overwrites it with a length or with the size
    // needed.
    DWORD size = static_cast<DWORD>(buffer.size());
    const LONG result = readName(index, buffer.data(), &size);
    if (result == ERROR_NO_MORE_ITEMS) return found;
    if (result == ERROR_MORE_DATA) {
      // The size needed includes the terminating zero. The index stays, so the same name is asked
      // for again.
      buffer.resize(size);
      continue;
    }
    if (result != ERROR_SUCCESS) fail(what, "", result);
    // On success `size` is the length without the terminating zero.
    found.emplace_back(buffer.data(), size);
    ++index;
  }
}

RegistryError::RegistryError(const std::string& message, LONG code) : std::runtime_error(message), code_(code) {}

std::optional<Key> Key::open(HKEY parent, std::string_view path) {
  const std::string pathText(path);
  HKEY handle;
  const LONG result = RegOpenKeyEx(parent, pathText.c_str(), 0, KEY_ALL_ACCESS, &handle);
  if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (result != ERROR_SUCCESS) throw RegistryError(describe("open key", pathText, "", result), result);
  return Key(handle, pathText);
}

Key Key::create(HKEY parent, std::string_view path) {
  const std::string pathText(path);
  HKEY handle;
  const LONG result = RegCreateKeyEx(parent, pathText.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                     nullptr, &handle, nullptr);
  if (result != ERROR_SUCCESS) throw RegistryError(describe("create key", pathText, "", result), result);
  return Key(handle, pathText);
}

// The temporary Key closes its handle at once. A failure other than a missing key throws instead
// of answering false.
bool Key::exists(HKEY parent, std::string_view path) { return open(parent, path).has_value(); }

Key::Key(HKEY handle, std::string path) : handle_(handle), path_(std::move(path)) {}

// The source is left with a null handle, which its destructor skips, so the handle is closed only
// once.
Key::Key(Key&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Key& Key::operator=(Key&& other) noexcept {
  // Without this test, assigning a key to itself would close the very handle it goes on to keep.
  if (this != &other) {
    if (handle_) RegCloseKey(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

Key::~Key() {
  if (handle_) RegCloseKey(handle_);
}

void Key::fail(const std::string& what, std::string_view name, LONG code) const {
  throw RegistryError(describe(what, path_, name, code), code);
}

// Accepts either of two types; readers of a single type pass it twice. A value of another type is
// answered like a missing one.
std::optional<std::vector<BYTE>> Key::read(std::string_view name, DWORD type, DWORD otherType) const {
  const std::string nameText(name);
  std::vector<BYTE> data;
  for (;;) {
    DWORD storedType = REG_NONE;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG result = RegQueryValueEx(handle_, nameText.c_str(), nullptr, &storedType, data.data(), &size);
    if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
    // The first round has no buffer, so success may mean that only the size was told.
    // ERROR_MORE_DATA can also come later, when the value has grown between two calls, and then
    // the loop goes round again.
    if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && data.empty() && size > 0)) {
      data.resize(size);
      continue;
    }
    if (result != ERROR_SUCCESS) fail("read value", name, result);
    if (storedType != type && storedType != otherType) return std::nullopt;
    // Cuts the buffer to what was delivered, which may be less if the value shrank since its size
    // was asked. An empty value gives an empty vector, not std::nullopt.
    data.resize(size);
    return data;
  }
}

std::optional<std::string> Key::readString(std::string_view name) const {
  auto data = read(name, REG_SZ, REG_EXPAND_SZ);
  if (!data) return std::nullopt;
  return textBefore(*data, 0);
}

std::optional<DWORD> Key::readDword(std::string_view name) const {
  auto data = read(name, REG_DWORD, REG_DWORD);
  if (!data || data->size() != sizeof(DWORD)) return std::nullopt;
  DWORD value;
  // Copied because the bytes in the vector have no type or promised alignment of a DWORD.
  std::memcpy(&value, data->data(), sizeof value);
  return value;
}

std::optional<std::vector<BYTE>> Key::readBinary(std::string_view name) const {
  return read(name, REG_BINARY, REG_BINARY);
}

std::optional<std::vector<std::string>> Key::readMultiString(std::string_view name) const {
  auto data = read(name, REG_MULTI_SZ, REG_MULTI_SZ);
  if (!data) return std::nullopt;
  std::vector<std::string> strings;
  // For 'a', 0, 'b', 'c', 0, 0 the starts are 0, 2 and 5, and the empty text at 5 ends the list.
  // If the last string had no zero, `start` would land one past the end, which the loop condition
  // also stops.
  for (size_t start = 0; start < data->size();) {
    auto text = textBefore(*data, start);
    if (text.empty()) break;
    start += text.size() + 1;
    strings.push_back(std::move(text));
  }
  return strings;
}

void Key::write(std::string_view name, DWORD type, std::span<const BYTE> data) {
  const std::string nameText(name);
  const LONG result = RegSetValueEx(handle_, nameText.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  if (result != ERROR_SUCCESS) fail("write value", name, result);
}

void Key::writeString(std::string_view name, std::string_view value) {
  // readString cuts at the first zero, so such a value could not be read back whole. The
  // terminator is not sent either: RegSetValueEx adds it.
  if (value.find('\0') != std::string_view::npos)
    fail("write a string holding a zero char to", name, ERROR_INVALID_PARAMETER);
  write(name, REG_SZ, std::span(reinterpret_cast<const BYTE*>(value.data()), value.size()));
}

void Key::writeDword(std::string_view name, DWORD value) {
  BYTE bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  write(name, REG_DWORD, bytes);
}

void Key::writeBinary(std::string_view name, std::span<const BYTE> value) { write(name, REG_BINARY, value); }

void Key::writeMultiString(std::string_view name, const std::vector<std::string>& value) {
  std::vector<BYTE> data;
  for (const auto& text : value) {
    // An empty string would read back as the end of the list and hide all that follow it.
    if (text.empty() || text.find('\0') != std::string::npos)
      fail("write an empty string or one holding a zero char in", name, ERROR_INVALID_PARAMETER);
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
  }
  // The final empty string. An empty list is written as this one zero byte.
  data.push_back(0);
  write(name, REG_MULTI_SZ, data);
}

bool Key::deleteValue(std::string_view name) {
  const std::string nameText(name);
  const LONG result = RegDeleteValue(handle_, nameText.c_str());
  if (result == ERROR_FILE_NOT_FOUND) return false;
  if (result != ERROR_SUCCESS) fail("delete value", name, result);
  return true;
}

std::vector<std::string> Key::subkeys() const {
  return names("list the subkeys of", [this](DWORD index, char* name, DWORD* size) {
    return RegEnumKeyEx(handle_, index, name, size, nullptr, nullptr, nullptr, nullptr);
  });
}

std::vector<std::string> Key::valueNames() const {
  // The null arguments leave out type and data, so the buffer and size that names() manages
  // concern the name alone.
  return names("list the values of", [this](DWORD index, char* name, DWORD* size) {
    return RegEnumValue(handle_, index, name, size, nullptr, nullptr, nullptr, nullptr);
  });
}

bool Key::deleteTree(std::string_view path) {
  const std::string pathText(path);
  // c_str() is never null, so the form of RegDeleteTree that empties the key but keeps it is not
  // used here.
  const LONG result = RegDeleteTree(handle_, pathText.c_str());
  if (result == ERROR_FILE_NOT_FOUND) return false;
  if (result != ERROR_SUCCESS) fail("delete key", path, result);
  return true;
}

}  // namespace registry
