#pragma once
// A workbook laid out as the composition table lays out its own: sheets 1 "Areas", 2 "Peaks"
// and 3 "Composition", each with a row of column names and then one row per peak, and its
// dispatch face, through which the designer reads it.
#include <string>

#include "com/Com.h"
#include "sheet/Book.h"

namespace layoutor::testing {

// Fills sheets 2 and 3 through column `lastColumn`; cell texts tell their place, e.g. "r3c7".
void fillCompositionBook(sheet::Book& book, int peaks, int lastColumn = 26);
// The book's dispatch face; the book must outlive it.
com::ComPtr<IDispatch> dispatchOf(sheet::Book& book);

}  // namespace layoutor::testing
