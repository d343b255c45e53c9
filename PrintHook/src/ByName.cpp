#include "layoutor/ByName.h"

#include <string>

namespace layoutor {

std::optional<DISPID> IdOfName(IDispatch* object, std::string_view name) {
  std::string text(name);
  OLECHAR* names[] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(GUID_NULL, names, 1, 0x0800, &id))) return std::nullopt;
  return id;
}

com::Variant ReadByName(IDispatch* object, std::string_view name) { return com::getProperty(object, name); }

com::Variant Converted(const com::Variant& value, VARTYPE type) {
  com::Variant out;
  COM_CHECK(VariantChangeType(&out, &value, 0, type));
  return out;
}

com::ComPtr<IDispatch> ObjectOf(const com::Variant& value) {
  com::ComPtr<IDispatch> object;
  if (value.vt == VT_DISPATCH) {
    object = value.pdispVal;
  } else if (value.vt == VT_UNKNOWN) {
    if (value.punkVal) COM_CHECK(value.punkVal->QueryInterface(IDispatch::iid, object.outVoid()));
  } else {
    object = Converted(value, VT_DISPATCH).pdispVal;
  }
  return object;
}

}  // namespace layoutor
