#pragma once
// A stand-in for a control a script client reaches by member name: the members it is given
// answer, every other name goes to the object it wraps (none: unknown). Interfaces other
// than IDispatch are those of the wrapped object. Made with new (not make): it counts its own references.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "com/Com.h"
#include "ui/NoCase.h"

namespace viewer::test {

class DispatchDouble : public com::Object<IDispatch> {
 public:
  // The arguments in the caller's order; a by-reference one can be written through.
  using Member = std::function<com::Variant(std::vector<VARIANT*>& args, WORD flags)>;

  static com::ComPtr<IDispatch> make(DispatchDouble*& self, IDispatch* wrapped = nullptr) {
    self = new DispatchDouble(wrapped);
    return com::ComPtr<IDispatch>(static_cast<IDispatch*>(self));
  }

  void member(const std::string& name, Member answer) { members_[ui::lowerCase(name)] = std::move(answer); }
  // A property that keeps what is put and answers it back.
  void property(const std::string& name, com::Variant initial = {}) {
    auto value = std::make_shared<com::Variant>(std::move(initial));
    member(name, [value](std::vector<VARIANT*>& args, WORD flags) {
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        COM_CHECK(VariantCopyInd(value.get(), args.at(0)));
        return com::Variant();
      }
      return *value;
    });
  }
  // Every call of a member, its name and its arguments as texts.
  std::vector<std::string> calls;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IUnknown::iid || riid == IDispatch::iid || !wrapped_) return InternalQueryInterface(riid, ppv);
    return wrapped_->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++m_dwRef; }
  ULONG Release() override {
    const ULONG n = --m_dwRef;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) override {
    const std::string name = ui::lowerCase(std::string(names[0]));
    auto at = members_.find(name);
    if (at == members_.end())
      return wrapped_ ? wrapped_->GetIDsOfNames(riid, names, count, lcid, ids) : DISP_E_UNKNOWNNAME;
    ids[0] = kOwnIds + static_cast<DISPID>(std::distance(members_.begin(), at));
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    if (id < kOwnIds) return wrapped_->Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
    auto at = std::next(members_.begin(), id - kOwnIds);
    std::vector<VARIANT*> args;
    for (UINT i = params->cArgs; i > 0; --i) args.push_back(&params->rgvarg[i - 1]);
    std::string call = at->first;
    for (VARIANT* arg : args) {
      com::Variant shown;
      if (SUCCEEDED(VariantCopyInd(&shown, arg)) && SUCCEEDED(VariantChangeType(&shown, &shown, 0, VT_BSTR)))
        call += " " + shown.toString();
    }
    calls.push_back(call);
    try {
      com::Variant answer = at->second(args, flags);
      if (result) *result = answer.Detach();
      return S_OK;
    } catch (const com::ComError& error) { return error.hr(); }
  }

 private:
  static constexpr DISPID kOwnIds = 100000;
  explicit DispatchDouble(IDispatch* wrapped) : wrapped_(wrapped) {}

  com::ComPtr<IDispatch> wrapped_;
  std::map<std::string, Member> members_;
};

}  // namespace viewer::test
