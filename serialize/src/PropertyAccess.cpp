#include "PropertyAccess.h"

#include "com/ErrorInfo.h"

namespace serialize {
namespace {

// Leaves no error behind for the caller to find.
bool cleared(bool result) {
  SetErrorInfo(0, nullptr);
  return result;
}

}  // namespace

bool TryGetProperty(IPropertyList* list, std::string_view name, com::Variant& value) {
  if (!list) return false;
  com::Variant found;
  if (FAILED(list->get_Item(com::Variant(name), &found))) return cleared(false);
  value = found;
  return true;
}

com::Variant GetPropertyOr(IPropertyList* list, std::string_view name, const com::Variant& fallback) {
  com::Variant value;
  return TryGetProperty(list, name, value) ? value : fallback;
}

bool SetProperty(IPropertyList* list, std::string_view name, const com::Variant& value) {
  if (!list || name.empty()) return false;
  com::Variant existing;
  if (TryGetProperty(list, name, existing)) return cleared(SUCCEEDED(list->put_Item(com::Variant(name), value)));
  return cleared(SUCCEEDED(list->Add(com::Bstr(name), value)));
}

}  // namespace serialize
