/*
 * Reads optional arguments: a missing one yields the caller's default, while any other value is
 * converted through com::Variant, whose failure leaves as a com::ComError.
 */
#include "Arguments.h"

namespace daoauto {

// Null is not missing, nor is a VT_ERROR with another code.
bool isMissing(const VARIANT& value) {
  return value.vt == VT_EMPTY || (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND);
}

long optionalLong(const VARIANT& value, long otherwise) {
  return isMissing(value) ? otherwise : com::Variant(value).toLong();
}

bool optionalBool(const VARIANT& value, bool otherwise) {
  return isMissing(value) ? otherwise : com::Variant(value).toBool();
}

std::string optionalText(const VARIANT& value, std::string otherwise) {
  return isMissing(value) ? otherwise : com::Variant(value).toString();
}

}  // namespace daoauto
