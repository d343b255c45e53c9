#pragma once
// The data block of a quick print: the active sheet of a workbook as lines of fixed-width fields.
#include <string>
#include <vector>

#include "sheet/Book.h"

namespace analysis {

// Rows run down column 1 to its first empty cell, columns along row 1 to its first empty cell;
// hidden columns and column 2 are left out. Each field is as wide as the column's longest text and
// followed by two blanks; a number is rounded to two decimals and right-aligned, a text
// left-aligned and cut to the field.
std::vector<std::string> QuickPrintLines(const sheet::Book& book);

}  // namespace analysis
