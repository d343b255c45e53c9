#pragma once
// What the tests read off an object: its reference count and the error its last member reported.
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
