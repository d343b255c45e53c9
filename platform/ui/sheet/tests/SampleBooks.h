#pragma once
// Books for tests: one that uses every field of the model.
#include "sheet/Book.h"

namespace sheet::testing {

// Two sheets, one named with a blank; values of every kind, formulas over names and the
// other sheet, formats, widths, hidden columns and rows, protection, print settings,
// controls and a picture.
Book everyFeatureBook();

// Field-by-field comparison with a failure naming the first difference.
void expectSameBook(const Book& expected, const Book& actual);

}  // namespace sheet::testing
