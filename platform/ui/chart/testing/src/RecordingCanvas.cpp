/*
 * Stores each drawing call as an item with the pen, brush and font set at that moment, so that
 * later setter calls leave earlier items unchanged.
 */
#include "charttesting/RecordingCanvas.h"

namespace chart::testing {

SizeF RecordingCanvas::textExtent(const std::string& text) {
  // Ten characters at 8 points measure 60 by 12 pixels.
  return {static_cast<double>(text.size()) * 6 * font_.size / 8, font_.size * 1.5};
}

std::vector<Drawn> RecordingCanvas::ofKind(const std::string& kind) const {
  std::vector<Drawn> found;
  for (const auto& d : items)
    if (d.kind == kind) found.push_back(d);
  return found;
}

std::vector<std::string> RecordingCanvas::texts() const {
  std::vector<std::string> found;
  for (const auto& d : ofKind("text")) found.push_back(d.text);
  return found;
}

void RecordingCanvas::add(std::string kind, std::vector<PointF> points, RectF rect, std::string text, double angle) {
  items.push_back({std::move(kind), std::move(points), rect, std::move(text), angle, pen_, brush_, font_});
}

}  // namespace chart::testing
