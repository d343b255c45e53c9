/*
 * Gives the spectrum and depth charts their fixed look before data arrives. Settings are edited
 * inside change callbacks, and series are told apart by the order in which they are added, so that
 * order matters.
 */
#include "ChartSetup.h"

namespace viewer {
namespace {

void addMarkerSeries(chart::Chart& chart, const char* title) {
  chart::Series& series = chart.addSeries(chart::scShape);
  series.style.change([&](chart::SeriesStyle& style) {
    style.title = title;
    style.colour = chart::clWhite;
    style.pointerStyle = chart::prCross;
  });
}

void setAxis(chart::Axis& axis, const char* title, double increment, bool inverted) {
  axis.settings.change([&](chart::AxisSettings& settings) {
    settings.title.caption = title;
    settings.increment = increment;
    settings.inverted = inverted;
  });
}

}  // namespace

void setUpSpectrumChart(chart::Chart& chart) {
  chart.interaction.change([](chart::Interaction& interaction) { interaction.zoomAnimated = true; });
  chart.backWall.change([](chart::Wall& wall) { wall.transparent = true; });
  chart.header.change([](chart::Titles& titles) { titles.visible = false; });
  chart.legend.change([](chart::Legend& legend) { legend.visible = false; });
  chart.aspect.change([](chart::Aspect& aspect) {
    aspect.elevation = 360;
    aspect.rotation = 360;
    aspect.perspective = 0;
    aspect.orthogonal = false;
  });
  setAxis(chart.bottomAxis(), "BINDING ENERGY - EV", 0.5, true);
  setAxis(chart.leftAxis(), "COUNTS", 22, false);
  // The order fixes the indexes: on a chart without series, "Tracker" becomes series 0 and "Scan
  // Marker" series 1.
  addMarkerSeries(chart, "Tracker");
  addMarkerSeries(chart, "Scan Marker");
}

void setUpDepthChart(chart::Chart& chart) {
  chart.legend.change([](chart::Legend& legend) { legend.visible = false; });
  chart.aspect.change([](chart::Aspect& aspect) { aspect.chart3DPercent = 1; });
  // Written out instead of calling setAxis because this axis also needs a label format; its
  // inverted setting is left as it was.
  chart.bottomAxis().settings.change([](chart::AxisSettings& settings) {
    settings.title.caption = "TIME - SECONDS";
    settings.labels.valueFormat = "#,##0.#";
    settings.increment = 1;
  });
  setAxis(chart.leftAxis(), "COUNTS", 22, false);
}

void resetToPlaceholders(chart::Chart& chart) {
  // The old series go first, so that the two placeholders take indexes 0 and 1.
  chart.removeAllSeries();
  for (int i = 0; i < 2; ++i)
    chart.addSeries(chart::scFastLine).style.change([](chart::SeriesStyle& style) { style.active = false; });
}

}  // namespace viewer
