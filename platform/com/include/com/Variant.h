#pragma once
// VARIANT, SAFEARRAY and their automation operations.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/Bstr.h"
#include "com/Unknown.h"

using SCODE = HRESULT;

struct CY {
  std::int64_t int64 = 0;  // value times 10,000
};

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
  ULONG cElements = 0;
  LONG lLbound = 0;
};

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

// Up to two dimensions; rgsabound[0] is the first (leftmost) index, which varies fastest in memory.
struct SAFEARRAY {
  USHORT cDims = 0;
  USHORT fFeatures = 0;
  ULONG cbElements = 0;
  ULONG cLocks = 0;
  void* pvData = nullptr;
  VARTYPE vt = VT_EMPTY;
  SAFEARRAYBOUND rgsabound[2];
};

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  WORD wReserved1 = 0;
  WORD wReserved2 = 0;
  WORD wReserved3 = 0;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    CY* pcyVal;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
  VARIANT() : llVal(0) {}
};
using VARIANTARG = VARIANT;

constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;

void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts by the automation rules: to integers ties go to even and overflow fails with
// DISP_E_OVERFLOW; numeric text is read in the C locale; booleans are -1/0.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** ppv);
// Element copies: BSTRs, VARIANTs and interfaces are copied (and must be freed by the caller).
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* pv);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* lastBound);

namespace com {

// A VARIANT that clears itself.
class Variant : public VARIANT {
 public:
  Variant() = default;
  Variant(const VARIANT& other);
  Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { VariantClear(this); }

  Variant(int v) { set(VT_I4).lVal = v; }
  Variant(long v) { set(VT_I4).lVal = static_cast<LONG>(v); }
  Variant(short v) { set(VT_I2).iVal = v; }
  Variant(BYTE v) { set(VT_UI1).bVal = v; }
  Variant(double v) { set(VT_R8).dblVal = v; }
  Variant(float v) { set(VT_R4).fltVal = v; }
  Variant(bool v) { set(VT_BOOL).boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
  Variant(CY v) { set(VT_CY).cyVal = v; }
  Variant(std::string_view text) { set(VT_BSTR).bstrVal = Bstr(text).Detach(); }
  Variant(const char* text) : Variant(std::string_view(text)) {}
  Variant(const std::string& text) : Variant(std::string_view(text)) {}
  Variant(const Bstr& text) { set(VT_BSTR).bstrVal = text.Copy(); }
  // Copies a BSTR by its length.
  Variant(BSTR text) { set(VT_BSTR).bstrVal = Bstr::copy(text); }
  Variant(IDispatch* p);
  Variant(IUnknown* p);
  // Takes over the array.
  static Variant fromArray(SAFEARRAY* psa);
  static Variant fromDate(DATE d);
  static Variant null();
  // An omitted optional argument.
  static Variant missing();
  static Variant error(SCODE code);
  // A by-reference VARIANT pointing at another one.
  static Variant byRef(VARIANT* target);

  VARTYPE type() const { return vt; }
  bool isEmpty() const { return vt == VT_EMPTY; }
  bool isNull() const { return vt == VT_NULL; }
  bool isMissing() const { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }
  bool isArray() const { return (vt & VT_ARRAY) != 0; }

  // Converted copies; throw ComError when the conversion fails.
  LONG toLong() const;
  SHORT toShort() const;
  double toDouble() const;
  bool toBool() const;
  DATE toDate() const;
  std::string toString() const;
  Variant changedTo(VARTYPE type, USHORT flags = 0) const;
  // HRESULT form of a conversion, for callers that report rather than throw.
  HRESULT tryChange(VARTYPE type, Variant& out, USHORT flags = 0) const;

  void clear() { VariantClear(this); }
  VARIANT Detach();
  void attach(VARIANT& v);
  // Copies into a caller's VARIANT (which must be initialised).
  HRESULT copyTo(VARIANT* dest) const { return VariantCopy(dest, this); }

  friend bool operator==(const Variant& a, const Variant& b);

 private:
  Variant& set(VARTYPE type) {
    vt = type;
    return *this;
  }
};

// Owns one SAFEARRAY.
class SafeArray {
 public:
  SafeArray() = default;
  explicit SafeArray(SAFEARRAY* psa) : psa_(psa) {}
  SafeArray(VARTYPE vt, std::initializer_list<SAFEARRAYBOUND> bounds);
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;
  SafeArray(SafeArray&& other) noexcept : psa_(other.Detach()) {}
  SafeArray& operator=(SafeArray&& other) noexcept;
  ~SafeArray() { reset(); }

  static SafeArray vector(VARTYPE vt, ULONG count, LONG lowerBound = 0);
  template <class T>
  static SafeArray of(VARTYPE vt, const std::vector<T>& values, LONG lowerBound = 0) {
    SafeArray a = vector(vt, static_cast<ULONG>(values.size()), lowerBound);
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      if (a.putPlain(values.data(), values.size(), sizeof(T))) return a;
    }
    for (ULONG i = 0; i < values.size(); ++i) a.put(lowerBound + static_cast<LONG>(i), values[i]);
    return a;
  }

  SAFEARRAY* get() const { return psa_; }
  SAFEARRAY* Detach() { return std::exchange(psa_, nullptr); }
  void reset() {
    if (psa_) SafeArrayDestroy(std::exchange(psa_, nullptr));
  }
  VARTYPE vartype() const;
  UINT dims() const { return psa_ ? psa_->cDims : 0; }
  LONG lbound(UINT dim = 1) const;
  LONG ubound(UINT dim = 1) const;
  LONG count(UINT dim = 1) const { return ubound(dim) - lbound(dim) + 1; }

  // Typed element access by index (1-D) or index pair (2-D); throw ComError on a bad index or type.
  template <class T>
  T at(LONG i) const {
    T v{};
    getElement(&i, &v, sizeof(T));
    return v;
  }
  template <class T>
  T at(LONG i, LONG j) const {
    LONG idx[2] = {i, j};
    T v{};
    getElement(idx, &v, sizeof(T));
    return v;
  }
  // A VARIANT element of a 2-D array, as a copy of its own.
  Variant variantAt(LONG i, LONG j) const {
    VARIANT raw = at<VARIANT>(i, j);
    Variant value(raw);
    VariantClear(&raw);
    return value;
  }
  // Text goes through put(LONG, std::string_view); a BSTR is copied as it stands.
  template <class T>
  requires(!std::is_convertible_v<const T&, std::string_view>) void put(LONG i, const T& v) {
    putElement(&i, &v, sizeof(T));
  }
  template <class T>
  requires(!std::is_convertible_v<const T&, std::string_view>) void put(LONG i, LONG j, const T& v) {
    LONG idx[2] = {i, j};
    putElement(idx, &v, sizeof(T));
  }
  void put(LONG i, const Variant& v) { putElement(&i, static_cast<const VARIANT*>(&v), sizeof(VARIANT)); }
  void put(LONG i, std::string_view text);
  void put(LONG i, const char* text) { put(i, text ? std::string_view(text) : std::string_view()); }
  void put(LONG i, const std::string& text) { put(i, std::string_view(text)); }
  Variant variantAt(LONG i) const;
  std::string stringAt(LONG i) const;

 private:
  void getElement(const LONG* idx, void* out, std::size_t size) const;
  void putElement(const LONG* idx, const void* in, std::size_t size);
  // Copies count values of size bytes over the first elements; false, copying nothing, when the
  // elements own what they hold.
  bool putPlain(const void* values, std::size_t count, std::size_t size);
  SAFEARRAY* psa_ = nullptr;
};

}  // namespace com
