#pragma once
// Named entries of a list with get_Item (a property list), read without raising.
#include <string_view>

#include "com/ErrorInfo.h"
#include "com/Variant.h"

namespace com {

// Returns result and leaves no error information behind for the caller to find.
inline bool withErrorInfoCleared(bool result) {
  SetErrorInfo(0, nullptr);
  return result;
}

// True with the entry's value when the list can read an entry of that name.
template <class List>
bool TryGetProperty(List* list, std::string_view name, Variant& value) {
  if (!list) return false;
  Variant found;
  if (FAILED(list->get_Item(Variant(name), &found))) return withErrorInfoCleared(false);
  value = found;
  return true;
}

template <class List>
Variant GetPropertyOr(List* list, std::string_view name, const Variant& fallback) {
  Variant value;
  return TryGetProperty(list, name, value) ? value : fallback;
}

}  // namespace com
