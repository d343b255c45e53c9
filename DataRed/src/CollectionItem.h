#pragma once
// Item lookup shared by the collections indexed by position or by member Name.
#include "ChildCollection.h"

namespace spectrel {

// The member that Index selects: a 16- or 32-bit position (1 or less: the first) or a text
// compared exactly with each member's Name. Nothing found fails with E_FAIL, an Index of any
// other type with E_INVALIDARG.
template <class I>
com::ComPtr<I> itemByPositionOrName(const ChildCollection<I>& list, const VARIANT& Index) {
  I* found = nullptr;
  switch (Index.vt) {
    case VT_BSTR:
      for (const auto& member : list.items()) {
        com::Bstr name;
        if (SUCCEEDED(member->get_Name(name.out())) && name.view() == com::view(Index.bstrVal)) {
          found = member.get();
          break;
        }
      }
      break;
    case VT_I2: found = list.at(Index.iVal); break;
    case VT_I4: found = list.at(Index.lVal); break;
    default: com::fail(E_INVALIDARG);
  }
  if (!found) com::fail(E_FAIL);
  return found;
}

}  // namespace spectrel
