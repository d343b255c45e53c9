#pragma once
// The scan list's rows built from a document: a row per plain spectrum, and per depth
// profile a group row followed by one row per element. Hidden column 9 holds the 1-based
// number of the row's dataset.
#include <string>

#include "grid/Sheet.h"
#include "interfaces/Spectrel.h"

namespace viewer {

namespace scancol {
constexpr long kScan = 1, kIn = 2, kVisible = 3, kXoffset = 4, kYoffset = 5, kYScale = 6, kStatus = 7, kElements = 8,
               kDataset = 9, kCycle = 10, kLast = 11;
}

constexpr long kGrey = 12632256;
constexpr long kYellow = 65535;

enum class RowKind { Plain, Group, Element };

// Rebuilds the sheet's rows from doc (none: an empty list).
void FillScanList(IEDoc* doc, ui::grid::Sheet& grid);

// The name a plain spectrum row shows: the region, or "Regn" and the region, the line
// number or a numeric name.
std::string ScanRowName(const std::string& name, const std::string& region, long scriptLineNumber);
// A text that converts to a number (blanks around, a sign and a decimal point allowed).
bool readsAsNumber(const std::string& text);

// Reading and writing cells.
std::string cellText(const ui::grid::Sheet& grid, long col, long row);
void setCellText(ui::grid::Sheet& grid, long col, long row, const std::string& text);
long wholeNumber(const std::string& text);
RowKind rowKind(const ui::grid::Sheet& grid, long row);
void setButton(ui::grid::Sheet& grid, long row, const std::string& caption);
void setButtonColour(ui::grid::Sheet& grid, long row, long colour);
void setRowHidden(ui::grid::Sheet& grid, long row, bool hidden);

}  // namespace viewer
