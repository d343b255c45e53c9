/*
 * Keeps the number, source and description of the latest error, either raised here or recorded
 * from a caught one.
 */
#include "vb/Err.h"

#include "vb/Errors.h"

namespace vb {

void ErrObject::Raise(long number, std::string source, std::string description) {
  number_ = number;
  source_ = std::move(source);
  description_ = description.empty() ? errorText(number) : std::move(description);
  throw com::vbError(number_, source_, description_);
}

void ErrObject::Clear() {
  number_ = 0;
  source_.clear();
  description_.clear();
}

void ErrObject::record(const com::ComError& error) {
  // An error without a number of its own is kept under its HRESULT.
  number_ = error.vbNumber() ? error.vbNumber() : static_cast<long>(error.hr());
  source_ = error.source();
  description_ = error.description();
}

ErrObject& Err() {
  // Each thread has its own error state.
  thread_local ErrObject err;
  return err;
}

}  // namespace vb
