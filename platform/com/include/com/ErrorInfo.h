#pragma once
// Error information: one per thread, set by a failing member and taken by its caller.
#include <optional>
#include <string>

#include "com/ComPtr.h"

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* perrinfo);
// Hands out the thread's error information and clears it; S_FALSE when there is none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** pperrinfo);

namespace com {

struct ErrorDetails {
  std::string description;
  std::string source;
  GUID iid{};
};

// Sets the thread's error information.
void setErrorInfo(const ErrorDetails& details);
// Takes the thread's error information, if any.
std::optional<ErrorDetails> takeErrorInfo();
// Sets the thread's error information and returns hr, for refusals with a message.
HRESULT reportError(HRESULT hr, std::string_view description, REFIID iid, std::string_view source);

}  // namespace com
