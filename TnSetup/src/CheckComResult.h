#pragma once
// Turns a failed call on another component into a raised error that carries the callee's
// own error information.
#include <string>

#include "com/ComError.h"

namespace setup {

// The raised error: the callee's description, source, help file and help context.
class OleException : public com::ComError {
 public:
  OleException(HRESULT hr, std::string description, std::string source, std::string helpFile, DWORD helpContext);
  const std::string& helpFile() const { return helpFile_; }
  DWORD helpContext() const { return helpContext_; }

 private:
  std::string helpFile_;
  DWORD helpContext_;
};

// Nothing for a success. A failure of an object that supplies error information for `iid`
// (or of no object, or of no named interface) raises that information, empty when there is
// none; any other failure raises the status with its system text.
void CheckComResult(HRESULT hr, IUnknown* object, REFIID iid);

}  // namespace setup
