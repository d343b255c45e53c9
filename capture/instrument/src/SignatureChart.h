#pragma once
// The signature windows' curves: a file's numbers as a line series over x = 1, 2, 3, ...
#include <filesystem>

#include <QRect>

#include "chart/Chart.h"
#include "chart/ChartWidget.h"

namespace vorninstrument {

inline constexpr chart::Colour kFileCurveColour = 0xFF0000;     // blue
inline constexpr chart::Colour kCaptureCurveColour = 0x0000FF;  // red

// The windows' chart: two-dimensional, without a title; a legend when asked.
chart::ChartWidget* signatureChart(QWidget* parent, const char* name, QRect place, bool legend);
chart::Series& addCurve(chart::Chart& chart, chart::Colour colour);
void chartFile(chart::Series& series, const std::filesystem::path& path);

}  // namespace vorninstrument
