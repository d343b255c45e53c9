#pragma once
// An event sink as a script client has one: it answers the event interface with its IDispatch
// and receives every event through Invoke. Made with new (not make): it counts its own references.
#include "com/Object.h"

namespace com {

template <const IID& events>
class LateBoundSink : public Object<IDispatch> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return InternalQueryInterface(riid == events ? IDispatch::iid : riid, ppv);
  }
  ULONG AddRef() override { return ++m_dwRef; }
  ULONG Release() override {
    const ULONG n = --m_dwRef;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
};

}  // namespace com
