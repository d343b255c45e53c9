#pragma once
#include <stdexcept>

// The library's exception: a failure reported to the caller with its message.
class SpectrelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An argument outside what an operation accepts; the component layer answers it
// with E_INVALIDARG.
class SpectrelArgumentError : public SpectrelError {
 public:
  using SpectrelError::SpectrelError;
};
