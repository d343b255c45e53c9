#pragma once
// Members of the host's controls, reached by dispatch name only.
#include <optional>
#include <string_view>

#include "com/Com.h"

namespace layoutor {

// The DISPID of the name, or none when the object does not know it.
std::optional<DISPID> IdOfName(IDispatch* object, std::string_view name);
// A property read by its DISPID; a failing read throws com::ComError.
com::Variant ReadById(IDispatch* object, DISPID id);
// A property read by name, once known; a failing read throws com::ComError.
com::Variant ReadByName(IDispatch* object, std::string_view name);
// The property, or none when the object does not know the name; a failing read throws.
std::optional<com::Variant> ReadIfKnown(IDispatch* object, std::string_view name);
// The value converted to `type`; a failed conversion throws com::ComError.
com::Variant Converted(const com::Variant& value, VARTYPE type);
// The object a read value refers to: an object reference as it is, an IUnknown queried for
// IDispatch, any other value converted; null for an empty reference.
com::ComPtr<IDispatch> ObjectOf(const com::Variant& value);

}  // namespace layoutor
