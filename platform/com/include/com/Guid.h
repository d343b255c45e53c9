#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{};

namespace com {

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional, any letter case.
std::optional<GUID> parseGuid(std::string_view text);

// Braced, upper-case form.
std::string toString(const GUID& guid);

// The GUID of unbraced text in the 8-4-4-4-12 layout; every digit must be hex.
constexpr GUID guidFromDigits(std::string_view s) {
  auto hex = [](char c) -> std::uint32_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    throw "bad hex digit";
  };
  auto field = [&](int from, int digits) {
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) v = v * 16 + hex(s[from + i]);
    return v;
  };
  GUID g;
  g.Data1 = field(0, 8);
  g.Data2 = static_cast<std::uint16_t>(field(9, 4));
  g.Data3 = static_cast<std::uint16_t>(field(14, 4));
  g.Data4[0] = static_cast<std::uint8_t>(field(19, 2));
  g.Data4[1] = static_cast<std::uint8_t>(field(21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(field(24 + 2 * i, 2));
  return g;
}

// Compile-time GUID from its unbraced text, for the generated declarations.
consteval GUID makeGuid(const char (&s)[37]) { return guidFromDigits({s, 36}); }

}  // namespace com
