#pragma once
// How a cell looks and whether it may be edited. Colours are numbers 0x00BBGGRR.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "sheet/NumberFormat.h"

namespace sheet {

using Colour = std::uint32_t;

struct Font {
  std::string name = "Arial";
  double size = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Colour colour = 0;
  auto operator<=>(const Font&) const = default;
};

enum class BorderStyle { None, Thin, Medium, Thick, Dashed, Dotted };

struct Border {
  BorderStyle style = BorderStyle::None;
  Colour colour = 0;
  auto operator<=>(const Border&) const = default;
};

// Pattern 0 none, 1 solid in the foreground colour, 2 and above two-colour hatches.
struct Fill {
  int pattern = 0;
  Colour foreground = 0xFFFFFF;
  Colour background = 0xFFFFFF;
  auto operator<=>(const Fill&) const = default;
};

enum class Alignment { General, Left, Centre, Right };

struct CellFormat {
  Font font;
  Border left, top, right, bottom;
  Fill fill;
  std::string numberFormat = kGeneral;
  Alignment alignment = Alignment::General;
  bool locked = true;
  bool hidden = false;
  auto operator<=>(const CellFormat&) const = default;
};

// The parts of a format to apply to a range; parts left empty stay as they are. Inner
// borders go between the cells of the range, the others round it.
struct FormatChange {
  std::optional<Font> font;
  std::optional<Colour> fontColour;
  std::optional<Border> left, top, right, bottom, innerHorizontal, innerVertical;
  std::optional<Fill> fill;
  std::optional<std::string> numberFormat;
  std::optional<Alignment> alignment;
  std::optional<bool> locked;
  std::optional<bool> hidden;
};

}  // namespace sheet
