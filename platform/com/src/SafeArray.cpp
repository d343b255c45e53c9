/*
 * Implements SAFEARRAY, a typed array of one or two dimensions that owns its elements, and the
 * SafeArray class over it. Elements lie in one zeroed heap block with the first dimension varying
 * fastest. Values go in and out through copyElement and releaseElement, so strings are duplicated
 * and references counted. A lock count blocks destroying and resizing while someone works on the
 * data. The class reports failures as ComError or through COM_CHECK.
 */
#include <cstdlib>
#include <cstring>

#include "com/ComError.h"
#include "com/Variant.h"

namespace {

// Bytes per element; 0 marks a type that arrays do not support, which makes SafeArrayCreate return
// null.
ULONG elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

ULONG totalCount(const SAFEARRAY* psa) {
  // The product is 0 when a dimension is empty, so loops over the elements then do nothing.
  ULONG n = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) n *= psa->rgsabound[d].cElements;
  return n;
}

// Frees what one element owns: its string, its reference or its variant's content.
void releaseElement(VARTYPE vt, void* p) {
  switch (vt) {
    case VT_BSTR: SysFreeString(*static_cast<BSTR*>(p)); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (auto* u = *static_cast<IUnknown**>(p)) u->Release();
      break;
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(p)); break;
    default: break;
  }
}

// Strings, references and variants: elements that own what they hold.
bool ownsContent(VARTYPE vt) { return vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN || vt == VT_VARIANT; }

void releaseElements(SAFEARRAY* psa) {
  if (!ownsContent(psa->vt)) return;
  ULONG n = totalCount(psa);
  for (ULONG i = 0; i < n; ++i) releaseElement(psa->vt, static_cast<char*>(psa->pvData) + i * psa->cbElements);
}

// Copies one element value into place, taking a new reference or copy of what it owns.
HRESULT copyElement(VARTYPE vt, void* dest, const void* src) {
  switch (vt) {
    case VT_BSTR: {
      BSTR s = *static_cast<const BSTR*>(src);
      BSTR copy = com::Bstr::copy(s);
      if (s && !copy) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(dest) = copy;
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* u = *static_cast<IUnknown* const*>(src);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(dest) = u;
      return S_OK;
    }
    case VT_VARIANT:
      // dest is raw memory here, and VariantCopy clears its target first; without this line it
      // could free whatever the stray bytes point to.
      VariantInit(static_cast<VARIANT*>(dest));
      return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
    default: std::memcpy(dest, src, elementSize(vt)); return S_OK;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
  ULONG size = elementSize(vt);
  if (!size || cDims < 1 || cDims > 2 || !bounds) return nullptr;
  auto* psa = new (std::nothrow) SAFEARRAY;
  if (!psa) return nullptr;
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = FADF_HAVEVARTYPE;
  psa->cbElements = size;
  psa->vt = vt;
  for (UINT d = 0; d < cDims; ++d) psa->rgsabound[d] = bounds[d];
  ULONG n = totalCount(psa);
  // Zeroed memory reads as null strings, null references and VT_EMPTY variants, so releasing an
  // element that was never set is harmless. At least one element is allocated, since calloc of 0
  // may return null and would look like a failure.
  psa->pvData = std::calloc(n ? n : 1, size);
  if (!psa->pvData) {
    delete psa;
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) {
  SAFEARRAYBOUND b{count, lowerBound};
  return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // A locked array is left whole; the caller must unlock it and destroy it again.
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  releaseElements(psa);
  std::free(psa->pvData);
  delete psa;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[nDim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // The bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty dimension gives
  // one below its lower bound.
  const auto& b = psa->rgsabound[nDim - 1];
  *plUbound = b.lLbound + static_cast<LONG>(b.cElements) - 1;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (!psa->cLocks) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  // The lock stays until SafeArrayUnaccessData, so a destroy or redim cannot free or move the data
  // meanwhile.
  SafeArrayLock(psa);
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** ppv) {
  if (!psa || !indices || !ppv) return E_INVALIDARG;
  ULONG offset = 0, stride = 1;
  // In a 3 by 4 array with lower bounds 0, indices 2 and 1 give offset 2 + 1 * 3 = 5.
  for (USHORT d = 0; d < psa->cDims; ++d) {
    const auto& b = psa->rgsabound[d];
    LONG i = indices[d] - b.lLbound;
    if (i < 0 || static_cast<ULONG>(i) >= b.cElements) return DISP_E_BADINDEX;
    offset += static_cast<ULONG>(i) * stride;
    stride *= b.cElements;
  }
  *ppv = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv) {
  if (!pv) return E_INVALIDARG;
  void* p;
  if (HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &p); FAILED(hr)) return hr;
  // pv is overwritten without being released, so it must not hold owned content; the caller owns
  // what arrives.
  return copyElement(psa->vt, pv, p);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* pv) {
  if (!pv) return E_INVALIDARG;
  void* p;
  if (HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &p); FAILED(hr)) return hr;
  alignas(VARIANT) char fresh[sizeof(VARIANT)];
  // The new value is copied before the old one is released, so a failed copy leaves the element as
  // it was, and pv may point at the element itself. The memcpy then moves ownership from fresh
  // into the array.
  if (HRESULT hr = copyElement(psa->vt, fresh, pv); FAILED(hr)) return hr;
  releaseElement(psa->vt, p);
  std::memcpy(p, fresh, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  ULONG n = totalCount(psa);
  for (ULONG i = 0; i < n; ++i) {
    HRESULT hr = copyElement(psa->vt, static_cast<char*>(copy->pvData) + i * psa->cbElements,
                             static_cast<char*>(psa->pvData) + i * psa->cbElements);
    if (FAILED(hr)) {
      // Elements not yet copied are still zero, so destroying the half-filled copy releases just
      // what was copied.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* lastBound) {
  if (!psa || !lastBound) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  // Changing the last dimension keeps the offsets of the surviving elements. Shrinking 3 by 4 to 3
  // by 2 gives inner 3, oldCount 12 and newCount 6, so elements 6 to 11 go.
  ULONG inner = 1;
  for (USHORT d = 0; d + 1 < psa->cDims; ++d) inner *= psa->rgsabound[d].cElements;
  ULONG oldCount = totalCount(psa);
  ULONG newCount = inner * lastBound->cElements;
  if (newCount < oldCount) {
    // A shallow header that starts at the first dropped element, with one dimension, lets
    // releaseElements walk the dropped part alone.
    SAFEARRAY tail = *psa;
    tail.pvData = static_cast<char*>(psa->pvData) + newCount * psa->cbElements;
    tail.cDims = 1;
    tail.rgsabound[0].cElements = oldCount - newCount;
    releaseElements(&tail);
  }
  void* data = std::realloc(psa->pvData, (newCount ? newCount : 1) * psa->cbElements);
  if (!data) return E_OUTOFMEMORY;
  // Added elements must be zero for the same reason as in SafeArrayCreate; realloc leaves their
  // bytes undefined.
  if (newCount > oldCount)
    std::memset(static_cast<char*>(data) + oldCount * psa->cbElements, 0, (newCount - oldCount) * psa->cbElements);
  psa->pvData = data;
  psa->rgsabound[psa->cDims - 1] = *lastBound;
  return S_OK;
}

namespace com {

SafeArray::SafeArray(VARTYPE vt, std::initializer_list<SAFEARRAYBOUND> bounds)
    : psa_(SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.begin())) {
  if (!psa_) throw ComError(E_OUTOFMEMORY, systemMessage(E_OUTOFMEMORY));
}

SafeArray& SafeArray::operator=(SafeArray&& other) noexcept {
  if (this != &other) {
    reset();
    psa_ = other.Detach();
  }
  return *this;
}

SafeArray SafeArray::vector(VARTYPE vt, ULONG count, LONG lowerBound) { return SafeArray(vt, {{count, lowerBound}}); }

VARTYPE SafeArray::vartype() const { return psa_ ? psa_->vt : VARTYPE(VT_EMPTY); }

LONG SafeArray::lbound(UINT dim) const {
  LONG v = 0;
  COM_CHECK(SafeArrayGetLBound(psa_, dim, &v));
  return v;
}

LONG SafeArray::ubound(UINT dim) const {
  LONG v = 0;
  COM_CHECK(SafeArrayGetUBound(psa_, dim, &v));
  return v;
}

void SafeArray::getElement(const LONG* idx, void* out, std::size_t size) const {
  // The size must equal the element size, since the copy below writes that many bytes to out.
  if (!psa_ || size != psa_->cbElements) throw ComError(DISP_E_TYPEMISMATCH, systemMessage(DISP_E_TYPEMISMATCH));
  COM_CHECK(SafeArrayGetElement(psa_, idx, out));
}

void SafeArray::putElement(const LONG* idx, const void* in, std::size_t size) {
  if (!psa_ || size != psa_->cbElements) throw ComError(DISP_E_TYPEMISMATCH, systemMessage(DISP_E_TYPEMISMATCH));
  COM_CHECK(SafeArrayPutElement(psa_, idx, in));
}

bool SafeArray::putPlain(const void* values, std::size_t count, std::size_t size) {
  if (count == 0) return true;
  if (!psa_ || size != psa_->cbElements) throw ComError(DISP_E_TYPEMISMATCH, systemMessage(DISP_E_TYPEMISMATCH));
  // A raw copy would bypass reference counts and string copies, so owning types are refused; false
  // means nothing was written.
  if (ownsContent(psa_->vt) || count > totalCount(psa_)) return false;
  std::memcpy(psa_->pvData, values, count * size);
  return true;
}

void SafeArray::put(LONG i, std::string_view text) {
  Bstr b(text);
  BSTR raw = b.get();
  // The array stores its own copy of the string, so raw still belongs to b.
  putElement(&i, &raw, sizeof raw);
}

// Takes a single index, so the array must have one dimension.
Variant SafeArray::variantAt(LONG i) const {
  Variant v;
  if (vartype() == VT_VARIANT) {
    getElement(&i, static_cast<VARIANT*>(&v), sizeof(VARIANT));
    return v;
  }
  void* p;
  COM_CHECK(SafeArrayPtrOfIndex(psa_, &i, &p));
  VARIANT ref;
  // A by-reference VARIANT over the element lets VariantCopyInd pick the member for the type and
  // make an independent copy.
  ref.vt = static_cast<VARTYPE>(VT_BYREF | psa_->vt);
  ref.byref = p;
  COM_CHECK(VariantCopyInd(&v, &ref));
  return v;
}

std::string SafeArray::stringAt(LONG i) const { return variantAt(i).toString(); }

}  // namespace com
