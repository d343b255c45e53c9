#pragma once
// The Tabulon component server: its classes and the helpers its units share.
#include <functional>

#include "com/Com.h"
#include "com/Module.h"
#include "interfaces/Tabulon.h"
#include "vb/Errors.h"

namespace tabulon {

com::ServerModule& serverModule();

inline constexpr char kGeneratorProgId[] = "Tabulon.Generator";
inline constexpr char kCompTableProgId[] = "Tabulon.CompTable";
inline constexpr char kColHeaderTagsProgId[] = "Tabulon.ColHeaderTags";

// For Each over an automation collection: each item in the collection's order.
void forEachItem(IDispatch* collection, const std::function<void(const com::Variant&)>& body);

// The item as an interface of I; a type mismatch (error 13) when it is none.
template <class I>
com::ComPtr<I> itemAs(const com::Variant& item) {
  com::ComPtr<I> out;
  IUnknown* unknown = item.vt == VT_DISPATCH || item.vt == VT_UNKNOWN ? item.punkVal : nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(I::iid, reinterpret_cast<void**>(out.out()))) || !out)
    vb::raise(vb::kTypeMismatch);
  return out;
}

}  // namespace tabulon
