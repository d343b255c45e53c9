/*
 * Carries error details from a failing call to its caller through one slot per thread. reportError
 * fills an ErrorInfoObject through ICreateErrorInfo and stores it with SetErrorInfo; takeErrorInfo
 * fetches it and unpacks it into ErrorDetails. Fetching empties the slot, so a report is read at
 * most once, and a newer report replaces an unread one.
 */
#include "com/ErrorInfo.h"

#include "com/Object.h"

namespace {

// Belongs to no server module: error information left on a thread must not keep a library loaded.
class ErrorInfoObject : public com::Object<IErrorInfo, ICreateErrorInfo> {
 public:
  ErrorInfoObject() : Object(com::NoModuleLock{}) {}
  HRESULT GetGUID(GUID* p) override { return p ? (*p = iid_, S_OK) : E_INVALIDARG; }
  HRESULT GetSource(BSTR* p) override { return give(source_, p); }
  HRESULT GetDescription(BSTR* p) override { return give(description_, p); }
  HRESULT GetHelpFile(BSTR* p) override { return give(com::Bstr(), p); }
  HRESULT GetHelpContext(DWORD* p) override { return p ? (*p = 0, S_OK) : E_INVALIDARG; }
  HRESULT SetGUID(REFGUID g) override {
    iid_ = g;
    return S_OK;
  }
  HRESULT SetSource(const OLECHAR* s) override {
    source_ = com::Bstr(s);
    return S_OK;
  }
  HRESULT SetDescription(const OLECHAR* s) override {
    description_ = com::Bstr(s);
    return S_OK;
  }
  // Help file and help context are accepted and dropped; their getters answer an empty string and
  // 0.
  HRESULT SetHelpFile(const OLECHAR*) override { return S_OK; }
  HRESULT SetHelpContext(DWORD) override { return S_OK; }

 private:
  // The caller gets its own copy of the string and must free it.
  static HRESULT give(const com::Bstr& value, BSTR* p) {
    if (!p) return E_INVALIDARG;
    *p = value.Copy();
    return S_OK;
  }
  GUID iid_{};
  com::Bstr source_;
  com::Bstr description_;
};

thread_local com::ComPtr<IErrorInfo> threadError;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pp) {
  return com::createInstance<ErrorInfoObject>(ICreateErrorInfo::iid, reinterpret_cast<void**>(pp));
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
  threadError = info;
  return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** pp) {
  if (!pp) return E_INVALIDARG;
  *pp = threadError.detach();
  return *pp ? S_OK : S_FALSE;
}

namespace com {

void setErrorInfo(const ErrorDetails& details) {
  ComPtr<ICreateErrorInfo> create;
  // Without an object to fill, the details are dropped and the slot keeps what it held before.
  if (FAILED(CreateErrorInfo(create.out()))) return;
  create->SetDescription(details.description.c_str());
  create->SetSource(details.source.c_str());
  create->SetGUID(details.iid);
  SetErrorInfo(0, create.query<IErrorInfo>());
}

std::optional<ErrorDetails> takeErrorInfo() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.out()) != S_OK) return std::nullopt;
  ErrorDetails d;
  Bstr text;
  info->GetDescription(text.out());
  d.description = text.str();
  info->GetSource(text.out());
  d.source = text.str();
  info->GetGUID(&d.iid);
  return d;
}

HRESULT reportError(HRESULT hr, std::string_view description, REFIID iid, std::string_view source) {
  setErrorInfo({std::string(description), std::string(source), iid});
  return hr;
}

bool isSameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  // COM identity: an object may show a different pointer per interface, but asking for IUnknown
  // yields the same one each time, so those are compared.
  ComPtr<IUnknown> ua, ub;
  a->QueryInterface(IUnknown::iid, ua.outVoid());
  b->QueryInterface(IUnknown::iid, ub.outVoid());
  return ua.get() == ub.get();
}

}  // namespace com
