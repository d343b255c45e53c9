#pragma once
// Pens, brushes and fonts of the chart, with the chart control's numbers.
#include <string>

#include "vb/Colours.h"

namespace chart {

using Colour = vb::Colour;

inline constexpr Colour clBlack = 0x000000;
inline constexpr Colour clWhite = 0xFFFFFF;
inline constexpr Colour clGray = 0x808080;
inline constexpr Colour clSilver = 0xC0C0C0;
// A point coloured with its series' colour.
inline constexpr Colour clTeeColor = 0x20000000;
inline constexpr Colour clNone = 0x1FFFFFFF;

// Pen styles 0 to 6: solid, dash, dot, dash-dot, dash-dot-dot, clear, inside frame.
enum PenStyle : int { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

struct Pen {
  Colour colour = clBlack;
  int width = 1;
  int style = psSolid;
  bool visible = true;
  bool operator==(const Pen&) const = default;
};

enum BrushStyle : int { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

struct Brush {
  Colour colour = clWhite;
  int style = bsSolid;
  bool operator==(const Brush&) const = default;
};

struct ChartFont {
  std::string name = "Arial";
  int size = 8;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  short charset = 1;
  Colour colour = clBlack;
  bool operator==(const ChartFont&) const = default;

  // The font height in pixels at 96 per inch, negative as the control gives it.
  int height() const;
  void setHeight(int pixels);
};

}  // namespace chart
