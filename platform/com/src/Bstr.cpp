/*
 * Allocates, measures and frees length-prefixed strings. A block holds a 4-byte length, the text
 * and two zero bytes, and callers hold a pointer to the text: "abc" takes 4 + 3 + 2 = 9 bytes.
 */
#include "com/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Steps back from the text to the start of the block, the only address that free accepts.
char* block(BSTR b) { return reinterpret_cast<char*>(b) - kPrefix; }

}  // namespace

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
  auto* block = static_cast<char*>(std::malloc(kPrefix + length + 2));
  if (!block) return nullptr;
  std::memcpy(block, &length, kPrefix);
  char* text = block + kPrefix;
  if (bytes)
    std::memcpy(text, bytes, length);
  else
    std::memset(text, 0, length);
  text[length] = 0;
  text[length + 1] = 0;
  return reinterpret_cast<BSTR>(text);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) { return SysAllocStringByteLen(text, length); }

BSTR SysAllocString(const OLECHAR* text) {
  return text ? SysAllocStringByteLen(text, static_cast<UINT>(std::strlen(text))) : nullptr;
}

BOOL SysReAllocString(BSTR* target, const OLECHAR* text) {
  // Copied before the old string is freed, so text may point into *target and a failed allocation
  // leaves *target unchanged.
  BSTR fresh = SysAllocString(text);
  if (text && !fresh) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text) std::free(block(text));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t length;
  std::memcpy(&length, block(text), kPrefix);
  return length;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text); }
