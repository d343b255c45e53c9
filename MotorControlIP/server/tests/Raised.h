#pragma once
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

// The text of what `work` raised; "nothing raised" when it ran through.
inline std::string raised(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) { return e.what(); }
  return "nothing raised";
}

// Whether `text` begins with `start`.
inline testing::AssertionResult beginsWith(const std::string& text, const std::string& start) {
  if (text.rfind(start, 0) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << text << "\" does not begin with \"" << start << "\"";
}
