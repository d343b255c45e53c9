#pragma once
// Named entries of a property list, read and written without raising.
#include <string_view>

#include "com/Variant.h"
#include "interfaces/Spectrel.h"

namespace serialize {

// True with the entry's value when the list has an entry of that name.
bool TryGetProperty(IPropertyList* list, std::string_view name, com::Variant& value);
com::Variant GetPropertyOr(IPropertyList* list, std::string_view name, const com::Variant& fallback);
// Puts the value on the entry, adding it when missing; false when that failed.
bool SetProperty(IPropertyList* list, std::string_view name, const com::Variant& value);

}  // namespace serialize
