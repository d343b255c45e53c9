/*
 * Answers queries about a component class, its ID, name and default event interface, from its
 * CoclassDecl.
 */
#include "com/ClassInfo.h"

namespace com {

HRESULT CoclassTypeInfo::GetGuid(GUID* pGuid) {
  if (!pGuid) return E_POINTER;
  *pGuid = decl_.clsid;
  return S_OK;
}

HRESULT CoclassTypeInfo::GetName(BSTR* pName) {
  // The caller owns the detached string and frees it.
  if (!pName) return E_POINTER;
  *pName = Bstr(decl_.name).Detach();
  return S_OK;
}

HRESULT provideClassInfo(const CoclassDecl& decl, ITypeInfo** ppTI) {
  if (!ppTI) return E_POINTER;
  return createInstance<CoclassTypeInfo>(ITypeInfo::iid, reinterpret_cast<void**>(ppTI), decl);
}

HRESULT provideClassGuid(const CoclassDecl& decl, DWORD kind, GUID* pGUID) {
  if (!pGUID) return E_POINTER;
  *pGUID = GUID_NULL;
  // Only the default event interface can be asked for; on this and the next failure the caller is
  // left with GUID_NULL.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  if (!decl.defaultSource) return E_FAIL;
  *pGUID = *decl.defaultSource;
  return S_OK;
}

}  // namespace com
