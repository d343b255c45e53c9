/*
 * Draws a chart on a canvas from the outside in. The panel, the titles and the legend each take
 * their share of the rectangle, and the axes are placed in what remains. Ticks come next, as they
 * need the placed axes, and they serve both the grid and the axis drawing. Wall and grid lie under
 * the series; axes and legend go over them. One series can be set apart: draw() then calls back at
 * its turn instead of drawing it, and drawAlone() draws it later with the placement already made.
 */
#include "Renderer.h"

#include <algorithm>
#include <cmath>

#include "vb/Conversions.h"
#include "vb/Format.h"

namespace chart {

namespace {

constexpr double kLabelGap = 2;
// Width set aside for the line sample in a legend entry; the line stops 4 pixels short of it,
// before the text.
constexpr double kSwatch = 20;
// Bounds the tick loops, whatever range and step they are given.
constexpr std::size_t kMostTicks = 10000;
// Tries at a larger step before the labels are left to overlap.
constexpr int kMostStepTries = 64;
// The least step as a share of the largest value shown: 2^-50, four units in the last place.
constexpr double kFinestStep = 0x1p-50;
// Room left between an automatic maximum and the frame, a share of the axis' length.
constexpr double kAutomaticMargin = 0.05;
constexpr const char* kEllipsis = "\u2026";
// The legend style the legend-text event passes: one entry per series.
constexpr int kLegendOfSeries = 1;

// The least of 1, 2 and 5 times a power of ten that is at least `step`.
double niceStep(double step) {
  // A step of 0.03 has the power 0.01 and gives 0.05; 30 gives 50 and 7 gives 10. The step must be
  // positive for the logarithm.
  const double power = std::pow(10.0, std::floor(std::log10(step)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= step) return m * power;
  // Reached only if rounding leaves even ten times the power below the step.
  return 10 * power;
}

RectF shrink(const RectF& r, double by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The value in the label's format, without a decimal point that no digit follows; a value
// the format cannot hold is written plainly.
std::string labelText(double value, const std::string& format) {
  std::string text;
  try {
    text = vb::Format(value, format);
  } catch (const std::exception&) { return std::isfinite(value) ? vb::CStr(value) : std::string(); }
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string legendText(const Series& s) { return s.style->title.empty() ? s.style->name : s.style->title; }

}  // namespace

void Renderer::draw(const RectF& bounds) {
  chart_.bounds_ = bounds;
  RectF inner = drawTitles(drawPanel(bounds));
  // The texts are gathered first because the legend's width depends on them; placing it may
  // shorten the list and narrows the inner rectangle for the axes.
  auto entries = legendEntries();
  const RectF legendBox = placeLegend(inner, entries);
  placeAxes(inner);
  Axis& left = chart_.leftAxis();
  Axis& bottom = chart_.bottomAxis();
  // The label event fires in these two calls only, once per label and drawing; the measuring calls
  // made while placing the axes leave it out.
  const auto leftTicks = ticks(left, true);
  const auto bottomTicks = ticks(bottom, true);
  drawWall();
  drawGrid(bottom, bottomTicks);
  drawGrid(left, leftTicks);
  const bool clips = chart_.interaction->clipPoints;
  if (clips) {
    const RectF& r = chart_.chartRect();
    // The clip reaches up and to the right by the chart's depth, the way the orthogonal view
    // shifts deeper points.
    canvas_.clip({r.left, r.top - chart_.width3D(), r.right + chart_.width3D(), r.bottom});
  }
  for (const auto& s : chart_.series_) {
    // Tested before the active flag, so the callback comes even when that series is hidden, and
    // the series after it still go where they belong.
    if (s.get() == apart_)
      reachedApart_();
    else if (s->style->active)
      drawSeries(*s);
  }
  // Lifted before the axes, whose labels lie outside the clipped area.
  if (clips) canvas_.unclip();
  drawAxis(left, leftTicks);
  drawAxis(bottom, bottomTicks);
  if (legendBox.width() > 0) drawLegend(legendBox, entries);
}

// Repeats the clip of draw() but places nothing, so a full drawing has to come first.
void Renderer::drawAlone(const Series& series) {
  if (!series.style->active) return;
  const bool clips = chart_.interaction->clipPoints;
  if (clips) {
    const RectF& r = chart_.chartRect();
    canvas_.clip({r.left, r.top - chart_.width3D(), r.right + chart_.width3D(), r.bottom});
  }
  drawSeries(series);
  if (clips) canvas_.unclip();
}

RectF Renderer::drawPanel(const RectF& bounds) {
  const Panel& p = chart_.panel.get();
  canvas_.setPen(Pen{.style = psClear});
  // A background given in the options replaces the panel's colour and, below, also suppresses its
  // picture.
  canvas_.setBrush(Brush{options_.background.value_or(p.colour)});
  canvas_.rectangle(bounds);
  if (!options_.background && !p.backImage.empty()) canvas_.image(p.backImage, bounds);
  RectF r = bounds;
  if (p.borderStyle == bdSingle) {
    canvas_.setBrush(Brush{.style = bsClear});
    canvas_.setPen(Pen{});
    canvas_.rectangle(r);
    r = shrink(r, 1);
  }
  // Draws one-pixel frames, one inside the other, and returns the rectangle left within them. A
  // raised bevel is light at the left and top and dark at the right and bottom; any other kind but
  // bvNone swaps the two.
  auto bevel = [&](int kind, RectF box) {
    if (kind == bvNone) return box;
    const Colour light = kind == bvRaised ? clWhite : clGray;
    const Colour dark = kind == bvRaised ? clGray : clWhite;
    for (int i = 0; i < p.bevelWidth; ++i) {
      canvas_.setPen(Pen{light});
      canvas_.line({box.left, box.bottom}, {box.left, box.top});
      canvas_.line({box.left, box.top}, {box.right, box.top});
      canvas_.setPen(Pen{dark});
      canvas_.line({box.right, box.top}, {box.right, box.bottom});
      canvas_.line({box.right, box.bottom}, {box.left, box.bottom});
      box = shrink(box, 1);
    }
    return box;
  };
  // From the outside in: outer bevel, plain offset, inner bevel.
  r = bevel(p.bevelInner, shrink(bevel(p.bevelOuter, r), p.bevelOffset));
  // Margins are percentages of the whole bounds, not of what the bevels left: 3 percent of a width
  // of 400 is 12 pixels.
  return {r.left + bounds.width() * p.marginLeft / 100, r.top + bounds.height() * p.marginTop / 100,
          r.right - bounds.width() * p.marginRight / 100, r.bottom - bounds.height() * p.marginBottom / 100};
}

RectF Renderer::drawTitles(RectF inner) {
  // Draws one block of lines and cuts it off the captured rectangle, the header from the top and
  // the footer from the bottom. Hidden or empty titles take no room.
  auto title = [&](const Titles& t, bool atTop) {
    if (!t.visible || t.text.empty()) return;
    canvas_.setFont(t.font);
    const double lineHeight = canvas_.textExtent("Ag").height;
    // One pixel is left above and below the text: two lines of 14 make a block of 30, and with the
    // gap of 4 the rectangle loses 34.
    const double height = lineHeight * static_cast<double>(t.text.size()) + 2;
    const double top = atTop ? inner.top : inner.bottom - height;
    canvas_.setBrush(t.brush);
    canvas_.setPen(t.frame);
    canvas_.rectangle({inner.left, top, inner.right, top + height});
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      const double width = canvas_.textExtent(t.text[i]).width;
      // Centred unless one of the next two lines overrides it.
      double x = (inner.left + inner.right - width) / 2;
      if (t.alignment == taLeftJustify) x = inner.left + kLabelGap;
      if (t.alignment == taRightJustify) x = inner.right - width - kLabelGap;
      canvas_.text({x, top + 1 + lineHeight * static_cast<double>(i)}, t.text[i], 0);
    }
    if (atTop)
      inner.top += height + 4;
    else
      inner.bottom -= height + 4;
  };
  title(chart_.header.get(), true);
  title(chart_.footer.get(), false);
  return inner;
}

std::vector<Renderer::LegendEntry> Renderer::legendEntries() {
  std::vector<LegendEntry> entries;
  if (!chart_.legend->visible) return entries;
  for (const auto& s : chart_.series_) {
    if (!s->style->active || !s->style->showInLegend) continue;
    LegendEntry entry{s.get(), legendText(*s)};
    // The index passed is the entry's place in the legend, not the series' place in the chart:
    // with the second series hidden, the third is reported as 1. The event comes before the text
    // is stored, and so before it is measured.
    chart_.legendText.fire(kLegendOfSeries, static_cast<int>(entries.size()), entry.text);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Returns the legend's box and takes its room, with a gap, from the inner rectangle. Without
// entries the box is empty and the rectangle stays as it is.
RectF Renderer::placeLegend(RectF& inner, std::vector<LegendEntry>& entries) {
  const Legend& l = chart_.legend.get();
  if (entries.empty()) return {};
  canvas_.setFont(l.font);
  const double lineHeight = canvas_.textExtent("Ag").height;
  double widest = 0;
  for (const auto& e : entries) widest = std::max(widest, canvas_.textExtent(e.text).width);
  const double itemWidth = kSwatch + widest + 12;
  const bool across = l.alignment == laTop || l.alignment == laBottom;
  // Across, the count of whole items that fit in the width; down, the count of lines less 6 pixels
  // of padding. A height of 106 with lines of 14 has room for 7.14, cut to 7 entries.
  cutLegend(entries, across ? inner.width() / itemWidth : (inner.height() - 6) / lineHeight);
  const auto n = static_cast<double>(entries.size());
  RectF box;
  switch (l.alignment) {
    case laLeft:
      box = {inner.left, inner.top, inner.left + itemWidth, inner.top + n * lineHeight + 6};
      inner.left = box.right + 8;
      break;
    case laTop:
    case laBottom: {
      const double middle = (inner.left + inner.right) / 2;
      const double top = l.alignment == laTop ? inner.top : inner.bottom - lineHeight - 6;
      box = {middle - n * itemWidth / 2, top, middle + n * itemWidth / 2, top + lineHeight + 6};
      if (l.alignment == laTop)
        inner.top = box.bottom + 4;
      else
        inner.bottom = box.top - 4;
      break;
    }
    // The right side serves for any alignment not listed above.
    default:
      box = {inner.right - itemWidth, inner.top, inner.right, inner.top + n * lineHeight + 6};
      inner.right = box.left - 8;
  }
  return box;
}

// Entries beyond the room are left out, the last one shown giving way to an ellipsis.
void Renderer::cutLegend(std::vector<LegendEntry>& entries, double room) {
  // At least one entry is kept, so the resize below does not go under zero.
  const auto fit = static_cast<std::size_t>(std::max(std::floor(room), 1.0));
  if (entries.size() <= fit) return;
  // Seven entries with room for four become three and the ellipsis.
  entries.resize(fit - 1);
  entries.push_back({nullptr, kEllipsis});
}

void Renderer::drawLegend(const RectF& box, const std::vector<LegendEntry>& entries) {
  const Legend& l = chart_.legend.get();
  canvas_.setBrush(Brush{l.colour});
  canvas_.setPen(l.frame);
  canvas_.rectangle(box);
  canvas_.setFont(l.font);
  const double lineHeight = canvas_.textExtent("Ag").height;
  const bool across = l.alignment == laTop || l.alignment == laBottom;
  // Worked back from the box, which placeLegend() sized for this shortened list; both must use the
  // same entries.
  const double itemWidth = box.width() / (across ? static_cast<double>(entries.size()) : 1);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double k = static_cast<double>(i);
    const double x = box.left + 3 + (across ? k * itemWidth : 0);
    const double y = box.top + 3 + (across ? 0 : k * lineHeight);
    // The ellipsis has no series and so no line sample.
    if (const Series* series = entries[i].series) {
      canvas_.setPen(Pen{.colour = series->style->colour, .width = 2});
      canvas_.line({x, y + lineHeight / 2}, {x + kSwatch - 4, y + lineHeight / 2});
    }
    canvas_.text({x + kSwatch, y}, entries[i].text, 0);
  }
}

// The depth an axis needs beside the chart area: tick marks, labels and title. It relies on the
// axis having a provisional place, since the ticks depend on the pixel length.
double Renderer::labelRoom(const Axis& axis) {
  const AxisSettings& s = axis.settings.get();
  if (!s.visible) return 0;
  double room = s.tickLength + kLabelGap;
  if (s.labels.visible && s.labels.style != talNone) {
    canvas_.setFont(s.labels.font);
    double across = 0;
    for (const auto& t : ticks(axis, false)) {
      const SizeF e = canvas_.textExtent(t.text);
      const bool upright = s.labels.angle == 90 || s.labels.angle == 270;
      // Measures away from the axis: the height of a level label under the bottom axis, its width
      // beside the left one, and the other way round for a turned label.
      across = std::max(across, axis.horizontal() == upright ? e.width : e.height);
    }
    // A label size set by hand replaces the measured one.
    room += s.labels.size > 0 ? s.labels.size : across;
  }
  if (!s.title.caption.empty()) {
    canvas_.setFont(s.title.font);
    room += std::max<double>(s.titleSize, canvas_.textExtent(s.title.caption).height) + 4;
  }
  return room;
}

void Renderer::placeAxes(RectF inner) {
  Axis& left = chart_.leftAxis();
  Axis& bottom = chart_.bottomAxis();
  // Room as if the axes had the whole inner rectangle; enough to place them.
  left.place(inner.top, inner.bottom, inner.left);
  bottom.place(inner.left, inner.right, inner.bottom);
  canvas_.setFont(left.settings->labels.font);
  // A label is centred on its tick, so one at the top end of the left axis reaches half its height
  // beyond the chart area.
  const double halfLabel = canvas_.textExtent("0").height / 2;
  RectF r{inner.left + labelRoom(left), inner.top + halfLabel, inner.right - halfLabel * 2,
          inner.bottom - labelRoom(bottom)};
  chart_.width3D_ = 0;
  if (chart_.aspect->view3D) {
    // An area of 400 by 300 with a depth of 15 percent gives 45 pixels, taken from the right and
    // the top, where the back wall shows.
    chart_.width3D_ = std::round(std::min(r.width(), r.height()) * chart_.aspect->chart3DPercent / 100);
    r.right -= chart_.width3D_;
    r.top += chart_.width3D_;
  }
  // On very small bounds the room taken can exceed what there is; the rectangle then becomes empty
  // instead of turning inside out.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  chart_.chartRect_ = r;
  const AxisSettings& b = bottom.settings.get();
  bottom.place(r.left + r.width() * b.startPosition / 100, r.left + r.width() * b.endPosition / 100,
               r.bottom - r.height() * b.positionPercent / 100);
  const AxisSettings& l = left.settings.get();
  double start = r.top + r.height() * l.startPosition / 100;
  double end = r.top + r.height() * l.endPosition / 100;
  // The tallest point stays clear of the frame; the axis and its labels still span it.
  if (l.automaticMaximum) {
    // A height of 300 leaves 15 pixels. The maximum lies at the start, which is the top, unless
    // the axis is inverted, when the margin goes to the bottom.
    const double margin = (end - start) * kAutomaticMargin;
    if (l.inverted)
      end -= margin;
    else
      start += margin;
  }
  left.place(start, end, r.left + r.width() * l.positionPercent / 100);
  // place() has just reset the line to the shortened span, so this must follow it.
  left.extendLine(r.top, r.bottom);
}

// The values shown along the axis, its margins included, least first.
std::pair<double, double> Renderer::shownRange(const Axis& axis) {
  // Because the line may be longer than the mapped span, values beyond the maximum appear: 0..100
  // on 285 of 300 pixels shows up to about 105.3. Sorting covers axes whose values grow against
  // the pixels.
  const double a = axis.calcPosPoint(axis.lineStart());
  const double b = axis.calcPosPoint(axis.lineEnd());
  return {std::min(a, b), std::max(a, b)};
}

// The label's extent along the axis, turned as the labels are.
double Renderer::alongAxis(const Axis& axis, const std::string& text) {
  const AxisLabels& l = axis.settings->labels;
  const SizeF e = canvas_.textExtent(text);
  // The counterpart of the measure in labelRoom(), so the comparison below is reversed.
  const bool upright = l.angle == 90 || l.angle == 270;
  return axis.horizontal() != upright ? e.width : e.height;
}

// The set increment when its labels keep apart, else the least of 1, 2 and 5 times a power
// of ten at which the widest label and a gap fit between neighbours.
double Renderer::labelStep(const Axis& axis, double low, double high, double length) {
  const AxisSettings& s = axis.settings.get();
  const double range = high - low;
  // Written as a negation so that NaN is refused too. Zero tells ticks() that there is no usable
  // step.
  if (!(range > 0) || !std::isfinite(range)) return 0;
  canvas_.setFont(s.labels.font);
  const double perPixel = range / std::max(length, 1.0);
  // Neighbouring labels stay at least one digit or 4 pixels apart, whichever is more.
  const double least = std::max(alongAxis(axis, "0"), kLabelGap * 2);
  // With a range of 100 on 200 pixels and a least gap of 6, the first try without a set increment
  // is niceStep(3), which is 5.
  double step = s.increment > 0 && std::isfinite(s.increment) ? s.increment : niceStep(least * perPixel);
  // Multiples of the step stay apart as doubles: far above 2^53 a step of 1 would not advance.
  const double finest = std::max(std::abs(low), std::abs(high)) * kFinestStep;
  if (step < finest) step = niceStep(finest);
  for (int tries = 0; tries < kMostStepTries && std::isfinite(step) && step > 0; ++tries) {
    // The small allowance makes a quotient such as 3.0000000001 count as 3, so that rounding does
    // not lose the label at the end of the range.
    const double first = std::ceil(low / step - 1e-9);
    const double last = std::floor(high / step + 1e-9);
    const double count = last - first;
    double widest = 0;
    // With more steps than pixels, or than kMostTicks, measuring each label would be wasted work,
    // so the one at the high end stands for them. The negated test also catches a count that is
    // NaN.
    if (!(count <= std::min(length, static_cast<double>(kMostTicks)))) {
      widest = alongAxis(axis, labelText(high, s.labels.valueFormat));
    } else {
      // Counted from the first, so that the count bounds the loop whatever the values.
      for (double k = 0; k <= count; ++k)
        widest = std::max(widest, alongAxis(axis, labelText((first + k) * step, s.labels.valueFormat)));
    }
    // The separation is a percentage of the widest label. Continuing the example with labels 24
    // wide and 10 percent, the gap is 6 and the step needed is 30 * 0.5 = 15.
    const double gap = std::max(widest * s.labels.separation / 100.0, least);
    const double needed = (widest + gap) * perPixel;
    if (step >= needed) return step;
    // Here 5 is below 15, so 20 is tried next. Its labels are measured afresh, as another step can
    // bring longer texts.
    step = niceStep(std::max(needed, step * 1.000001));
  }
  return std::isfinite(step) ? step : 0;
}

std::vector<Renderer::Tick> Renderer::ticks(const Axis& axis, bool withEvent) {
  const AxisSettings& s = axis.settings.get();
  std::vector<Tick> out;
  const auto [low, high] = shownRange(axis);
  // Uses the length of the whole line, to match the range shownRange() takes from the same two
  // ends.
  const double step = labelStep(axis, low, high, std::abs(axis.lineEnd() - axis.lineStart()));
  const bool labelled = s.labels.visible && s.labels.style != talNone;
  auto add = [&](double value) {
    // A value within a billionth of a step of zero becomes zero, so that its label shows no stray
    // sign or digits.
    if (std::abs(value) < step * 1e-9) value = 0;
    Tick t{value, labelled ? labelText(value, s.labels.valueFormat) : std::string()};
    if (labelled && withEvent) chart_.axisLabel.fire(axis.kind(), -1, -1, t.text);
    out.push_back(std::move(t));
  };
  if (step <= 0) {
    // An axis without a range still gets one tick, at its minimum.
    add(s.minimum);
    return out;
  }
  // Labels stand on whole multiples of the step.
  const double first = std::ceil(low / step - 1e-9);
  for (std::size_t k = 0; k < kMostTicks; ++k) {
    // Multiplied rather than summed up, so rounding errors do not build up along the axis. A range
    // of 0..105.3 with a step of 20 gives 0 to 100 in six ticks.
    const double value = (first + static_cast<double>(k)) * step;
    if (value > high + step * 1e-9) break;
    add(value);
  }
  return out;
}

// No more minor ticks between two labels than there are pixels between them.
int Renderer::minorTicks(const Axis& axis, const std::vector<Tick>& ticks) {
  if (ticks.size() < 2) return 0;
  // The ticks are evenly spaced, so the first two stand for the rest. Four minor ticks asked for
  // on a distance of 3 pixels become 3.
  const double pixels = std::abs(axis.calcPosValue(ticks[1].value) - axis.calcPosValue(ticks[0].value));
  return static_cast<int>(std::clamp<double>(axis.settings->minorTickCount, 0, std::floor(pixels)));
}

void Renderer::drawWall() {
  const Wall& w = chart_.backWall.get();
  if (!w.visible) return;
  canvas_.setPen(w.pen);
  canvas_.setBrush(w.transparent ? Brush{.style = bsClear} : Brush{w.colour});
  const RectF& r = chart_.chartRect();
  if (!chart_.aspect->view3D) {
    canvas_.rectangle(r);
    return;
  }
  // The wall stands at the full depth, behind the series. Its corners are projected one by one
  // because a turned view no longer shows a rectangle.
  const double z = chart_.width3D();
  canvas_.polygon({chart_.project(r.left, r.top, z), chart_.project(r.right, r.top, z),
                   chart_.project(r.right, r.bottom, z), chart_.project(r.left, r.bottom, z)});
}

// Grid lines lie on the back wall, at the chart's full depth. The minor ones come first, so the
// main ones are drawn over them.
void Renderer::drawGrid(const Axis& axis, const std::vector<Tick>& ticks) {
  const AxisSettings& s = axis.settings.get();
  const RectF& r = chart_.chartRect();
  const double z = chart_.width3D();
  auto gridLine = [&](double value) {
    const double p = axis.calcPosValue(value);
    if (axis.horizontal())
      canvas_.line(chart_.project(p, r.top, z), chart_.project(p, r.bottom, z));
    else
      canvas_.line(chart_.project(r.left, p, z), chart_.project(r.right, p, z));
  };
  const int minor = minorTicks(axis, ticks);
  if (s.minorGrid.visible && s.minorGrid.style != psClear && minor > 0) {
    canvas_.setPen(s.minorGrid);
    // A positive minor count implies at least two ticks, so both exist. Four minor lines between 0
    // and 20 stand at 4, 8, 12 and 16.
    const double step = (ticks[1].value - ticks[0].value) / (minor + 1);
    for (std::size_t i = 0; i + 1 < ticks.size(); ++i)
      for (int k = 1; k <= minor; ++k) gridLine(ticks[i].value + k * step);
  }
  if (!s.gridPen.visible || s.gridPen.style == psClear) return;
  canvas_.setPen(s.gridPen);
  for (const Tick& t : ticks) gridLine(t.value);
}

void Renderer::drawAxis(const Axis& axis, const std::vector<Tick>& ticks) {
  const AxisSettings& s = axis.settings.get();
  if (!s.visible) return;
  const bool across = axis.horizontal();
  const double pos = axis.position();
  // Turns a place along the axis and a distance from it into a point; a positive offset leads
  // outwards, down from the bottom axis and left from the left one.
  auto along = [&](double at, double offset) { return across ? PointF{at, pos + offset} : PointF{pos - offset, at}; };
  if (s.axisPen.visible) {
    canvas_.setPen(s.axisPen);
    canvas_.line(along(axis.lineStart(), 0), along(axis.lineEnd(), 0));
  }
  if (s.ticks.visible) {
    canvas_.setPen(s.ticks);
    for (const Tick& t : ticks) {
      const double p = axis.calcPosValue(t.value);
      canvas_.line(along(p, 0), along(p, s.tickLength));
    }
    const int minor = minorTicks(axis, ticks);
    if (minor > 0) {
      const double step = (ticks[1].value - ticks[0].value) / (minor + 1);
      for (std::size_t i = 0; i + 1 < ticks.size(); ++i)
        for (int k = 1; k <= minor; ++k) {
          const double p = axis.calcPosValue(ticks[i].value + k * step);
          canvas_.line(along(p, 0), along(p, s.minorTickLength));
        }
    }
  }
  // Collects the deepest label, so that the title can be set beyond it.
  double depth = 0;
  const double outside = s.tickLength + kLabelGap;
  if (s.labels.visible && s.labels.style != talNone) {
    canvas_.setFont(s.labels.font);
    // A text turned by 90 degrees runs upwards from its anchor, so the anchor goes to the lower
    // end: the full width further down under the bottom axis, half the width below the tick on the
    // left one.
    const bool upright = s.labels.angle == 90;
    for (const Tick& t : ticks) {
      if (t.text.empty()) continue;
      const SizeF e = canvas_.textExtent(t.text);
      const double p = axis.calcPosValue(t.value);
      PointF at;
      if (across)
        at = upright ? PointF{p - e.height / 2, pos + outside + e.width} : PointF{p - e.width / 2, pos + outside};
      else
        at = upright ? PointF{pos - outside - e.height, p + e.width / 2}
                     : PointF{pos - outside - e.width, p - e.height / 2};
      canvas_.text(at, t.text, s.labels.angle);
      depth = std::max(depth, across == upright ? e.width : e.height);
    }
  }
  if (s.title.caption.empty()) return;
  canvas_.setFont(s.title.font);
  const SizeF e = canvas_.textExtent(s.title.caption);
  const double middle = (axis.iStartPos() + axis.iEndPos()) / 2;
  // Tick length, label depth and gaps added up, the distance that keeps the title clear of the
  // labels.
  const double beyond = outside + depth + 4;
  const bool upright = s.title.angle == 90;
  PointF at;
  if (across)
    at = {middle - e.width / 2, pos + beyond};
  else
    at = upright ? PointF{pos - beyond - e.height, middle + e.width / 2}
                 : PointF{pos - beyond - e.width, middle - e.height / 2};
  canvas_.text(at, s.title.caption, s.title.angle);
}

void Renderer::drawSeries(const Series& series) {
  if (series.drawsLines())
    drawLines(series);
  else
    drawPointers(series);
}

// Each run of one colour is one polyline; within a pixel column only the first, lowest,
// highest and last points are kept, so a one-point spike survives.
void Renderer::drawLines(const Series& series) {
  // A copy, because its colour changes from run to run.
  Pen pen = series.style->pen;
  if (!pen.visible || pen.style == psClear || series.count() < 2) return;
  const Axis& bottom = chart_.bottomAxis();
  const Axis& left = chart_.leftAxis();
  const bool projected = chart_.aspect->view3D;
  const double z = series.z();
  const auto& xs = series.xValues();
  const auto& ys = series.yValues();
  auto pixel = [&](std::size_t i) {
    const double x = bottom.calcPosValue(xs[i]);
    const double y = left.calcPosValue(ys[i]);
    return projected ? chart_.project(x, y, z) : PointF{x, y};
  };
  // What is kept of the points in one pixel column. The indices of the lowest and highest tell
  // which came first.
  struct Column {
    double x;
    PointF first, low, high, last;
    std::size_t lowAt, highAt;
  } column{};
  bool open = false;
  std::vector<PointF> run;
  Colour runColour = series.drawnColour(0);
  // Leaves out a point equal to the one before, which happens when a column's first, lowest,
  // highest or last points coincide.
  auto add = [&](PointF p) {
    if (run.empty() || !(run.back() == p)) run.push_back(p);
  };
  auto closeColumn = [&] {
    if (!open) return;
    add(column.first);
    // The extremes go out in the order they occurred, so the line does not double back: y values
    // 50, 90, 10, 60 are passed on as they are, not with 10 before 90.
    const bool lowFirst = column.lowAt < column.highAt;
    add(lowFirst ? column.low : column.high);
    add(lowFirst ? column.high : column.low);
    add(column.last);
    open = false;
  };
  auto flush = [&] {
    if (run.size() < 2) return;
    pen.colour = runColour;
    canvas_.setPen(pen);
    canvas_.polyline(run);
  };
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const PointF p = pixel(i);
    const Colour colour = series.drawnColour(i);
    // The open column is closed first so that its points go to the old run. The new run then
    // starts at the old one's last point, which leaves no gap: with colours A, A, B, the second
    // segment is drawn in B.
    if (colour != runColour) {
      closeColumn();
      const PointF joint = run.empty() ? p : run.back();
      flush();
      run.assign(1, joint);
      runColour = colour;
    }
    // Points count as one column only while they follow each other; a line that comes back to the
    // same column later opens a new one.
    const double x = std::floor(p.x);
    if (open && x == column.x) {
      // Low and high refer to pixels, which grow downwards, so the low point is the one highest on
      // the screen. Equal values keep the earlier point.
      if (p.y < column.low.y) column.low = p, column.lowAt = i;
      if (p.y > column.high.y) column.high = p, column.highAt = i;
      column.last = p;
      continue;
    }
    closeColumn();
    column = {x, p, p, p, p, i, i};
    open = true;
  }
  // The last column is still open when the loop ends, and its points must join the run before it
  // is drawn.
  closeColumn();
  flush();
}

void Renderer::drawPointers(const Series& series) {
  const SeriesStyle& style = series.style.get();
  const double z = series.z();
  // A place no point reaches, so the first point is not skipped and the comparison with the point
  // before it is not evaluated at index 0.
  PointF previous{-1e300, -1e300};
  for (std::size_t i = 0; i < series.count(); ++i) {
    const PointF p = chart_.project(series.calcXPos(series.x(i)), series.calcYPos(series.y(i)), z);
    const PointF at{std::round(p.x), std::round(p.y)};
    // Skips a marker that would cover the one just drawn in the same colour. Only neighbouring
    // points are compared, so overlaps further apart are still drawn.
    if (at == previous && series.drawnColour(i) == series.drawnColour(i - 1)) continue;
    previous = at;
    canvas_.setPen(Pen{series.drawnColour(i)});
    canvas_.setBrush(Brush{series.drawnColour(i)});
    drawPointer(p, style.pointerStyle, style.pointerSize);
  }
}

void Renderer::drawPointer(PointF at, int style, int size) {
  const double s = size;
  // The size is half the width: a size of 4 gives a marker 8 pixels wide around the point.
  const RectF box{at.x - s, at.y - s, at.x + s, at.y + s};
  switch (style) {
    case prCircle: canvas_.ellipse(box); break;
    case prTriangle: canvas_.polygon({{at.x, box.top}, {box.right, box.bottom}, {box.left, box.bottom}}); break;
    case prDownTriangle: canvas_.polygon({{box.left, box.top}, {box.right, box.top}, {at.x, box.bottom}}); break;
    case prDiamond: canvas_.polygon({{at.x, box.top}, {box.right, at.y}, {at.x, box.bottom}, {box.left, at.y}}); break;
    case prCross:
    case prStar:
      canvas_.line({box.left, at.y}, {box.right, at.y});
      canvas_.line({at.x, box.top}, {at.x, box.bottom});
      // A star is the upright cross with the diagonal one over it, so only the plain cross stops
      // here.
      if (style == prCross) break;
      [[fallthrough]];
    case prDiagCross:
      canvas_.line({box.left, box.top}, {box.right, box.bottom});
      canvas_.line({box.left, box.bottom}, {box.right, box.top});
      break;
    // The rectangle also serves for any style number not listed.
    default: canvas_.rectangle(box);
  }
}

}  // namespace chart
