#pragma once
// The fixture of the overlay tests: a control with spectra on its chart, composition groups
// measured or fitted by the data-reduction library, and the chart drawn on a recording canvas.
#include <cmath>
#include <vector>

#include "OverlaySeries.h"
#include "ViewCtlObject.h"
#include "ViewerTest.h"
#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"
#include "registry/Key.h"

namespace viewer::test {

// Two peaks (288.8 and 290.6 eV) on a level of 100 counts, from 280 eV in steps of 0.1 eV;
// counts by dataset index, highest energy first.
inline std::vector<LONG> twoPeaks() {
  std::vector<LONG> counts;
  for (int i = 0; i < 201; ++i) {
    const double be = 300.0 - 0.1 * i;
    const auto peak = [&](double at, double height) { return height * std::exp(-std::pow((be - at) / 0.7, 2)); };
    counts.push_back(std::lround(100 + peak(288.8, 3000) + peak(290.6, 1500)));
  }
  return counts;
}

// Dataset index of an energy of that grid.
constexpr LONG indexAt(double be) { return static_cast<LONG>((300.0 - be) / 0.1 + 0.5); }

class OverlayTest : public ViewerTest {
 protected:
  OverlayTest() : viewer(makeViewer()) {
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")
        .writeString("ReferenceEnergy", "1253.6");
  }

  // A changed document would ask to be saved when the control goes.
  ~OverlayTest() override {
    if (auto doc = objectOf(control(), "cdoc")) putProperty(doc.get(), "IsDirty", Variant(false));
  }

  IDispatch* control() const { return viewer.get(); }
  ViewCtlObject& object() { return *static_cast<ViewCtlObject*>(viewer.get()); }
  chart::Chart& chart() { return object().spectrumChart(); }

  // A spectrum of the document, bound and shown.
  com::ComPtr<IDispatch> shown(const std::vector<LONG>& counts, double lowBe = 280, double step = 0.1) {
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", countsOf(counts));
    putProperty(spectrum.get(), "IsScanned", Variant(true));
    putProperty(spectrum.get(), "LowBe", Variant(lowBe));
    putProperty(spectrum.get(), "DBe", Variant(step));
    callMethod(control(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
    callMethod(control(), "HookupSpec");
    putProperty(binding(spectrum.get()).get(), "Visible", Variant(true));
    return spectrum;
  }
  static com::ComPtr<IDispatch> binding(IDispatch* object) { return objectOf(object, "ObjectRef"); }
  // Writes a property-list entry of a spectrum, replacing one of that name.
  static void setEntry(IDispatch* spectrum, const char* name, const Variant& value) {
    auto properties = objectOf(spectrum, "Properties");
    try {
      callMethod(properties.get(), "Remove", {Variant(name)});
    } catch (const com::ComError&) {}
    callMethod(properties.get(), "Add", {Variant(name), value});
  }
  // Makes the dataset at that position (from 1) current.
  void makeCurrent(SHORT position) { callMethod(control(), "SetCurrentSpectrum", {position}); }
  static long seriesIndexOf(IDispatch* object, const char* member = "grapharray") {
    return getProperty(binding(object).get(), member).toLong();
  }
  chart::Series& seriesOf(IDispatch* object, const char* member = "grapharray") {
    const long index = seriesIndexOf(object, member);
    EXPECT_GE(index, 2) << member;
    return chart().series(static_cast<std::size_t>(index < 2 ? 0 : index));
  }

  // A Shirley area over 284 to 296 eV, measured by the library: a group with one unfitted peak.
  static com::ComPtr<IDispatch> area(IDispatch* spectrum, LONG low = indexAt(284), LONG high = indexAt(296)) {
    auto peak = callMethod(spectrum, "AddAreaPeak", {low, low, high, LONG{1}, LONG{2}, false});
    return objectOf(peak.pdispVal, "Parent");
  }
  // A group of two peaks fitted by the library over 284 to 296 eV on a Shirley background.
  static com::ComPtr<IDispatch> fitted(IDispatch* spectrum) {
    auto group = com::createObject<IDispatch>("Spectrel.CompositionGroup");
    putProperty(group.get(), "HighBEIndex", Variant(indexAt(296)));
    putProperty(group.get(), "LowBEIndex", Variant(indexAt(284)));
    callMethod(objectOf(spectrum, "CompositionGroups").get(), "Add", {Variant(group.get())});
    for (auto [be, height] : {std::pair{289.0, 2500.0}, std::pair{290.4, 1200.0}}) {
      auto peak = com::createObject<IDispatch>("Spectrel.Peak");
      putProperty(peak.get(), "Be", Variant(be));
      putProperty(peak.get(), "Fwhm", Variant(1.2));
      putProperty(peak.get(), "Height", Variant(height));
      putProperty(peak.get(), "GaussPct", Variant(80.0));
      callMethod(objectOf(group.get(), "Peaks").get(), "Add", {Variant(peak.get())});
    }
    IDispatch* slot = group.get();
    slot->AddRef();
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_DISPATCH;
    byRef.ppdispVal = &slot;
    callMethod(spectrum, "PeakFitNonInteractive",
               {indexAt(284), indexAt(296), indexAt(296), LONG{1}, LONG{2}, false, Variant(byRef)});
    return com::ComPtr<IDispatch>::attach(slot);
  }
  static std::vector<com::ComPtr<IDispatch>> peaksOf(IDispatch* group) {
    auto peaks = objectOf(group, "Peaks");
    std::vector<com::ComPtr<IDispatch>> found;
    for (long p = 1, count = getProperty(peaks.get(), "Count").toLong(); p <= count; ++p)
      found.push_back(objectOf(peaks.get(), "Item", {Variant(p)}));
    return found;
  }
  static std::vector<double> numbers(const Variant& array) { return numbersOf(array); }
  // Binds a group and its peaks as the loader does, by name, and redraws the spectrum.
  void bindGroup(IDispatch* spectrum, IDispatch* group) {
    callMethod(control(), "AddBGExt", {Variant(group)});
    for (const auto& peak : peaksOf(group)) callMethod(control(), "AddPKExt", {Variant(peak.get())});
    callMethod(binding(spectrum).get(), "DataUpdate");
  }

  // An annotation of the spectrum, bound as the loader binds it and added to its owner.
  com::ComPtr<IDispatch> label(IDispatch* spectrum, double be, long counts, double labelBe, long labelCounts,
                               const char* caption = "") {
    auto annotation = com::createObject<IDispatch>("Spectrel.Annotation");
    putProperty(annotation.get(), "BeCoord", Variant(be));
    putProperty(annotation.get(), "YCoord", Variant(counts));
    putProperty(annotation.get(), "XOffset", Variant(labelBe));
    putProperty(annotation.get(), "YOffset", Variant(labelCounts));
    putProperty(annotation.get(), "Caption", Variant(caption));
    putProperty(annotation.get(), "FontName", Variant("Arial"));
    putProperty(annotation.get(), "FontSize", Variant(8L));
    putProperty(annotation.get(), "Visible", Variant(true));
    callMethod(objectOf(spectrum, "Annotations").get(), "Add", {Variant(annotation.get())});
    callMethod(control(), "Tovi_addAnnotExt", {Variant(annotation.get()), Variant(spectrum), Variant(spectrum)});
    return annotation;
  }

  chart::testing::RecordingCanvas drawn() {
    chart::testing::RecordingCanvas canvas;
    chart().draw(canvas, {0, 0, 800, 600});
    return canvas;
  }

  com::ComPtr<_ViewCtl> viewer;
};

}  // namespace viewer::test
