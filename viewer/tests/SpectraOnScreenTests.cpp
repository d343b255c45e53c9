#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewerTest.h"

namespace viewer::test {
namespace {

// Two controls made by ProgID, their windows shown: one is given spectra one by one with Qt's
// events run after each add, as a host's event loop runs them; the other the same spectra in one
// go and one repaint.
class SpectraOnScreenTest : public ViewerTest {
 protected:
  static constexpr int kSpectra = 12;

  SpectraOnScreenTest() : oneByOne(makeViewer()), together(makeViewer()) {
    for (auto* viewer : {&oneByOne, &together}) {
      Surface& shown = surfaceOf(*viewer);
      shown.resize(800, 600);
      shown.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
    }
    QApplication::processEvents();
  }

  static Surface& surfaceOf(const com::ComPtr<_ViewCtl>& viewer) {
    return *static_cast<ViewCtlObject*>(viewer.get())->surface();
  }
  // Spectrum n: a peak of its own height, each spectrum further along the energy so that every
  // add moves the axes.
  static void add(IDispatch* viewer, int n) {
    std::vector<LONG> counts;
    for (int i = 0; i < 200; ++i) counts.push_back(std::lround(100 + 50 * n * std::exp(-std::pow((i - 100) / 9.0, 2))));
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", countsOf(counts));
    putProperty(spectrum.get(), "LowBe", Variant(280.0 + 3 * n));
    putProperty(spectrum.get(), "DBe", Variant(0.1));
    putProperty(spectrum.get(), "IsScanned", Variant(true));
    Variant dataset(spectrum.get()), persist("P");
    callMethod(viewer, "AddSpecObj", {Variant::byRef(&dataset), Variant::byRef(&persist)});
    callMethod(viewer, "HookupSpec");
    putProperty(getProperty(spectrum.get(), "ObjectRef").pdispVal, "Visible", Variant(true));
  }
  // The chart as the screen holds it.
  static QImage onScreen(const com::ComPtr<_ViewCtl>& viewer) {
    Surface& shown = surfaceOf(viewer);
    const QRect chart = shown.graph1().geometry();
    return shown.screen()->grabWindow(shown.winId(), chart.x(), chart.y(), chart.width(), chart.height()).toImage();
  }

  com::ComPtr<_ViewCtl> oneByOne;
  com::ComPtr<_ViewCtl> together;
};

TEST_F(SpectraOnScreenTest, TheChartAfterAddsOneByOneIsTheChartOfOneRepaint) {
  const QImage empty = onScreen(oneByOne);
  for (int n = 0; n < kSpectra; ++n) {
    add(oneByOne.get(), n);
    QApplication::processEvents();
  }
  for (int n = 0; n < kSpectra; ++n) add(together.get(), n);
  static_cast<ViewCtlObject*>(together.get())->spectrumChart().repaint();
  QApplication::processEvents();
  const QImage repainted = onScreen(together);
  ASSERT_NE(repainted, empty);
  // A drawing put off after a long one comes when that time has passed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(oneByOne) == repainted; }, 5000));
}

}  // namespace
}  // namespace viewer::test
