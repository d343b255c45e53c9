#pragma once
// Small helpers of the viewer library on loosely typed values, its 16-colour palette and
// its access to named entries of property lists.
#include <cstdint>
#include <string>
#include <string_view>

#include "com/NamedItems.h"
#include "com/Variant.h"
#include "interfaces/Spectrel.h"

namespace viewer {

// Rounded to two decimals, halves upwards; 0 for Null; empty when not a number.
com::Variant Round2(const VARIANT& value);
// The whole-number part (towards minus infinity) plus one; 0 for Null.
com::Variant IntPlus1(const VARIANT& value);
// a when a > b under the run-time's comparison (texts as texts), else b.
com::Variant Max(const VARIANT& a, const VARIANT& b);

// The palette's name of an index 1 to 15, else "Black".
std::string QBColorName(std::int16_t index);
// The index of a palette name spelt exactly, else 0.
std::int16_t QBColorIndex(std::string_view name);
// The palette's colour (0x00BBGGRR) of an index 0 to 15, else black.
std::int32_t QBColorValue(std::int16_t index);

// default when value is empty or the empty text, else value as text.
std::string IfEmpty(const VARIANT& value, std::string_view fallback);

// Reading named entries: com/NamedItems.h.
using com::GetPropertyOr;
using com::TryGetProperty;

// Replaces the named entry's value, adding the entry when there is none; false when the
// name is empty, missing or Null, or the write failed. Never raises, leaves no error behind.
bool SetProperty(IPropertyList* list, const VARIANT& name, const com::Variant& value);
// Put-else-add: replaces the entry's value, adds it when the replacement fails.
bool PutElseAdd(IPropertyList* list, std::string_view name, const com::Variant& value);

}  // namespace viewer
