#pragma once
// Points and rectangles in pixels, without a window system.
#include <algorithm>

namespace chart {

struct PointF {
  double x = 0;
  double y = 0;
  bool operator==(const PointF&) const = default;
};

struct SizeF {
  double width = 0;
  double height = 0;
};

struct RectF {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const RectF&) const = default;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  bool contains(PointF p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  // The same rectangle with left <= right and top <= bottom.
  RectF normalised() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }
};

}  // namespace chart
