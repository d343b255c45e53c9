#pragma once
// An axis of the chart: its range and look, and value <-> pixel along it.
#include <string>

#include "chart/Part.h"
#include "chart/Style.h"

namespace chart {

// Axis numbers as the label event passes them.
enum AxisKind : int { atLeft = 0, atTop = 1, atRight = 2, atBottom = 3 };

// More minor ticks between two labels than any drawing can show; a count is at most this.
constexpr int kMostMinorTickCount = 10000;

enum AxisLabelStyle : int { talAuto, talNone, talValue, talMark, talText };

struct AxisLabels {
  int angle = 0;
  bool visible = true;
  bool onAxis = true;
  bool roundFirstLabel = true;
  int separation = 10;  // least gap between labels, in percent of a label
  int size = 0;         // room for the labels in pixels, 0 for as needed
  int style = talAuto;
  std::string valueFormat = "#,##0.###";
  ChartFont font;
  bool operator==(const AxisLabels&) const = default;
};

struct AxisTitle {
  int angle = 0;
  std::string caption;
  ChartFont font;
  bool operator==(const AxisTitle&) const = default;
};

struct AxisSettings {
  bool automatic = true;
  bool automaticMaximum = true;
  bool automaticMinimum = true;
  double increment = 0;
  bool inverted = false;
  double maximum = 0;
  double minimum = 0;
  int minorTickCount = 3;
  int minorTickLength = 2;
  bool tickOnLabelsOnly = true;
  int titleSize = 0;
  bool visible = true;
  bool gridCentered = false;
  double positionPercent = 0;
  double startPosition = 0;
  double endPosition = 100;
  int tickLength = 4;
  Pen axisPen{clBlack, 2};
  Pen gridPen{clGray, 1, psDot};
  Pen ticks{clBlack, 1};
  Pen minorGrid{clGray, 1, psSolid, false};
  AxisLabels labels;
  AxisTitle title;
  bool operator==(const AxisSettings&) const = default;

  // Automatic sets both halves; a half leaves the axis automatic only with the other.
  void setAutomatic(bool on);
  void setAutomaticMaximum(bool on);
  void setAutomaticMinimum(bool on);
};

// A counts label shortened: from 1000 to 999999 in thousands followed by "K", from a
// million in millions followed by "M", each number in its shortest form ("70K", "12.5K");
// a smaller or unreadable label stays as it is.
std::string shortCountLabel(const std::string& label);

class Axis {
 public:
  Axis(ChangeSink& sink, AxisKind kind, AxisSettings settings);

  AxisKind kind() const { return kind_; }
  bool horizontal() const { return kind_ == atBottom || kind_ == atTop; }
  Part<AxisSettings> settings;

  // Both limits at once, the axis no longer automatic.
  void setMinMax(double minimum, double maximum);

  // Pixels of the last layout: where the axis starts and ends along its length (left and
  // right, or top and bottom), and where its line stands across.
  double iStartPos() const { return start_; }
  double iEndPos() const { return end_; }
  double position() const { return position_; }
  // Where the axis line starts and ends: the whole frame, margins included.
  double lineStart() const { return lineStart_; }
  double lineEnd() const { return lineEnd_; }
  double minimum() const { return settings->minimum; }
  double maximum() const { return settings->maximum; }

  // The pixel of a value; the axis start when the axis has no extent.
  double calcPosValue(double value) const;
  // The value at a pixel; the minimum when the axis has no extent.
  double calcPosPoint(double pixel) const;

  void place(double start, double end, double position);
  // The line beyond the values' span, over a margin left at either end.
  void extendLine(double start, double end);

 private:
  AxisKind kind_;
  double start_ = 0;
  double end_ = 0;
  double position_ = 0;
  double lineStart_ = 0;
  double lineEnd_ = 0;
};

}  // namespace chart
