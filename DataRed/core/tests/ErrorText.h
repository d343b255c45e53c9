#pragma once

#include "spectrelcore/SpectrelError.h"

#include <string>

// The message of the SpectrelError the operation throws, or "no error".
template <typename Operation>
std::string ErrorOf(Operation operation) {
  try {
    operation();
  } catch (const SpectrelError& error) { return error.what(); }
  return "no error";
}
