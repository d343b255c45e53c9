#pragma once
// IProvideClassInfo2 for a class declared in a type library.
#include <cstddef>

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

// Listed among a class's interfaces; the class is entry Index of its library's coclass
// table. The table is named whole: some compilers take no array element as a template argument.
template <const auto& Table, std::size_t Index>
class ProvidesClassInfo : public IProvideClassInfo2 {
 public:
  using Interface = IProvideClassInfo2;
  HRESULT GetClassInfo(ITypeInfo** ppTI) override { return provideClassInfo(Table[Index], ppTI); }
  HRESULT GetGUID(DWORD kind, GUID* pGUID) override { return provideClassGuid(Table[Index], kind, pGUID); }
};

}  // namespace com
