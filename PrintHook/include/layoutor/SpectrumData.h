#pragma once
// The "SpectrumData" sheet: the viewer's header values, one a row, each under a defined name
// that formulas of the page refer to.
#include "com/Com.h"
#include "sheet/Book.h"

namespace layoutor {

inline constexpr const char* kSpectrumDataSheet = "SpectrumData";
inline constexpr const char* kUnknownValue = "##Unknown##";

// Writes sheet 2 (made and named when the book has one sheet) and gives the active sheet back.
// A name the viewer does not know leaves "##Unknown##" in column D and column A as it was.
void FillSpectrumData(sheet::Book& book, IDispatch* viewer);

}  // namespace layoutor
