/*
 * Holds both sorts of colour in one signed 32-bit number and tells them apart by its sign.
 * systemColour makes the negative numbers behind the named constants, isSystemColour tests the
 * sign, and systemColourIndex takes the index back out.
 */
#pragma once
// Colour numbers: 0x00BBGGRR, or a system colour's index with the top bit set.
#include <cstdint>

namespace vb {

using Colour = std::int32_t;

// The bit is set in unsigned arithmetic and the cast then makes the number negative: index 0x0F
// gives 0x8000000F. Keep the index within 0 to 255, as systemColourIndex returns no more than
// that.
constexpr Colour systemColour(int index) {
  return static_cast<Colour>(0x80000000u | static_cast<std::uint32_t>(index));
}

// Index 0 differs from black, which is 0, by the top bit alone.
constexpr Colour vbScrollBars = systemColour(0x00);
constexpr Colour vbDesktop = systemColour(0x01);
constexpr Colour vbActiveTitleBar = systemColour(0x02);
constexpr Colour vbInactiveTitleBar = systemColour(0x03);
constexpr Colour vbMenuBar = systemColour(0x04);
constexpr Colour vbWindowBackground = systemColour(0x05);
constexpr Colour vbWindowFrame = systemColour(0x06);
constexpr Colour vbMenuText = systemColour(0x07);
constexpr Colour vbWindowText = systemColour(0x08);
constexpr Colour vbTitleBarText = systemColour(0x09);
constexpr Colour vbActiveBorder = systemColour(0x0A);
constexpr Colour vbInactiveBorder = systemColour(0x0B);
constexpr Colour vbApplicationWorkspace = systemColour(0x0C);
constexpr Colour vbHighlight = systemColour(0x0D);
constexpr Colour vbHighlightText = systemColour(0x0E);
constexpr Colour vbButtonFace = systemColour(0x0F);
constexpr Colour vbButtonShadow = systemColour(0x10);
constexpr Colour vbGrayText = systemColour(0x11);
constexpr Colour vbButtonText = systemColour(0x12);
constexpr Colour vbInactiveCaptionText = systemColour(0x13);
constexpr Colour vb3DHighlight = systemColour(0x14);
constexpr Colour vb3DDKShadow = systemColour(0x15);
constexpr Colour vb3DLight = systemColour(0x16);
constexpr Colour vbInfoText = systemColour(0x17);
constexpr Colour vbInfoBackground = systemColour(0x18);

constexpr bool isSystemColour(Colour colour) { return colour < 0; }
// Keeps the low byte, so 0x80000011 gives 17. A plain colour would give its red part, so ask
// isSystemColour first.
constexpr int systemColourIndex(Colour colour) { return colour & 0xFF; }

// Parts above 255 count as 255; error 5 for a negative part.
Colour RGB(int red, int green, int blue);
// The 16 colours of QuickBasic; error 5 outside 0 to 15.
Colour QBColor(int number);

}  // namespace vb
