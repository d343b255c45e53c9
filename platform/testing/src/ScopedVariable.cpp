/*
 * Saves a variable's old state on construction and restores it on destruction, clearing it if it
 * was unset before.
 */
#include "testing/ScopedVariable.h"

#include <cstdlib>

namespace testing {

ScopedVariable::ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
  // Copied before put(), which may invalidate the pointer.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  put(name_, value);
}

ScopedVariable::~ScopedVariable() { put(name_, previous_ ? previous_->c_str() : nullptr); }

void ScopedVariable::put(const std::string& name, const char* value) {
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
}

}  // namespace testing
