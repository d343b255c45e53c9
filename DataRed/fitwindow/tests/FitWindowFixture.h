#pragma once
// A fit window over a synthetic two-peak region, shown offscreen, its dialogs answered by a script.
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <memory>

#include "SpChild.h"
#include "uitesting/UiTest.h"

namespace spectrel::fitwindow::testing {

constexpr int kPoints = 201;
constexpr double kLowBe = 280.0;
constexpr double kStep = 0.1;
constexpr std::int32_t kFitFirst = 40;  // 284 eV
constexpr std::int32_t kFitLast = 160;  // 296 eV
constexpr std::int32_t kBackground = 200;

// Two overlapping peaks on a level of 100 counts, ascending energy.
inline std::vector<std::int32_t> TwoPeaks() {
  std::vector<double> counts(kPoints, 100.0);
  for (auto [mean, height] : {std::pair{289.0, 3000.0}, std::pair{290.5, 1500.0}}) {
    PKFIT::Peak shape(mean, 1.2, height, 80.0, 0.0, kLowBe, kStep, kPoints, "");
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += shape.Profile()[i];
  }
  std::vector<std::int32_t> whole;
  for (double c : counts) whole.push_back(static_cast<std::int32_t>(std::lround(c)));
  return whole;
}

inline FitWindowSetup TwoPeakSetup() {
  FitWindowSetup setup;
  setup.caption = "C 1s";
  setup.counts = TwoPeaks();
  setup.lowBe = kLowBe;
  setup.step = kStep;
  setup.fitFirst = kFitFirst;
  setup.fitLast = kFitLast;
  setup.background.assign(kFitLast - kFitFirst + 1, kBackground);
  setup.lowCounts = 0;
  setup.highCounts = 4000;
  return setup;
}

class FitWindowTest : public ui::testing::UiTest {
 protected:
  FitWindowTest() {
    LoadFitWindow(*window, TwoPeakSetup());
    window->show();
    QApplication::processEvents();
  }

  TSpecWndX& plot() { return *window->Plot(); }
  QWidget* area() { return plot().DrawingArea(); }
  TPeakList& list() { return *window->PeakList(); }
  PKFIT::Peak& peak(std::size_t i) { return *list().PeakAt(i); }

  // Clicks the plot at an energy, at the row of the given counts.
  void clickAt(double be, std::int32_t counts = 1000, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(area(), button, {}, QPoint(plot().PixelOfBe(be), plot().Mapping().YOfValue(counts)));
  }

  QString cell(int row, int column) {
    const QTableWidgetItem* item = window->StringGridPkTable->item(row, column);
    return item ? item->text() : QString();
  }

  std::unique_ptr<TFormSpectrumChild> window = std::make_unique<TFormSpectrumChild>();
};

}  // namespace spectrel::fitwindow::testing
