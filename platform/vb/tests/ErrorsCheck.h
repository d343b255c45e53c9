#pragma once
#include <gtest/gtest.h>

#include "com/ComError.h"

namespace vb::testing {

// Expects the statement to raise the Visual Basic error number.
#define EXPECT_VB_ERROR(statement, number)                                         \
  try {                                                                            \
    statement;                                                                     \
    ADD_FAILURE() << #statement " raised nothing";                                 \
  } catch (const ::com::ComError& error) {                                         \
    EXPECT_EQ(error.vbNumber(), number) << #statement ": " << error.description(); \
  }

}  // namespace vb::testing
