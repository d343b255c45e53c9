/*
 * Loads a chart with computed fast-line series, the base of each 100 above the one before.
 */
#include "layoutortesting/SpectraChart.h"

#include <memory>

#include "chart/Automation.h"

namespace layoutor::testing {

com::ComPtr<ITChart> spectraChart(int spectra, int points) {
  auto chart = chart::chartAutomation(std::make_shared<chart::Chart>());
  for (int s = 0; s < spectra; ++s) {
    LONG index = 0;
    COM_CHECK(chart->AddSeries(scFastLine, &index));
    com::ComPtr<ISeries> series;
    COM_CHECK(chart->get_Series(index, series.out()));
    for (int i = 0; i < points; ++i) {
      LONG point = 0;
      // Series 0 climbs from 100 to 136 at point 36 and falls back to 100 at point 37.
      COM_CHECK(series->AddXY(i * 0.05, (s + 1) * 100.0 + i % 37, com::Bstr(), chart::clTeeColor, &point));
    }
  }
  return chart;
}

}  // namespace layoutor::testing
