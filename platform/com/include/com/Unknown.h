/*
 * Declares abstract interfaces through which objects and clients in separately loaded modules call
 * each other, plus the plain structures a late-bound call carries. Each interface pairs an iid
 * with a Base alias, and com::detail::find climbs Base to answer an identifier, so the alias has
 * to match the real inheritance. Virtual methods are called by table position: reordering or
 * inserting one breaks modules built against the earlier layout. A client obtains interfaces
 * through QueryInterface and gives each reference back with Release.
 */
#pragma once
// The root interfaces of the component model.
#include "base/WinTypes.h"
#include "com/Bstr.h"
#include "com/Guid.h"
#include "com/HResult.h"

using DISPID = LONG;
using LCID = DWORD;
using VARIANT_BOOL = std::int16_t;
using VARTYPE = std::uint16_t;
using DATE = double;

// All 16 bits are set, so a bitwise NOT turns one value into the other. It does not equal C++
// true, which is 1; test against VARIANT_FALSE instead.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
// Names the new value among the named arguments of a property put.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;

// These are bits and may be combined: 0x3 asks for a method or a property read.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// Declared only, because com/Variant.h includes this header; pointers are all that is needed here.
struct VARIANT;

// A Base of void ends the chain. The search in com::detail::find yields null on reaching this
// type, so Object answers this iid separately, through identity().
struct IUnknown {
  using Base = void;
  static constexpr IID iid = com::makeGuid("00000000-0000-0000-C000-000000000046");
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  // Takes the iid from the pointer's type, so the two cannot disagree. A class that overrides the
  // two-argument form hides this one; call it through an interface pointer.
  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(Q::iid, reinterpret_cast<void**>(pp));
  }

 protected:
  // Protected and not virtual: clients cannot delete through an interface pointer and must call
  // Release, which lets the implementing class destroy itself.
  ~IUnknown() = default;
};

struct DISPPARAMS {
  // For f(a, b, c), cArgs is 3, rgvarg[0] is c and rgvarg[2] is a; positional argument i sits at
  // cArgs - 1 - i.
  VARIANT* rgvarg = nullptr;  // arguments in reverse order
  // Entry i names rgvarg[i], so named arguments come before the positional ones and are included
  // in cArgs.
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

// Has no destructor: whoever receives a filled one must free its strings.
struct EXCEPINFO {
  WORD wCode = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  BSTR bstrHelpFile = nullptr;
  DWORD dwHelpContext = 0;
  HRESULT scode = S_OK;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("00020400-0000-0000-C000-000000000046");
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

 protected:
  ~IDispatch() = default;
};

// Describes a class for its clients (the coclass and its interfaces).
struct ITypeInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("00020401-0000-0000-C000-000000000046");
  virtual HRESULT GetGuid(GUID* pGuid) = 0;
  virtual HRESULT GetName(BSTR* pName) = 0;

 protected:
  ~ITypeInfo() = default;
};

struct IClassFactory : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("00000001-0000-0000-C000-000000000046");
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct ISupportErrorInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
  // A "no" is S_FALSE, which passes SUCCEEDED; compare the result with S_OK.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

struct IErrorInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
  virtual HRESULT GetGUID(GUID* pGUID) = 0;
  virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
  virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
  virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("22F03340-547D-101B-8E65-08002B2BD119");
  virtual HRESULT SetGUID(REFGUID rguid) = 0;
  virtual HRESULT SetSource(const OLECHAR* szSource) = 0;
  virtual HRESULT SetDescription(const OLECHAR* szDescription) = 0;
  virtual HRESULT SetHelpFile(const OLECHAR* szHelpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

struct IEnumVARIANT : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("00020404-0000-0000-C000-000000000046");
  virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;

 protected:
  ~IEnumVARIANT() = default;
};

constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct IProvideClassInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("B196B283-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;

 protected:
  ~IProvideClassInfo() = default;
};

// Base is the direct parent, not IUnknown, so a class listing only this interface also answers for
// IProvideClassInfo.
struct IProvideClassInfo2 : IProvideClassInfo {
  using Base = IProvideClassInfo;
  static constexpr IID iid = com::makeGuid("A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851");
  virtual HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) = 0;

 protected:
  ~IProvideClassInfo2() = default;
};

// Needed first because the two connection interfaces refer to each other.
struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("B196B286-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  // The cookie identifies this connection and is what Unadvise takes to end it.
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = com::makeGuid("B196B284-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};
