#pragma once
// Places on the print sheet: twips against fractional 0-based sheet coordinates (the integer
// part counts whole columns or rows, the fraction is the share of the next), over the active
// sheet's column widths and row heights. Only columns 1 to 255 and rows below MaxRow are used.
#include <stdexcept>

#include "sheet/Book.h"

class QPaintDevice;

namespace layoutor {

struct TwipsBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TwipsBox&) const = default;
};

// The rectangle of `width` × `height` twips centred on `centre` with its top at `top` (either
// clamped to 0). Throws std::runtime_error "Invalid locations in PixelToRC" when it would reach
// column 256 or row MaxRow. Switches the book's column-width unit to twips.
sheet::ObjectPosition PixelToRC(sheet::Book& book, int width, int height, int centre, int top);
// The rectangle in twips from the sheet's top-left corner, truncated. Switches the book's
// column-width unit to twips.
TwipsBox RCToTwips(sheet::Book& book, const sheet::ObjectPosition& place);

// A device's resolution, size and logical pixels per inch, per axis: of a paint device, or of
// the screen.
class CDevCoord {
 public:
  // The screen's; throws std::runtime_error "CDevCoord::Unable to get screen hdc" without one.
  CDevCoord();
  explicit CDevCoord(const QPaintDevice& device);
  CDevCoord(int pixelsX, int pixelsY, int mmX, int mmY, int logPixelsX, int logPixelsY);

  int PixelsToTwipsX(int pixels) const;
  int PixelsToTwipsY(int pixels) const;
  int HundredthsMmToPixelsX(int hundredths) const;
  int HundredthsMmToPixelsY(int hundredths) const;
  int LogPixelsX() const { return logPixelsX_; }
  int LogPixelsY() const { return logPixelsY_; }

 private:
  int pixelsX_, pixelsY_, mmX_, mmY_, logPixelsX_, logPixelsY_;
};

// value × numerator / denominator, rounded half away from zero; -1 for a zero denominator.
int MulDiv(int value, int numerator, int denominator);

}  // namespace layoutor
