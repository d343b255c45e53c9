#pragma once
#include <string>
#include <string_view>

#include "base/WinTypes.h"

// A BSTR points at text (UTF-8) or raw bytes preceded by a 32-bit byte length and
// followed by a terminating zero. A null BSTR is told apart from an empty one.
// Its characters have a type of their own so that a BSTR never passes for C text read up
// to its first zero byte: its length is SysStringByteLen. OLECHAR strings are C text.
using OLECHAR = char;
enum class BSTRCHAR : char {};
using BSTR = BSTRCHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
BOOL SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace com {

// Text of a BSTR that the caller does not own (null reads as empty).
inline std::string_view view(BSTR b) {
  return b ? std::string_view(reinterpret_cast<const char*>(b), SysStringByteLen(b)) : std::string_view();
}

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  Bstr(std::nullptr_t) {}
  Bstr(std::string_view text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  explicit Bstr(const char* text) : b_(text ? SysAllocString(text) : nullptr) {}
  Bstr(const std::string& text) : Bstr(std::string_view(text)) {}
  // Copies a BSTR that stays its caller's.
  Bstr(BSTR b) : b_(copy(b)) {}
  Bstr(const Bstr& other) : b_(copy(other.b_)) {}
  Bstr(Bstr&& other) noexcept : b_(other.Detach()) {}
  Bstr& operator=(Bstr other) noexcept {
    std::swap(b_, other.b_);
    return *this;
  }
  ~Bstr() { SysFreeString(b_); }

  static Bstr fromBytes(std::string_view bytes) {
    return attach(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size())));
  }
  static Bstr attach(BSTR b) {
    Bstr r;
    r.b_ = b;
    return r;
  }
  // Copy of a BSTR that stays owned by its caller.
  static BSTR copy(BSTR b) {
    return b ? SysAllocStringByteLen(reinterpret_cast<const char*>(b), SysStringByteLen(b)) : nullptr;
  }

  BSTR get() const { return b_; }
  BSTR Detach() {
    BSTR b = b_;
    b_ = nullptr;
    return b;
  }
  BSTR Copy() const { return copy(b_); }
  // Frees the held string and hands out the slot for an out parameter.
  BSTR* out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  bool isNull() const { return b_ == nullptr; }
  UINT length() const { return SysStringLen(b_); }
  std::string_view view() const { return com::view(b_); }
  std::string str() const { return std::string(view()); }
  operator BSTR() const { return b_; }

  friend bool operator==(const Bstr& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Bstr& a, const char* b) { return b ? a.view() == b : a.isNull(); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace com
