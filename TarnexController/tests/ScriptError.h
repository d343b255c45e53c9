#pragma once
// What a script client sees of a refused late-bound call.
#include <gtest/gtest.h>

#include <string>

#include "com/ComError.h"

namespace controller_test {

// The description of the error `call` reports; it must come as DISP_E_EXCEPTION from `source`.
template <class Call>
std::string scriptError(const std::string& source, Call&& call) {
  try {
    call();
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
    EXPECT_EQ(e.source(), source);
    return e.description();
  }
  return "no error";
}

}  // namespace controller_test
