/*
 * Looks the entry up before writing, because put_Item serves an existing entry and Add a new one;
 * a null list or empty name gives false.
 */
#include "PropertyAccess.h"

namespace serialize {

using com::withErrorInfoCleared;

bool SetProperty(IPropertyList* list, std::string_view name, const com::Variant& value) {
  if (!list || name.empty()) return false;
  com::Variant existing;
  if (TryGetProperty(list, name, existing))
    return withErrorInfoCleared(SUCCEEDED(list->put_Item(com::Variant(name), value)));
  return withErrorInfoCleared(SUCCEEDED(list->Add(com::Bstr(name), value)));
}

}  // namespace serialize
