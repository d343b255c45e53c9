// The spectrum tools on a 10,000-point spectrum: from "&Do It" to the redrawn chart with the
// result current, beside the data model's computation alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <memory>

#include "Defaults.h"
#include "Surface.h"
#include "ToolKit.h"
#include "ToolParametersForm.h"
#include "chart/ChartCanvas.h"
#include "chart/QtCanvas.h"
#include "ViewCtlObject.h"
#include "com/Com.h"
#include "com/Module.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

constexpr int kPoints = 10'000;
// Used twice: as the XRayType of the source spectrum and, in ComputeSatellites, as the text handed
// straight to the engine. Both therefore describe the same six satellites.
constexpr const char* kAluminium =
    "XraySource=AlKa;SourceEnergy=1486.6;FilterMode=1;Satellites={ AlKaPrime, 5.6, 1 }, { AlKa3, 9.6, 7.8 }, "
    "{ AlKa4, 11.5, 3.3 }, { AlKa5, 19.8, 0.4 }, { AlKa6, 23.4, 0.3 }, { AlKBeta, 70, 2.9 };Coef_m=1;Coef_b=0;";

Variant peakCounts() {
  std::vector<LONG> counts;
  // A peak on a sloping base: at index 5000 the count is 500 + 250 + 4000 = 4750. With the grid
  // used below that is 280 + 5000 * 0.05 = 530 eV, and the last point lies at 779.95 eV.
  for (int i = 0; i < kPoints; ++i)
    counts.push_back(std::lround(500 + 0.05 * i + 4000 * std::exp(-std::pow((i - kPoints / 2.0) / 80.0, 2))));
  // Detach gives the array up to the Variant, so the temporary SafeArray does not free it.
  return Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach());
}

// A viewer showing one 10,000-point spectrum of 280 eV upwards in steps of 0.05 eV, current.
struct ToolBench {
  testing::TempMachineRoot root;
  com::ComPtr<IDispatch> viewer;
  // Borrowed from viewer, and valid only as long as that reference is held.
  viewer::ViewCtlObject* object = nullptr;
  com::ComPtr<ISpectrumDataset> source;
  QImage image{1200, 800, QImage::Format_ARGB32_Premultiplied};

  ToolBench() {
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
    com::registerServerLibrary(SPECTREL_LIBRARY);
    com::registerServerLibrary(VIEWER_LIBRARY);
    viewer = com::createObject<IDispatch>("VornViewer.ViewCtl");
    object = static_cast<viewer::ViewCtlObject*>(viewer.query<_ViewCtl>().get());
    object->surface()->resize(1200, 800);
    object->surface()->graph1().resize(1200, 800);
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", peakCounts());
    putProperty(spectrum.get(), "LowBe", Variant(280.0));
    putProperty(spectrum.get(), "DBe", Variant(0.05));
    putProperty(spectrum.get(), "Region", Variant("C1s"));
    putProperty(spectrum.get(), "XRayType", Variant(kAluminium));
    // addSecondary follows the same order: add, hook up, show, make current. ObjectRef is not
    // asked for until the hookup is done.
    callMethod(viewer.get(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
    callMethod(viewer.get(), "HookupSpec");
    putProperty(getProperty(spectrum.get(), "ObjectRef").pdispVal, "Visible", Variant(true));
    source = spectrum.query<ISpectrumDataset>();
    putProperty(viewer.get(), "CSpectrum", Variant(spectrum.get()));
  }
  // The panel is shared by the whole program and would outlive this bench, so it is unloaded for
  // the next one to start afresh. The members are still alive while this body runs, so the viewer
  // can be told that its document needs no saving.
  ~ToolBench() {
    if (viewer::ToolParametersForm* panel = viewer::loadedToolParameters()) {
      panel->setEnteringAnotherToolMode(true);
      panel->unload();
    }
    putProperty(getProperty(viewer.get(), "cdoc").pdispVal, "IsDirty", Variant(false));
  }
  // Draws at once into the image, without waiting for an event loop, so the drawing falls inside
  // the timing.
  void redraw() { object->surface()->graph1().render(&image); }

  // A second spectrum, half a step off the first one's grid, shown and current; the first is
  // ticked in the scan list.
  com::ComPtr<ISpectrumDataset> addSecondary() {
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", peakCounts());
    putProperty(spectrum.get(), "LowBe", Variant(280.025));
    putProperty(spectrum.get(), "DBe", Variant(0.05));
    putProperty(spectrum.get(), "Region", Variant("C1s b"));
    putProperty(spectrum.get(), "NScans", Variant(LONG(5)));
    callMethod(viewer.get(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
    callMethod(viewer.get(), "HookupSpec");
    putProperty(getProperty(spectrum.get(), "ObjectRef").pdispVal, "Visible", Variant(true));
    putProperty(getProperty(source.get(), "ObjectRef").pdispVal, "SVisible", Variant(true));
    // Made current last, so that a kit made afterwards by aligningKit finds this spectrum current
    // and the first one ticked.
    putProperty(viewer.get(), "CSpectrum", Variant(spectrum.get()));
    return spectrum.query<ISpectrumDataset>();
  }
  // A tool kit of the code that chose the primary and the secondary.
  std::unique_ptr<viewer::ToolKit> aligningKit(const char* code) {
    auto kit = std::make_unique<viewer::ToolKit>();
    kit->setGmode(code);
    kit->setChartObj(object->sharedSpectrumChart());
    kit->setViewctl(static_cast<_ViewCtl*>(object));
    kit->setSpecDoc(object->cdoc());
    // Comes last because the choice needs the mode, chart, viewer and document set above;
    // addSecondary must have run before, or there is no second spectrum to choose.
    kit->EstablishPriSec(2);
    return kit;
  }

  // Times "&Do It" of the tool to the redrawn chart; `undo` puts the document back, untimed.
  void run(benchmark::State& state, const std::string& code, const std::function<void()>& setUp,
           const std::function<void()>& undo) {
    viewer::ToolParametersForm& panel = viewer::toolParameters();
    panel.setViewerCtl(object->link());
    panel.SetFormMode(code);
    panel.setOldName(1);
    // Runs after SetFormMode, so a tool's options are set on a panel that is already in that
    // tool's mode.
    setUp();
    viewer::ToolKit kit;
    kit.setGmode(code);
    kit.setChartObj(object->sharedSpectrumChart());
    kit.setViewctl(static_cast<_ViewCtl*>(object));
    kit.setSpecDoc(object->cdoc());
    // The handler holds kit by reference, and kit ends with this function: the button may be
    // clicked only while run is active.
    panel.subscribeExecute([&] { kit.executeCommand(); });
    if (code == "SB") {
      auto link = com::createObject<_Dlink>("VornViewer.Dlink");
      // The range runs between 700 and 500, the same two energies that ComputeBackground marks, so
      // the two results can be compared.
      link->put_DataX(700);
      link->put_DataDX(500);
      link->put_bgtype(2);
      kit.setDatalink(link.get());
    }
    // One drawing ahead of the loop, so the first pass is not charged for the chart's first
    // drawing.
    redraw();
    for (auto _ : state) {
      // The click reaches kit.executeCommand through the handler subscribed above, so the time
      // includes the panel's part as well as the tool's.
      panel.cmdExecute().click();
      redraw();
      state.PauseTiming();
      // Without this, results would pile up or a tool would work on its own output, and later
      // passes would measure a different document.
      undo();
      state.ResumeTiming();
    }
    state.SetLabel("goal <= 50 ms (\"&Do It\" to the redrawn chart)");
  }
  // Takes the result off and makes the source current again.
  void dropResult() {
    auto result = object->cSpectrum();
    // When the tool left the source current there is no result to remove, and going on would take
    // the source's own curve off the chart.
    if (result.get() == source.get()) return;
    viewer::DetachDatasetGraphics(result.get(), object->spectrumChart());
    putProperty(viewer.get(), "CSpectrum", Variant(static_cast<IDispatch*>(source.get())));
  }
};

void ToolIntegrate(benchmark::State& state) {
  ToolBench bench;
  bench.run(
      state, "IS", [] {}, [&] { bench.dropResult(); });
}
BENCHMARK(ToolIntegrate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ToolSavitzkyGolay(benchmark::State& state) {
  ToolBench bench;
  bench.run(
      state, "S",
      [] {
        // These are set on the shared panel, from which the tool takes its options, and not on the
        // kit.
        viewer::toolParameters().setSmoothStyle(1);
        viewer::toolParameters().setSmoothPoints(8);
      },
      [&] { bench.dropResult(); });
}
BENCHMARK(ToolSavitzkyGolay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ToolSatellites(benchmark::State& state) {
  ToolBench bench;
  bench.run(
      state, "ST", [] {}, [&] { bench.dropResult(); });
}
BENCHMARK(ToolSatellites)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ToolBackground(benchmark::State& state) {
  ToolBench bench;
  bench.run(
      state, "SB", [] {},
      [&] {
        // This tool changes the source's own counts and makes no new spectrum, so dropResult would
        // have nothing to remove. The undo writes the counts again and takes the background's
        // graphics off.
        putProperty(bench.source.get(), "Data", peakCounts());
        viewer::DetachCompositionGraphics(bench.object->sharedSpectrumChart(), bench.source.get());
      });
}
BENCHMARK(ToolBackground)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One pointer move dragging the green marker over two 10,000-point spectra: the hit and drag
// state, and the markers' after-draw (the chart's own draw is not timed).
void MarkerDrag(benchmark::State& state) {
  ToolBench bench;
  bench.addSecondary();
  auto kit = bench.aligningKit("SS");
  bench.redraw();
  // A reference into the kit, so the loop reads the marker's position as it is at that moment.
  const viewer::AlignMarker& green = kit->SecMarker();
  // Puts the pointer exactly on the green marker, so that CheckForDrag takes hold of it; otherwise
  // the moves below would not drag anything.
  kit->UpdateMarkers(static_cast<int>(green.x0), static_cast<int>(green.Y1), 0, 0);
  kit->CheckForDrag(1);
  chart::Chart& chart = bench.object->spectrumChart();
  // Qt allows one active painter on an image, so bench.redraw() must not be called while this one
  // lives.
  QPainter painter(&bench.image);
  chart::QtCanvas qtCanvas(painter);
  chart::ChartCanvas canvas(chart, qtCanvas);
  int step = 0;
  for (auto _ : state) {
    // Moves from 500 to 599.5 in 200 steps of 0.5 and then jumps back, always inside the spectra.
    // The pixel is worked out from the energy so that both arguments name the same place.
    const double energy = 500 + (step++ % 200) * 0.5;
    const int x = static_cast<int>(chart.bottomAxis().calcPosValue(energy));
    kit->UpdateMarkers(x, static_cast<int>(green.Y1), energy, 0);
    kit->drawMarkers(canvas);
  }
  state.SetLabel("goal <= 5 ms (one pointer move, after-draw)");
}
BENCHMARK(MarkerDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Adding two 10,000-point spectra on different grids, from F10 to the placed result.
void AddSpectra(benchmark::State& state) {
  ToolBench bench;
  bench.addSecondary();
  viewer::ToolParametersForm& panel = viewer::toolParameters();
  panel.setViewerCtl(bench.object->link());
  panel.SetFormMode("AS");
  panel.setOldName(1);
  // Neither spectrum is to be removed, because every pass adds the same two again.
  panel.setRemoveOrig(0);
  panel.setRemoveSec(0);
  auto kit = bench.aligningKit("AS");
  auto secondary = com::ComPtr<ISpectrumDataset>(kit->SecondarySpec());
  for (auto _ : state) {
    kit->Execute();
    state.PauseTiming();
    bench.dropResult();
    // dropResult leaves the source current, so the secondary is made current again, as it was when
    // the kit chose its spectra.
    putProperty(bench.viewer.get(), "CSpectrum", Variant(static_cast<IDispatch*>(secondary.get())));
    state.ResumeTiming();
  }
  state.SetLabel("goal <= 50 ms (F10 to the placed result)");
}
BENCHMARK(AddSpectra)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The data model's computation alone.
void ComputeIntegrate(benchmark::State& state) {
  // The same viewer and spectrum as in the tool benchmarks, but the loop calls the data model
  // directly: no panel, kit or drawing is timed.
  ToolBench bench;
  for (auto _ : state) {
    com::ComPtr<ISpectrumDataset> result;
    bench.source->Integrate(result.out());
  }
  state.SetLabel("beside ToolIntegrate");
}
BENCHMARK(ComputeIntegrate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ComputeSavitzkyGolay(benchmark::State& state) {
  ToolBench bench;
  for (auto _ : state) {
    com::ComPtr<ISpectrumDataset> result;
    bench.source->Smooth(SmthSavitskyGolay, 4, result.out());
  }
  state.SetLabel("beside ToolSavitzkyGolay");
}
BENCHMARK(ComputeSavitzkyGolay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ComputeSatellites(benchmark::State& state) {
  ToolBench bench;
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  for (auto _ : state) {
    com::ComPtr<ISpectrumDataset> copy;
    // The subtraction changes the spectrum it is called on, so each pass works on a fresh copy;
    // the copying and the reading of the satellite text are part of the time.
    bench.source->Clone(copy.out());
    com::ComPtr<IXRaySatelliteGroup> group;
    engine->CreateSatelliteGroupFromString(com::Bstr(kAluminium).get(), group.out());
    copy.query<ISpectrumDataset2>()->SubtractSatellites(group.get());
  }
  state.SetLabel("beside ToolSatellites");
}
BENCHMARK(ComputeSatellites)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ComputeBackground(benchmark::State& state) {
  ToolBench bench;
  LONG high = 0;
  LONG low = 0;
  // On this grid 700 lies at (700 - 280) / 0.05 = 8400 and 500 at 4400, so the range covers about
  // 4000 points and includes the peak at 530. The lookup is done once, untimed.
  bench.source->IndexofBE(700, &high);
  bench.source->IndexofBE(500, &low);
  for (auto _ : state) {
    com::ComPtr<IPeak> peak;
    bench.source->AddAreaPeak(low, low, high, 1, BckShirley, 0, peak.out());
    state.PauseTiming();
    auto group = com::getProperty(peak.get(), "Parent");
    // Takes the new peak's group off again, so that groups do not pile up on the source from pass
    // to pass.
    callMethod(getProperty(bench.source.get(), "CompositionGroups").pdispVal, "Remove", {group});
    state.ResumeTiming();
  }
  state.SetLabel("beside ToolBackground (the Shirley background of the marked range)");
}
BENCHMARK(ComputeBackground)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
