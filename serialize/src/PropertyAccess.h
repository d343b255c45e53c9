#pragma once
// Named entries of a property list, read and written without raising.
#include <string_view>

#include "com/ComError.h"
#include "com/NamedItems.h"
#include "com/Variant.h"
#include "interfaces/Spectrel.h"

namespace serialize {

// Reading named entries: com/NamedItems.h.
using com::GetPropertyOr;
using com::TryGetProperty;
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
