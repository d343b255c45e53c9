/*
 * Maps run-time error numbers to their message texts and throws them as exceptions; the other
 * files report bad input through raise, which does not return to its caller.
 */
#include "vb/Errors.h"

#include "com/ComError.h"

namespace vb {

std::string errorText(long number) {
  switch (number) {
    case kInvalidCall: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kSubscriptOutOfRange: return "Subscript out of range";
    case kDivisionByZero: return "Division by zero";
    case kTypeMismatch: return "Type mismatch";
    case kInputPastEnd: return "Input past end of file";
    case kObjectNotSet: return "Object variable or With block variable not set";
    case kDuplicateKey: return "This key is already associated with an element of this collection";
    // Unlisted numbers, such as a program's own, share this text.
    default: return "Application-defined or object-defined error";
  }
}

void raise(long number) { throw com::vbError(number, {}, errorText(number)); }

}  // namespace vb
