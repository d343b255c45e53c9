#pragma once
// Where the chart is drawn into picture files: the layer that draws the chart on a painter sets
// the writer when it is loaded; until then there is none.
#include <string>

#include "chart/Chart.h"

namespace chart {

// A PNG, or an SVG drawing on a white background, of that pixel size; false when the file cannot
// be written.
enum class PictureKind { Png, SvgOnWhite };
using PictureWriter = bool (*)(Chart& chart, const std::string& path, PictureKind kind, int width, int height);

void setPictureWriter(PictureWriter writer);
// The writer set, or null.
PictureWriter pictureWriter();

}  // namespace chart
