/*
 * Implements VARIANT handling: clearing, copying, following references and converting between
 * types, with the Variant class as the owning wrapper. VariantChangeType first makes an
 * independent copy of the source, then settles objects, interfaces, null and arrays itself and
 * leaves scalars to changeScalar. That goes through a double for numbers, asDate for dates and
 * asText for strings. Results are built aside and the target is cleared last, so a failed
 * conversion leaves it as it was.
 */
#include "com/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "com/ComError.h"
#include "com/Date.h"

namespace {

bool isInterface(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Numeric text in the C locale: digits with an optional point and exponent.
HRESULT parseNumber(std::string_view text, double& out) {
  text = trimmed(text);
  // from_chars takes no leading plus, so the sign is stripped here and applied at the end. A
  // second sign, as in "+-5", fails the next test.
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
    return DISP_E_TYPEMISMATCH;  // also refuses "inf" and "nan"
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12abc" is refused.
  if (end != text.data() + text.size()) return DISP_E_TYPEMISMATCH;
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike and leaves value alone, so the exponent's
    // sign decides: 1e400 overflows, 1e-400 becomes 0.
    std::size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos || text[e + 1] != '-') return DISP_E_OVERFLOW;
    value = 0;  // too small to tell from zero
  } else if (ec != std::errc()) {
    return DISP_E_TYPEMISMATCH;
  }
  out = negative ? -value : value;
  return S_OK;
}

// Reads the object's default property. Whatever code Invoke fails with, the caller sees a type
// mismatch.
HRESULT defaultValue(IDispatch* disp, VARIANT* out) {
  if (!disp) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none;
  HRESULT hr = disp->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// The value of a scalar VARIANT as a double.
HRESULT asDouble(const VARIANT& v, double& out) {
  switch (v.vt) {
    case VT_EMPTY: out = 0; return S_OK;
    case VT_I2: out = v.iVal; return S_OK;
    case VT_I4:
    case VT_INT: out = v.lVal; return S_OK;
    // The member is unsigned, so the cast restores the sign: 0xFF reads as -1.
    case VT_I1: out = static_cast<std::int8_t>(v.bVal); return S_OK;
    case VT_UI1: out = v.bVal; return S_OK;
    case VT_UI2: out = static_cast<USHORT>(v.iVal); return S_OK;
    case VT_UI4:
    case VT_UINT: out = static_cast<ULONG>(v.lVal); return S_OK;
    case VT_I8: out = static_cast<double>(v.llVal); return S_OK;
    case VT_R4: out = v.fltVal; return S_OK;
    case VT_R8: out = v.dblVal; return S_OK;
    case VT_DATE: out = v.date; return S_OK;
    // Currency is a 64-bit integer in ten-thousandths: 12500 is 1.25.
    case VT_CY: out = static_cast<double>(v.cyVal.int64) / 10000.0; return S_OK;
    // True counts as -1, the COM convention, not as 1.
    case VT_BOOL: out = v.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: {
      std::string_view text = com::view(v.bstrVal);
      if (iequals(trimmed(text), "True")) {
        out = -1;
        return S_OK;
      }
      if (iequals(trimmed(text), "False")) {
        out = 0;
        return S_OK;
      }
      return parseNumber(text, out);
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Text is read as a date form first, then as a number; text longer than any date form is refused.
HRESULT asDate(const VARIANT& v, double& out) {
  if (v.vt != VT_BSTR) return asDouble(v, out);
  std::string_view text = com::view(v.bstrVal);
  if (text.size() > com::kLongestDateText) return DISP_E_TYPEMISMATCH;
  if (auto parsed = com::parseDate(text)) {
    out = *parsed;
    return S_OK;
  }
  return asDouble(v, out);
}

// Rounds first, then checks the range: for a 16-bit signed target 32767.4 gives 32767, while
// 32767.5 rounds to 32768 and overflows. out is written on success only.
template <class T>
HRESULT roundToInteger(double d, T& out) {
  // NaN would fail both range comparisons below and reach the cast, where the result is undefined.
  if (std::isnan(d)) return DISP_E_OVERFLOW;
  double r = std::nearbyint(d);  // ties to even in the default rounding mode
  // max() + 1 is a power of two, exact as a double even where max() itself is not
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
    return DISP_E_OVERFLOW;
  out = static_cast<T>(r);
  return S_OK;
}

// Callers pass 7 digits for float and 15 for double, which hides binary noise: 0.1 + 0.2 prints as
// 0.3. Zero is handled first because negative zero would print as -0.
std::string formatReal(double d, int digits) {
  if (d == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, d);
  return buf;
}

// For -12500 the whole part is 1 and frac is 2500, giving -1.25. The sign is added by hand because
// -5000 / 10000 is 0 and would lose it.
std::string formatCurrency(std::int64_t v) {
  std::string s = std::to_string(v < 0 ? -(v / 10000) : v / 10000);
  std::int64_t frac = std::llabs(v % 10000);
  if (v < 0) s = "-" + s;
  if (frac) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%04lld", static_cast<long long>(frac));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    s += f;
  }
  return s;
}

HRESULT asText(const VARIANT& v, USHORT flags, std::string& out) {
  switch (v.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_BSTR: out = com::view(v.bstrVal); return S_OK;
    case VT_BOOL:
      out = (flags & VARIANT_ALPHABOOL) ? (v.boolVal ? "True" : "False") : (v.boolVal ? "-1" : "0");
      return S_OK;
    case VT_R4: out = formatReal(v.fltVal, 7); return S_OK;
    case VT_R8: out = formatReal(v.dblVal, 15); return S_OK;
    case VT_DATE:
      if (!com::isDateInRange(v.date)) return DISP_E_OVERFLOW;
      out = com::formatDate(v.date);
      return S_OK;
    case VT_CY: out = formatCurrency(v.cyVal.int64); return S_OK;
    // Written straight from the integer, since a double can lose digits beyond 2^53.
    case VT_I8: out = std::to_string(v.llVal); return S_OK;
    // The integer types that end up here have at most 32 bits, which a double holds exactly, so
    // the cast back loses nothing.
    default: {
      double d;
      if (HRESULT hr = asDouble(v, d); FAILED(hr)) return hr;
      out = std::to_string(static_cast<long long>(d));
      return S_OK;
    }
  }
}

// Builds the value in result and touches dest at the very end, after the last step that can fail.
HRESULT changeScalar(VARIANT* dest, const VARIANT& src, USHORT flags, VARTYPE vt) {
  VARIANT result;
  result.vt = vt;
  double d = 0;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_EMPTY: break;
    case VT_NULL: break;
    case VT_BSTR: {
      std::string text;
      if (FAILED(hr = asText(src, flags, text))) return hr;
      result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      if (!result.bstrVal) return E_OUTOFMEMORY;
      break;
    }
    case VT_DATE:
      if (FAILED(hr = asDate(src, d))) return hr;
      if (!com::isDateInRange(d)) return DISP_E_OVERFLOW;
      result.date = d;
      break;
    case VT_BOOL:
      if (FAILED(hr = asDouble(src, d))) return hr;
      result.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_R8:
      if (FAILED(hr = asDouble(src, d))) return hr;
      result.dblVal = d;
      break;
    case VT_R4:
      if (FAILED(hr = asDouble(src, d))) return hr;
      // Infinity passes through as a float infinity; a finite value too large for a float is an
      // overflow.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      result.fltVal = static_cast<float>(d);
      break;
    case VT_CY: {
      if (FAILED(hr = asDouble(src, d))) return hr;
      std::int64_t scaled;
      // Scaling comes before rounding, so four decimals survive: 1.25 becomes 12500.
      if (FAILED(hr = roundToInteger(d * 10000.0, scaled))) return hr;
      result.cyVal.int64 = scaled;
      break;
    }
    case VT_I2:
      if (FAILED(hr = asDouble(src, d)) || FAILED(hr = roundToInteger(d, result.iVal))) return hr;
      break;
    case VT_I4:
    case VT_INT:
      if (FAILED(hr = asDouble(src, d)) || FAILED(hr = roundToInteger(d, result.lVal))) return hr;
      break;
    case VT_I8:
      if (FAILED(hr = asDouble(src, d)) || FAILED(hr = roundToInteger(d, result.llVal))) return hr;
      break;
    case VT_UI1:
      if (FAILED(hr = asDouble(src, d)) || FAILED(hr = roundToInteger(d, result.bVal))) return hr;
      break;
    case VT_I1: {
      std::int8_t c;
      if (FAILED(hr = asDouble(src, d)) || FAILED(hr = roundToInteger(d, c))) return hr;
      result.bVal = static_cast<BYTE>(c);
      break;
    }
    case VT_UI2: {
      USHORT u;
      if (FAILED(hr = asDouble(src, d)) || FAILED(hr = roundToInteger(d, u))) return hr;
      result.iVal = static_cast<SHORT>(u);
      break;
    }
    case VT_UI4:
    case VT_UINT: {
      ULONG u;
      if (FAILED(hr = asDouble(src, d)) || FAILED(hr = roundToInteger(d, u))) return hr;
      result.lVal = static_cast<LONG>(u);
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  VariantClear(dest);
  *dest = result;
  return S_OK;
}

}  // namespace

void VariantInit(VARIANT* v) {
  // Releases nothing, so it is meant for raw or already emptied memory; on a filled variant it
  // would drop owned content without freeing it.
  v->vt = VT_EMPTY;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // A by-reference variant does not own its target, so just the link is dropped. The array flag is
  // tested before the plain types because it is combined with the element type.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray) {
        // A locked array cannot be destroyed; the variant then stays as it was.
        if (HRESULT hr = SafeArrayDestroy(v->parray); FAILED(hr)) return hr;
      }
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (isInterface(v->vt)) {
      if (v->punkVal) v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // The bitwise copy serves plain values and references; owned content is then duplicated or gets
  // an extra reference. dest is cleared once that has worked.
  VARIANT copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      copy.parray = nullptr;
      if (src->parray) {
        if (HRESULT hr = SafeArrayCopy(src->parray, &copy.parray); FAILED(hr)) return hr;
      }
    } else if (src->vt == VT_BSTR) {
      copy.bstrVal = com::Bstr::copy(src->bstrVal);
      if (src->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
    } else if (isInterface(src->vt) && src->punkVal) {
      src->punkVal->AddRef();
    }
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  VARTYPE vt = src->vt & ~VT_BYREF;
  // A referenced variant may itself hold a reference, so the call repeats until a value is
  // reached.
  if (vt == VT_VARIANT) return VariantCopyInd(dest, src->pvarVal);
  if (!src->byref) return E_INVALIDARG;
  // value borrows the content it points to and is not cleared; VariantCopy makes the independent
  // copy.
  VARIANT value;
  value.vt = vt;
  if (vt & VT_ARRAY)
    value.parray = *src->pparray;
  else
    switch (vt) {
      case VT_I2:
      case VT_BOOL:
      case VT_UI2: value.iVal = *src->piVal; break;
      case VT_I4:
      case VT_INT:
      case VT_UI4:
      case VT_UINT:
      case VT_ERROR: value.lVal = *src->plVal; break;
      case VT_I1:
      case VT_UI1: value.bVal = *src->pbVal; break;
      case VT_R4: value.fltVal = *src->pfltVal; break;
      case VT_R8: value.dblVal = *src->pdblVal; break;
      case VT_DATE: value.date = *src->pdate; break;
      case VT_CY: value.cyVal = *src->pcyVal; break;
      case VT_I8: value.llVal = *static_cast<LONGLONG*>(src->byref); break;
      case VT_BSTR: value.bstrVal = *src->pbstrVal; break;
      case VT_DISPATCH:
      case VT_UNKNOWN: value.punkVal = *src->ppunkVal; break;
      default: return DISP_E_BADVARTYPE;
    }
  return VariantCopy(dest, &value);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (src->vt == vt && !(vt & VT_BYREF)) return VariantCopy(dest, src);  // nothing to convert
  // Working on a copy with references resolved lets dest and src be the same variant.
  com::Variant source;
  if (HRESULT hr = VariantCopyInd(&source, src); FAILED(hr)) return hr;
  if (source.vt == vt) return VariantCopy(dest, &source);
  // When a non-interface type is asked for, an object is replaced by its default property, unless
  // the flag forbids it. That value goes through the whole conversion again, since it may be an
  // object too.
  if (source.vt == VT_DISPATCH && !isInterface(vt) && !(flags & VARIANT_NOVALUEPROP)) {
    com::Variant value;
    if (HRESULT hr = defaultValue(source.pdispVal, &value); FAILED(hr)) return hr;
    return VariantChangeType(dest, &value, flags, vt);
  }
  if (isInterface(vt)) {
    if (source.vt == VT_EMPTY) {
      VariantClear(dest);
      dest->vt = vt;
      dest->punkVal = nullptr;
      return S_OK;
    }
    if (!isInterface(source.vt)) return DISP_E_TYPEMISMATCH;
    IUnknown* p = nullptr;
    if (source.punkVal) {
      // The reference gained here passes to dest, so no AddRef or Release follows.
      HRESULT hr = source.punkVal->QueryInterface(vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid,
                                                  reinterpret_cast<void**>(&p));
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    }
    VariantClear(dest);
    dest->vt = vt;
    dest->punkVal = p;
    return S_OK;
  }
  if (vt == VT_NULL) {
    VariantClear(dest);
    dest->vt = VT_NULL;
    return S_OK;
  }
  // Arrays, null and errors have no scalar value to convert. Conversion to VT_NULL was settled
  // above and works from these as well.
  if ((source.vt & VT_ARRAY) || (vt & VT_ARRAY) || source.vt == VT_NULL || source.vt == VT_ERROR || vt == VT_ERROR ||
      isInterface(source.vt))
    return DISP_E_TYPEMISMATCH;
  return changeScalar(dest, source, flags, vt);
}

namespace com {

Variant::Variant(const VARIANT& other) { VariantCopy(this, &other); }

// The source is emptied so that the content keeps one owner; otherwise both variants would free
// it.
Variant::Variant(Variant&& other) noexcept : VARIANT(static_cast<const VARIANT&>(other)) { VariantInit(&other); }

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) VariantCopy(this, &other);
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
  }
  return *this;
}

Variant::Variant(IDispatch* p) {
  vt = VT_DISPATCH;
  pdispVal = p;
  if (p) p->AddRef();
}

Variant::Variant(IUnknown* p) {
  vt = VT_UNKNOWN;
  punkVal = p;
  if (p) p->AddRef();
}

// Takes the array over without copying, so the caller must not destroy it afterwards. The element
// type is read from the array itself.
Variant Variant::fromArray(SAFEARRAY* psa) {
  Variant v;
  VARTYPE elem = VT_EMPTY;
  if (psa) SafeArrayGetVartype(psa, &elem);
  v.vt = static_cast<VARTYPE>(VT_ARRAY | elem);
  v.parray = psa;
  return v;
}

Variant Variant::fromDate(DATE d) {
  Variant v;
  v.vt = VT_DATE;
  v.date = d;
  return v;
}

Variant Variant::null() {
  Variant v;
  v.vt = VT_NULL;
  return v;
}

Variant Variant::error(SCODE code) {
  Variant v;
  v.vt = VT_ERROR;
  v.scode = code;
  return v;
}

// An error value with this code is the COM convention for an omitted optional argument.
Variant Variant::missing() { return error(DISP_E_PARAMNOTFOUND); }

// Nothing is copied or owned, so target must outlive the result.
Variant Variant::byRef(VARIANT* target) {
  Variant v;
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = target;
  return v;
}

HRESULT Variant::tryChange(VARTYPE type, Variant& out, USHORT flags) const {
  return VariantChangeType(&out, this, flags, type);
}

Variant Variant::changedTo(VARTYPE type, USHORT flags) const {
  Variant out;
  if (HRESULT hr = tryChange(type, out, flags); FAILED(hr)) throw ComError(hr, systemMessage(hr));
  return out;
}

// A value of the type asked for is read as it stands.
LONG Variant::toLong() const { return vt == VT_I4 ? lVal : changedTo(VT_I4).lVal; }
SHORT Variant::toShort() const { return vt == VT_I2 ? iVal : changedTo(VT_I2).iVal; }
double Variant::toDouble() const { return vt == VT_R8 ? dblVal : changedTo(VT_R8).dblVal; }
bool Variant::toBool() const { return (vt == VT_BOOL ? boolVal : changedTo(VT_BOOL).boolVal) != VARIANT_FALSE; }
DATE Variant::toDate() const { return vt == VT_DATE ? date : changedTo(VT_DATE).date; }
std::string Variant::toString() const {
  // The temporary lives to the end of the full expression, long enough for std::string to copy the
  // viewed text. Booleans read as True or False.
  return std::string(view(vt == VT_BSTR ? bstrVal : changedTo(VT_BSTR, VARIANT_ALPHABOOL).bstrVal));
}

// The caller receives the ownership and must clear the result.
VARIANT Variant::Detach() {
  VARIANT v = *this;
  VariantInit(this);
  return v;
}

void Variant::attach(VARIANT& v) {
  VariantClear(this);
  // The content changes owner without a copy; v is emptied next so that it is not freed twice.
  static_cast<VARIANT&>(*this) = v;
  VariantInit(&v);
}

bool operator==(const Variant& a, const Variant& b) {
  // Types must match exactly: 5 as VT_I2 and 5 as VT_I4 are unequal.
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BSTR: return view(a.bstrVal) == view(b.bstrVal);
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_R4: return a.fltVal == b.fltVal;
    case VT_DATE: return a.date == b.date;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2: return a.iVal == b.iVal;
    case VT_I1:
    case VT_UI1: return a.bVal == b.bVal;
    case VT_DISPATCH:
    // Interfaces compare by COM identity, so two different pointers to one object are equal.
    case VT_UNKNOWN: return isSameObject(a.punkVal, b.punkVal);
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
    case VT_ERROR: return a.lVal == b.lVal;
    // Compares the raw 64 bits: by value for VT_I8 and VT_CY, by address for arrays and
    // references.
    default: return a.llVal == b.llVal;
  }
}

}  // namespace com
