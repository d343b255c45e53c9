#pragma once
// IProvideClassInfo2 for a class declared in a type library.
#include "com/Module.h"

namespace com {

// Describes a coclass: its class identifier and name.
class CoclassTypeInfo : public Object<ITypeInfo> {
 public:
  explicit CoclassTypeInfo(const CoclassDecl& decl) : decl_(decl) {}
  HRESULT GetGuid(GUID* pGuid) override;
  HRESULT GetName(BSTR* pName) override;

 private:
  const CoclassDecl& decl_;
};

HRESULT provideClassInfo(const CoclassDecl& decl, ITypeInfo** ppTI);
HRESULT provideClassGuid(const CoclassDecl& decl, DWORD kind, GUID* pGUID);

// Listed among a class's interfaces; Decl is the class's entry in its library's coclass table.
template <const CoclassDecl& Decl>
class ProvidesClassInfo : public IProvideClassInfo2 {
 public:
  using Interface = IProvideClassInfo2;
  HRESULT GetClassInfo(ITypeInfo** ppTI) override { return provideClassInfo(Decl, ppTI); }
  HRESULT GetGUID(DWORD kind, GUID* pGUID) override { return provideClassGuid(Decl, kind, pGUID); }
};

}  // namespace com
