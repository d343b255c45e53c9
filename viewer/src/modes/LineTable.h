#pragma once
// The rows of the viewer's line table (columns: 0 label, 1 atomic number, 2 energy,
// 3 cross-section, 4 and 5 the window's bounds, 6 symbol, 7 name), as a view on its array.
#include "com/Variant.h"
#include "vb/Errors.h"

namespace viewer {

class LineTable {
 public:
  explicit LineTable(const VARIANT& table) {
    const com::Variant value(table);
    SAFEARRAY* rows = value.type() & VT_BYREF ? *value.pparray : value.parray;
    if (!(value.type() & VT_ARRAY) || !rows) vb::raise(vb::kTypeMismatch);
    SAFEARRAY* copy = nullptr;
    COM_CHECK(SafeArrayCopy(rows, &copy));
    array_ = com::SafeArray(copy);
  }
  LONG firstRow() const { return array_.lbound(2); }
  LONG lastRow() const { return array_.ubound(2); }
  com::Variant at(LONG column, LONG row) const {
    com::Variant cell;
    LONG index[2] = {column, row};
    COM_CHECK(SafeArrayGetElement(array_.get(), index, &cell));
    return cell;
  }

 private:
  com::SafeArray array_;
};

}  // namespace viewer
