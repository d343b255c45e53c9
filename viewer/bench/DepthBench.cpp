// A pointer move over the depth chart of a profile of two regions over 50 cycles with the
// Depth Profile Viewer open on all cycles: the cycle under the pointer becomes current, the
// window recolours its stack, and both charts are drawn again.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

#include "DepthViewForm.h"
#include "Surface.h"
#include "ViewCtlObject.h"
#include "com/Com.h"
#include "com/Module.h"
#include "testing/TempMachineRoot.h"
#include "ui/PopupMenu.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

constexpr int kCycles = 50;

void DepthPointerMove(benchmark::State& state) {
  testing::TempMachineRoot root;
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(VIEWER_LIBRARY);
  auto viewer = com::createObject<IDispatch>("VornViewer.ViewCtl");
  // The queried pointer is released at the end of this statement; the reference stays valid
  // because viewer holds the object until the function returns.
  auto& object = *static_cast<viewer::ViewCtlObject*>(com::ComPtr<IDispatch>(viewer).query<_ViewCtl>().get());
  object.surface()->resize(1200, 800);
  for (int cycle = 1; cycle <= kCycles; ++cycle)
    for (const char* region : {"C 1s", "O 1s"}) {
      std::vector<LONG> counts;
      // The peak stands at index 100, which is 280 + 100 * 0.1 = 290, and grows by 50 counts a
      // cycle over a base of 100: its top is 150 in cycle 1 and 2600 in cycle 50.
      for (int i = 0; i < 201; ++i)
        counts.push_back(std::lround(100 + 50.0 * cycle * std::exp(-std::pow((100 - i) / 7.0, 2))));
      auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
      putProperty(spectrum.get(), "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
      putProperty(spectrum.get(), "LowBe", Variant(280.0));
      putProperty(spectrum.get(), "DBe", Variant(0.1));
      putProperty(spectrum.get(), "IsScanned", Variant(true));
      putProperty(spectrum.get(), "Name", Variant(region));
      // Both regions of all cycles share this group, the one made current through CGrpID below;
      // Name and Cycle tell the spectra apart.
      putProperty(spectrum.get(), "GroupID", Variant(1001L));
      putProperty(spectrum.get(), "Cycle", Variant(static_cast<LONG>(cycle)));
      // An automation date counts days, so 60 seconds a cycle are divided by 86400. A date is
      // stored as a double, which is why changing the type tag alone is enough.
      Variant etch(cycle * 60.0 / 86400.0);
      etch.vt = VT_DATE;
      callMethod(com::ComPtr<IDispatch>(getProperty(spectrum.get(), "Properties").pdispVal).get(), "Add",
                 {Variant("EtchTime"), etch});
      callMethod(spectrum.get(), "AddAreaPeak", {LONG{160}, LONG{160}, LONG{40}, LONG{1}, LONG{1}, false});
      callMethod(viewer.get(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
      callMethod(viewer.get(), "HookupSpec");
    }
  putProperty(viewer.get(), "ccycle", Variant(short{1}));
  putProperty(viewer.get(), "CGrpID", Variant(1001L));
  putProperty(viewer.get(), "CElement", Variant("C 1s"));
  callMethod(viewer.get(), "ShowChart", {Variant(short{1})});
  // The menu item opens the window, so loaded() is asked for it only afterwards.
  object.surface()->dpPop().item(0)->trigger();
  viewer::DepthViewForm& view = *viewer::DepthViewForm::loaded();

  chart::ChartWidget& widget = object.surface()->depthChart();
  widget.resize(1200, 800);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  QImage viewImage(800, 500, QImage::Format_ARGB32_Premultiplied);
  widget.render(&image);
  double x = 200;
  for (auto _ : state) {
    object.sharedDepthChart()->mouseMove(0, {x, 300});
    // Steps of 7 pixels run from 200 to 1005 and then start again, which gives 116 positions.
    x = x > 1000 ? 200 : x + 7;
    widget.render(&image);
    view.render(&viewImage);
  }
  state.SetLabel("goal <= 5 ms (the chart layer's pointer move)");
  // The window is reached through a static function and not owned here; unloading it lets the next
  // run of this function open its own.
  view.unload();
}
BENCHMARK(DepthPointerMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
