/*
 * Builds a flat chart through its COM interfaces, titles the bottom axis and fills one line series
 * with a computed curve, so the result is the same on each run.
 */
#include "layoutortesting/C1sChart.h"

#include <cmath>
#include <memory>

#include "chart/Automation.h"

namespace layoutor::testing {

com::ComPtr<ITChart> c1sChart() {
  com::ComPtr<ITChart> chart = chart::chartAutomation(std::make_shared<chart::Chart>());
  com::ComPtr<IAspect> aspect;
  COM_CHECK(chart->get_Aspect(aspect.out()));
  COM_CHECK(aspect->put_View3D(VARIANT_FALSE));
  com::ComPtr<IAxes> axes;
  COM_CHECK(chart->get_Axis(axes.out()));
  com::ComPtr<IAxis> bottom;
  COM_CHECK(axes->get_Bottom(bottom.out()));
  com::ComPtr<IAxisTitle> title;
  COM_CHECK(bottom->get_Title(title.out()));
  COM_CHECK(title->put_Caption(com::Bstr(kC1sAxisTitle).get()));
  LONG index = 0;
  COM_CHECK(chart->AddSeries(scLine, &index));
  com::ComPtr<ISeries> series;
  COM_CHECK(chart->get_Series(index, series.out()));
  struct State {
    double be, height;
  };
  const State states[] = {{284.8, 5200}, {286.3, 1400}, {288.9, 600}};
  // Every point is a baseline that climbs 20 per unit plus three Gaussians. At 284.8 the first
  // state adds its full 5200 to a baseline of 800 + 20 * 4.8 = 896.
  for (double be = 280; be <= 294; be += 0.05) {
    double counts = 800 + 20 * (be - 280);
    for (const State& s : states) counts += s.height * std::exp(-std::pow((be - s.be) / 0.55, 2));
    COM_CHECK(series->AddXY(be, counts, nullptr, chart::clTeeColor, &index));
  }
  return chart;
}

}  // namespace layoutor::testing
