#pragma once
#include <optional>
#include <string>

namespace testing {

// Sets (or, given null, clears) an environment variable while it lives; the old
// value comes back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  static void put(const std::string& name, const char* value);

  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace testing
