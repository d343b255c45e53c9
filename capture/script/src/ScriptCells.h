#pragma once
// What the layout and the cell commit of the script grid both use to write its cells.
#include <filesystem>
#include <string>

#include "com/Variant.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "grid/Sheet.h"
#include "vb/Colours.h"

namespace vornscript::cells {

constexpr vb::Colour kBlack = 0x000000;
constexpr vb::Colour kWhite = 0xFFFFFF;
constexpr vb::Colour kButtonGrey = 0xC0C0C0;

inline std::string text(const com::Variant& value) { return value.isNull() ? std::string() : value.toString(); }

inline void address(ui::grid::Sheet& sheet, long col, long row) {
  sheet.Col(col);
  sheet.Row(row);
}

// The template button's picture in the program folder, found whatever its letter case.
inline std::filesystem::path buttonPicture() { return fs::findCaseInsensitive(fs::programFolder() / "pencil.BMP"); }

}  // namespace vornscript::cells
