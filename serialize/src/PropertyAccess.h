#pragma once
// Named entries of a property list, read and written without raising.
#include <string_view>

#include "com/ComError.h"
#include "com/Variant.h"
#include "interfaces/Spectrel.h"

namespace serialize {

// True with the entry's value when the list has an entry of that name.
bool TryGetProperty(IPropertyList* list, std::string_view name, com::Variant& value);
com::Variant GetPropertyOr(IPropertyList* list, std::string_view name, const com::Variant& fallback);
// Puts the value on the entry, adding it when missing; false when that failed.
bool SetProperty(IPropertyList* list, std::string_view name, const com::Variant& value);

// The property list of a document, spectrum, group or peak.
template <class Object>
com::ComPtr<IPropertyList> PropertiesOf(Object& object) {
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(object.get_Properties(properties.out()));
  return properties;
}

}  // namespace serialize
