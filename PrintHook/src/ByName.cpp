/*
 * Reads properties of dispatch objects by member name, in two steps: the name is resolved to an
 * id, then the id is read. ReadByName treats an unresolved name as an error, ReadIfKnown as an
 * empty result; both pass on the errors of the read itself. The last two functions turn the values
 * into a wanted type or an object.
 */
#include "layoutor/ByName.h"

#include <string>

namespace layoutor {

std::optional<DISPID> IdOfName(IDispatch* object, std::string_view name) {
  // GetIDsOfNames wants a writable, null-terminated name, which a string_view does not offer.
  std::string text(name);
  OLECHAR* names[] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  // Any failure counts as an unknown name, whatever its code.
  if (FAILED(object->GetIDsOfNames(GUID_NULL, names, 1, 0x0800, &id))) return std::nullopt;
  return id;
}

com::Variant ReadById(IDispatch* object, DISPID id) {
  DISPPARAMS none{};
  com::Variant result;
  EXCEPINFO excep{};
  const HRESULT hr = object->Invoke(id, GUID_NULL, 0x0800, DISPATCH_PROPERTYGET, &none, &result, &excep, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    // The strings in EXCEPINFO belong to the caller: two are freed by their Bstr, the help file by
    // hand.
    com::Bstr source = com::Bstr::attach(excep.bstrSource), description = com::Bstr::attach(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    throw com::ComError(excep.scode ? excep.scode : hr, description.str(), source.str());
  }
  COM_CHECK(hr);
  return result;
}

com::Variant ReadByName(IDispatch* object, std::string_view name) {
  const std::optional<DISPID> id = IdOfName(object, name);
  if (!id) COM_CHECK(DISP_E_UNKNOWNNAME);
  return ReadById(object, *id);
}

std::optional<com::Variant> ReadIfKnown(IDispatch* object, std::string_view name) {
  const std::optional<DISPID> id = IdOfName(object, name);
  if (!id) return std::nullopt;
  return ReadById(object, *id);
}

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
    // A null pointer gives a null object, not an error.
    if (value.punkVal) COM_CHECK(value.punkVal->QueryInterface(IDispatch::iid, object.outVoid()));
  } else {
    object = Converted(value, VT_DISPATCH).pdispVal;
  }
  return object;
}

}  // namespace layoutor
