#pragma once
// Optional arguments of late-bound calls: left out (or empty), they take the member's default.
#include <string>

#include "com/Variant.h"

namespace daoauto {

bool isMissing(const VARIANT& value);
long optionalLong(const VARIANT& value, long otherwise);
bool optionalBool(const VARIANT& value, bool otherwise);
std::string optionalText(const VARIANT& value, std::string otherwise = {});

}  // namespace daoauto
