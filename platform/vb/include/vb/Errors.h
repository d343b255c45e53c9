#pragma once
// The run-time errors of Visual Basic, raised as errors of the Visual Basic kind.
#include <string>

namespace vb {

constexpr long kInvalidCall = 5;
constexpr long kOverflow = 6;
constexpr long kSubscriptOutOfRange = 9;
constexpr long kDivisionByZero = 11;
constexpr long kTypeMismatch = 13;
constexpr long kInputPastEnd = 62;
constexpr long kObjectNotSet = 91;
constexpr long kDuplicateKey = 457;

// The run-time's own text of an error number, or "Application-defined or object-defined error".
std::string errorText(long number);
// Throws the run-time error with its own text; the source is left to the component's boundary.
[[noreturn]] void raise(long number);

}  // namespace vb
