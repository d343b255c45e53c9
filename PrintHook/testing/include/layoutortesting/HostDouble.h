#pragma once
// A host control as the print hook sees it: an object that knows only the dispatch names it was
// given, each read as a value or failing with a text. It notes every name asked of it and counts
// its references. Made with new (not make): it counts its own references.
#include <map>
#include <string>
#include <vector>

#include "com/Com.h"

namespace layoutor::testing {

class HostDouble : public com::Object<IDispatch> {
 public:
  // A new double held by the returned reference.
  static com::ComPtr<IDispatch> make(HostDouble*& self);

  void answer(const std::string& name, com::Variant value) { answers_[name] = Answer{std::move(value), {}}; }
  void failRead(const std::string& name, std::string text) { answers_[name] = Answer{{}, std::move(text)}; }
  // The names asked by GetIDsOfNames, known or not, in order.
  const std::vector<std::string>& asked() const { return asked_; }
  ULONG references() const { return m_dwRef; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return InternalQueryInterface(riid, ppv); }
  ULONG AddRef() override { return ++m_dwRef; }
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                 UINT* argErr) override;

 private:
  struct Answer {
    com::Variant value;
    std::string failure;
  };
  std::map<std::string, Answer> answers_;
  std::vector<std::string> asked_;
  std::vector<std::string> ids_;  // the name of DISPID n + 1
};

}  // namespace layoutor::testing
