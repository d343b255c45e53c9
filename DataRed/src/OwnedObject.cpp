/*
 * Reads counts out of a client's array variant, writes them back as one, and moves a child's
 * references when it gains or loses an owner. Reading settles on one SAFEARRAY, checks its shape,
 * then converts by element type, with each refusal ending in invalidArray. AcceptChild and
 * DetachChild mirror each other and must be given counts on the same basis, or the owner's count
 * drifts.
 */
#include "OwnedObject.h"

#include <cmath>
#include <cstring>

namespace spectrel {

namespace {

[[noreturn]] void invalidArray() { com::fail(E_INVALIDARG); }

LONG truncatedCount(double value) {
  // The bounds are open because the fraction is dropped: -2147483648.9 still becomes -2147483648,
  // while 2147483648.0 has no LONG value and casting it would be undefined.
  if (!(std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0)) invalidArray();
  return static_cast<LONG>(value);
}

template <class T, class Convert>
std::vector<LONG> convertElements(SAFEARRAY* psa, std::size_t count, Convert convert) {
  // The variant's type tag and the array's real element size can disagree; reading through the
  // wrong T would run past the data.
  if (SafeArrayGetElemsize(psa) != sizeof(T)) invalidArray();
  ArrayAccess data(psa, nullptr);
  const T* values = data.as<T>();
  std::vector<LONG> counts(count);
  for (std::size_t i = 0; i < count; ++i) counts[i] = convert(values[i]);
  return counts;
}

}  // namespace

ArrayAccess::ArrayAccess(SAFEARRAY* psa, const char* failure) : psa_(psa) {
  // When the constructor throws, the destructor does not run, so an access that never opened is
  // not closed.
  if (SUCCEEDED(SafeArrayAccessData(psa_, &data_))) return;
  if (!failure) invalidArray();
  throw SpectrelError(failure);
}

std::vector<LONG> UnloadSafeArrayLongsInVariant(const VARIANT& given) {
  const VARIANT& value = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
  if (!(value.vt & VT_ARRAY)) invalidArray();
  SAFEARRAY* psa = (value.vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
  if (!psa || SafeArrayGetDim(psa) != 1) invalidArray();
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper))) invalidArray();
  // Widened first, since bounds such as -2147483648 to 2147483647 overflow 32 bits; bounds 5 to 9
  // give 5.
  const std::int64_t count = std::int64_t{upper} - lower + 1;
  if (count < 2) invalidArray();
  const auto n = static_cast<std::size_t>(count);
  switch (value.vt & VT_TYPEMASK) {
    case VT_I2: return convertElements<SHORT>(psa, n, [](SHORT v) { return LONG{v}; });
    case VT_I4: return convertElements<LONG>(psa, n, [](LONG v) { return v; });
    case VT_R4: return convertElements<float>(psa, n, [](float v) { return truncatedCount(v); });
    case VT_R8: return convertElements<double>(psa, n, truncatedCount);
    default: invalidArray();
  }
}

void StoreLongsInVariant(std::span<const LONG> counts, VARIANT* out) {
  com::SafeArray array(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(counts.size())));
  if (!array.get()) throw std::bad_alloc();
  {
    // The inner scope ends the access before the array is handed over, because a locked SAFEARRAY
    // cannot be destroyed. Filling it before out is cleared leaves out untouched if allocation
    // fails.
    ArrayAccess data(array.get(), nullptr);
    if (!counts.empty()) std::memcpy(data.as<LONG>(), counts.data(), counts.size_bytes());
  }
  VariantClear(out);
  out->vt = VT_ARRAY | VT_I4;
  out->parray = array.Detach();
}

void consistencyFailure(const char* expression, const char* file, int line, HRESULT hr) {
  std::string text = com::systemMessage(hr);
  if (text.empty()) text = com::hresultHex(hr);
  trace::checkFailed("Spectrel call failed: %s: %s (%s:%d)", expression, text.c_str(), file, line);
}

OwnedObjectBase* ownedObjectOf(IUnknown* p) { return com::implementationOf<OwnedObjectBase>(p); }

void AcceptChild(IUnknown* owner, IUnknown* child, ULONG childRefCount) {
  SPECTREL_CHECK(child != nullptr && childRefCount > 0);
  OwnedObjectBase* owned = ownedObjectOf(child);
  if (!owned) throw SpectrelError("Accept child: object is not owned");
  if (owned->owner()) throw SpectrelError("Accept child: object with parent attempt to accept parent");
  // Starts at 1 to leave out the owner's own holding reference, which would otherwise keep the
  // owner alive through its child: a count of 3 adds 2 to the owner.
  for (ULONG i = 1; i < childRefCount; ++i) owner->AddRef();
  owned->setOwner(owner);
}

void DetachChild(IUnknown* owner, IUnknown* child, ULONG childRefCount) {
  OwnedObjectBase* owned = ownedObjectOf(child);
  if (!owned || owned->owner() != owner) throw SpectrelError("DetachChild: attempt to DetachChild who is not a child");
  // Cleared before the releases below, which may destroy the owner.
  owned->setOwner(nullptr);
  for (ULONG i = 1; i < childRefCount; ++i) owner->Release();
}

}  // namespace spectrel
