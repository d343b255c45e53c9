#pragma once
// Positions and sizes of forms and controls are in twips: 15 to a pixel.
namespace ui {

constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(double twips) {
  const double pixels = twips / kTwipsPerPixel;
  return static_cast<int>(pixels < 0 ? pixels - 0.5 : pixels + 0.5);
}
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

}  // namespace ui
