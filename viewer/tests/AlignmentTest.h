#pragma once
// Two spectra of the viewer's document set up for alignment: a primary ticked in the scan
// list and a secondary shown and current, with a tool kit that chose them.
#include <QImage>

#include "Defaults.h"
#include "ToolTest.h"
#include "chart/ChartWidget.h"

namespace viewer::test {

// A peak on a level, `points` counts in steps of 0.1 eV.
inline std::vector<LONG> alignmentPeak(int points = 201, double height = 3000) {
  std::vector<LONG> counts;
  for (int i = 0; i < points; ++i)
    counts.push_back(std::lround(300 + height * std::exp(-std::pow((i - points / 2.0) / 8.0, 2))));
  return counts;
}

class AlignmentTest : public ToolTest {
 protected:
  static void tick(IDispatch* spectrum, bool ticked = true) {
    putProperty(binding(spectrum).get(), "SVisible", Variant(ticked));
  }
  // The primary ticked, the secondary shown and current, 0.5 eV apart.
  void twoSpectra(const std::vector<LONG>& primaryCounts = alignmentPeak(),
                  const std::vector<LONG>& secondaryCounts = alignmentPeak(201, 2000)) {
    primary = shown(primaryCounts, 280);
    putProperty(primary.get(), "Region", Variant("C1s"));
    tick(primary.get());
    secondary = current(secondaryCounts, "C1s b");
    putProperty(secondary.get(), "LowBe", Variant(280.5));
    callMethod(binding(secondary.get()).get(), "DataUpdate");
  }
  // Every dataset off the chart and out of the document.
  void removeAll() {
    auto datasets = objectOf(objectOf(control(), "cdoc").get(), "Datasets");
    while (getProperty(datasets.get(), "Count").toLong() > 0) {
      auto first = objectOf(datasets.get(), "Item", {Variant(LONG(1))});
      DetachDatasetGraphics(static_cast<ISpectrumDataset*>(first.get()), chart());
    }
  }
  SHORT datasetCount() { return static_cast<SHORT>(regions().size()); }
  // The kit that chose the two spectra.
  std::unique_ptr<ToolKit> aligning(const std::string& code = "SS") {
    auto kit = kitFor(code);
    EXPECT_TRUE(kit->EstablishPriSec(datasetCount()));
    return kit;
  }
  // The chart drawn as the window shows it.
  QImage drawn() { return surface().graph1().grab().toImage(); }
  static double energyAt(IDispatch* spectrum, LONG index) {
    return callMethod(spectrum, "TBEofIndex", {Variant(index)}).toDouble();
  }
  void key(ToolKit& kit, SHORT code, SHORT shift = 0) { kit.Keydown(code, shift); }

  com::ComPtr<IDispatch> primary;
  com::ComPtr<IDispatch> secondary;
};

}  // namespace viewer::test
