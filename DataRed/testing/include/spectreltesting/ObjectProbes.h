#pragma once
// What the tests read off an object: its reference count and the error its last member reported;
// and an object to count.
#include <string>

#include "com/Com.h"

inline ULONG refCountOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// The message of the error the last member reported, or empty.
inline std::string takeErrorText() {
  auto info = com::takeErrorInfo();
  return info ? info->description : std::string();
}

// An object whose only job is to be counted.
class Counted : public com::Object<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};
