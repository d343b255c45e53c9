/*
 * Raises a failed COM status as an exception. It first decides whether the thread's error object
 * can be taken as belonging to the failed call, then either copies that object's fields into an
 * OleException or falls back to the system's text for the status.
 */
#include "CheckComResult.h"

#include "com/ComPtr.h"

namespace setup {
namespace {

bool describedByErrorInfo(IUnknown* object, REFIID iid) {
  if (!object || iid == GUID_NULL) return true;
  com::ComPtr<ISupportErrorInfo> support;
  if (FAILED(object->QueryInterface(ISupportErrorInfo::iid, support.outVoid())) || !support) return false;
  // "No" is answered with S_FALSE, which is also a success code, so the test must be against S_OK.
  return support->InterfaceSupportsErrorInfo(iid) == S_OK;
}

}  // namespace

OleException::OleException(HRESULT hr, std::string description, std::string source, std::string helpFile,
                           DWORD helpContext)
    : ComError(hr, std::move(description), std::move(source)),
      helpFile_(std::move(helpFile)),
      helpContext_(helpContext) {}

void CheckComResult(HRESULT hr, IUnknown* object, REFIID iid) {
  if (SUCCEEDED(hr)) return;
  if (!describedByErrorInfo(object, iid)) throw com::ComError(hr, com::systemMessage(hr));
  com::ComPtr<IErrorInfo> info;
  std::string description, source, helpFile;
  DWORD helpContext = 0;
  // Returns S_FALSE when no error object is set; the exception then carries the status with empty
  // fields.
  if (GetErrorInfo(0, info.out()) == S_OK && info) {
    BSTR text = nullptr;
    // The fields are read independently, so a getter that fails leaves just its own text empty.
    if (SUCCEEDED(info->GetDescription(&text))) description = com::Bstr::attach(text).str();
    text = nullptr;
    if (SUCCEEDED(info->GetSource(&text))) source = com::Bstr::attach(text).str();
    text = nullptr;
    if (SUCCEEDED(info->GetHelpFile(&text))) helpFile = com::Bstr::attach(text).str();
    info->GetHelpContext(&helpContext);
  }
  throw OleException(hr, description, source, helpFile, helpContext);
}

}  // namespace setup
