#pragma once
// The Err object: the last error of the thread, raised or caught, with its number, source and text.
#include <string>

#include "com/ComError.h"

namespace vb {

class ErrObject {
 public:
  long Number() const { return number_; }
  const std::string& Source() const { return source_; }
  const std::string& Description() const { return description_; }

  // Keeps and throws the error; the description defaults to the run-time's text of the number.
  [[noreturn]] void Raise(long number, std::string source = {}, std::string description = {});
  void Clear();
  // Keeps a caught error: its Visual Basic number, or the HRESULT for other failures.
  void record(const com::ComError& error);

 private:
  long number_ = 0;
  std::string source_;
  std::string description_;
};

// The thread's Err object.
ErrObject& Err();

// On Error Resume Next for one step: an error it raises is kept in Err and the caller goes on.
// Returns whether the step ran without error.
template <class Step>
bool resumeNext(Step&& step) {
  try {
    step();
    return true;
  } catch (const com::ComError& error) {
    Err().record(error);
    return false;
  }
}

}  // namespace vb
