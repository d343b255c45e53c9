// A pointer move over the viewer's chart with 50 spectra, 50 labels, 20 element-line marks
// and a Shirley marked area: only the after-draw layer is drawn again.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

#include "Surface.h"
#include "ViewCtlObject.h"
#include "com/Com.h"
#include "com/Module.h"
#include "testing/TempMachineRoot.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

constexpr int kSpectra = 50;
constexpr int kMarks = 20;

com::ComPtr<IDispatch> objectOf(const Variant& value) { return com::ComPtr<IDispatch>(value.pdispVal); }

void PointerMoveWithOverlays(benchmark::State& state) {
  testing::TempMachineRoot root;
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(VIEWER_LIBRARY);
  auto viewer = com::createObject<IDispatch>("VornViewer.ViewCtl");
  auto& object = *static_cast<viewer::ViewCtlObject*>(com::ComPtr<IDispatch>(viewer).query<_ViewCtl>().get());
  object.surface()->resize(1200, 800);
  std::vector<LONG> counts;
  for (int i = 0; i < 201; ++i) counts.push_back(std::lround(100 + 3000 * std::exp(-std::pow((100 - i) / 7.0, 2))));
  com::ComPtr<IDispatch> spectrum;
  for (int n = 0; n < kSpectra; ++n) {
    spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
    putProperty(spectrum.get(), "LowBe", Variant(280.0));
    putProperty(spectrum.get(), "DBe", Variant(0.1));
    putProperty(spectrum.get(), "IsScanned", Variant(true));
    callMethod(viewer.get(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
    callMethod(viewer.get(), "HookupSpec");
    putProperty(getProperty(spectrum.get(), "ObjectRef").pdispVal, "Visible", Variant(true));
    auto annotation = com::createObject<IDispatch>("Spectrel.Annotation");
    putProperty(annotation.get(), "BeCoord", Variant(290.0));
    putProperty(annotation.get(), "YCoord", Variant(3100L));
    putProperty(annotation.get(), "XOffset", Variant(288.0 + n * 0.05));
    putProperty(annotation.get(), "YOffset", Variant(3300L));
    putProperty(annotation.get(), "FontName", Variant("Arial"));
    putProperty(annotation.get(), "FontSize", Variant(8L));
    putProperty(annotation.get(), "Visible", Variant(true));
    callMethod(objectOf(getProperty(spectrum.get(), "Annotations")).get(), "Add", {Variant(annotation.get())});
    callMethod(viewer.get(), "Tovi_addAnnotExt",
               {Variant(annotation.get()), Variant(spectrum.get()), Variant(spectrum.get())});
  }
  putProperty(viewer.get(), "CSpectrum", Variant(spectrum.get()));
  const Variant chart = getProperty(viewer.get(), "miGSControl");
  auto marks = com::createObject<IDispatch>("VornViewer.DataMark");
  putProperty(marks.get(), "GSControl", chart);
  putProperty(marks.get(), "cdoc", Variant(viewer.get()));
  for (int m = 0; m < kMarks; ++m) {
    auto mark = com::createObject<IDispatch>("VornViewer.MarkDef");
    putProperty(mark.get(), "Be", Variant(281.0 + m));
    putProperty(mark.get(), "sens", Variant(1.0 + m));
    callMethod(objectOf(getProperty(marks.get(), "MarkCol")).get(), "Add", {Variant(mark.get())});
  }
  auto link = com::createObject<IDispatch>("VornViewer.Dlink");
  putProperty(link.get(), "GSControl", chart);
  putProperty(link.get(), "cdoc", Variant(viewer.get()));
  putProperty(link.get(), "bgtype", Variant(short{2}));
  for (double end : {296.0, 284.0}) {
    Variant x(end), y(0.0);
    callMethod(link.get(), "NewX", {Variant::byRef(&x), Variant::byRef(&y)});
  }
  putProperty(link.get(), "Visible", Variant(true));

  chart::ChartWidget& widget = object.surface()->graph1();
  widget.resize(1200, 800);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  widget.render(&image);
  const auto drawsBefore = widget.layerDraws();
  double x = 200;
  for (auto _ : state) {
    object.spectrumChart().mouseMove(0, {x, 300});
    x = x > 1000 ? 200 : x + 1;
    widget.render(&image);
  }
  if (widget.layerDraws() != drawsBefore) state.SkipWithError("the series layer was drawn again");
  state.SetLabel("goal <= 5 ms (the chart layer's pointer move)");
}
BENCHMARK(PointerMoveWithOverlays)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
