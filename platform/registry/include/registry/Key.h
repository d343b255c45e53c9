#pragma once
// An open registry key that closes itself. Reads answer std::nullopt for a value that
// is missing or holds another type; other failures throw RegistryError.
#include "registry/Registry.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

class RegistryError : public std::runtime_error {
 public:
  RegistryError(const std::string& message, LONG code);
  LONG code() const { return code_; }

 private:
  LONG code_;
};

class Key {
 public:
  // std::nullopt when the key does not exist.
  static std::optional<Key> open(HKEY parent, std::string_view path);
  // Opens the key, creating it and any missing keys above it.
  static Key create(HKEY parent, std::string_view path);
  static bool exists(HKEY parent, std::string_view path);

  Key(Key&& other) noexcept;
  Key& operator=(Key&& other) noexcept;
  ~Key();

  HKEY handle() const { return handle_; }

  // REG_SZ or REG_EXPAND_SZ, without expansion.
  std::optional<std::string> readString(std::string_view name) const;
  std::optional<DWORD> readDword(std::string_view name) const;
  std::optional<std::vector<BYTE>> readBinary(std::string_view name) const;
  std::optional<std::vector<std::string>> readMultiString(std::string_view name) const;

  void writeString(std::string_view name, std::string_view value);
  void writeDword(std::string_view name, DWORD value);
  void writeBinary(std::string_view name, std::span<const BYTE> value);
  // The strings must be neither empty nor hold a zero char.
  void writeMultiString(std::string_view name, const std::vector<std::string>& value);
  // False when there was no such value.
  bool deleteValue(std::string_view name);

  std::vector<std::string> subkeys() const;
  std::vector<std::string> valueNames() const;
  // Deletes the subkey at `path` with everything below it; false when it did not exist.
  bool deleteTree(std::string_view path);

 private:
  Key(HKEY handle, std::string path);
  std::optional<std::vector<BYTE>> read(std::string_view name, DWORD type, DWORD otherType) const;
  void write(std::string_view name, DWORD type, std::span<const BYTE> data);
  [[noreturn]] void fail(const std::string& what, std::string_view name, LONG code) const;
  template <typename ReadName>
  std::vector<std::string> names(const std::string& what, ReadName readName) const;

  HKEY handle_;
  std::string path_;
};

}  // namespace registry
