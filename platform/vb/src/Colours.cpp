/*
 * Packs colours with red in the lowest byte, green next and blue above, and looks up the sixteen
 * numbered palette colours.
 */
#include "vb/Colours.h"

#include <algorithm>

#include "vb/Errors.h"

namespace vb {
namespace {

Colour part(int value, int shift) {
  if (value < 0) raise(kInvalidCall);
  // Large parts are capped, so RGB(300, 0, 1000) gives 0xFF00FF.
  return std::min(value, 255) << shift;
}

}  // namespace

Colour RGB(int red, int green, int blue) { return part(red, 0) | part(green, 8) | part(blue, 16); }

Colour QBColor(int number) {
  static constexpr Colour colours[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                       0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // Checked before indexing, as the table ends at 15.
  if (number < 0 || number > 15) raise(kInvalidCall);
  return colours[number];
}

}  // namespace vb
