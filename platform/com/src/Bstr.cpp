#include "com/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* header(BSTR b) { return reinterpret_cast<std::uint32_t*>(b - kPrefix); }

}  // namespace

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
  auto* block = static_cast<char*>(std::malloc(kPrefix + length + 2));
  if (!block) return nullptr;
  std::memcpy(block, &length, kPrefix);
  BSTR b = block + kPrefix;
  if (bytes) std::memcpy(b, bytes, length);
  else std::memset(b, 0, length);
  b[length] = 0;
  b[length + 1] = 0;
  return b;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) { return SysAllocStringByteLen(text, length); }

BSTR SysAllocString(const OLECHAR* text) {
  return text ? SysAllocStringByteLen(text, static_cast<UINT>(std::strlen(text))) : nullptr;
}

BOOL SysReAllocString(BSTR* target, const OLECHAR* text) {
  BSTR fresh = SysAllocString(text);
  if (text && !fresh) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text) std::free(text - kPrefix);
}

UINT SysStringByteLen(BSTR text) { return text ? *header(text) : 0; }

UINT SysStringLen(BSTR text) { return SysStringByteLen(text); }
