/*
 * Binds to the connection's IDispatch and passes every member call through Invoke; a null
 * connection fails in the constructor as E_POINTER.
 */
#include "NetDisp.h"

#include <algorithm>
#include <vector>

INetDisp::INetDisp(const INetPtr& connection, const std::string& tag, const std::string& command)
    : tag_(tag), command_(command) {
  HRESULT hr = connection ? connection->QueryInterface(IDispatch::iid, dispatch_.outVoid()) : E_POINTER;
  if (FAILED(hr)) throw ComSrvException(tag_, command_, hr, com::systemMessage(hr));
}

com::Variant INetDisp::call(DISPID id, WORD flags, std::initializer_list<com::Variant> args) {
  std::vector<VARIANT> reversed(args.begin(), args.end());
  // DISPPARAMS takes its arguments last first.
  std::reverse(reversed.begin(), reversed.end());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    // A property put must name its value with DISPID_PROPERTYPUT, or Invoke cannot tell it from an
    // index argument.
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  com::Variant result;
  HRESULT hr = dispatch_->Invoke(id, GUID_NULL, 0, flags, &params, &result, nullptr, nullptr);
  if (FAILED(hr)) throw ComSrvException(tag_, command_, hr, com::systemMessage(hr));
  return result;
}
