#pragma once
// What the viewer's benchmarks set up: a control made by ProgID under a temporary machine
// root, spectra bound to it and labels on them.
#include <vector>

#include "ViewCtlObject.h"
#include "com/Com.h"
#include "com/Module.h"
#include "testing/TempMachineRoot.h"

namespace viewer::bench {

inline com::ComPtr<IDispatch> objectOf(const com::Variant& value) { return com::ComPtr<IDispatch>(value.pdispVal); }

class BenchViewer {
 public:
  BenchViewer() {
    com::registerServerLibrary(SPECTREL_LIBRARY);
    com::registerServerLibrary(VIEWER_LIBRARY);
    viewer = com::createObject<IDispatch>("VornViewer.ViewCtl");
  }
  ViewCtlObject& object() const {
    return *static_cast<ViewCtlObject*>(com::ComPtr<IDispatch>(viewer).query<_ViewCtl>().get());
  }
  // A spectrum of the counts, added to the document and drawn.
  com::ComPtr<IDispatch> addSpectrum(const std::vector<LONG>& counts, double lowBe, double step) const {
    using com::putProperty;
    using com::Variant;
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
    putProperty(spectrum.get(), "LowBe", Variant(lowBe));
    putProperty(spectrum.get(), "DBe", Variant(step));
    putProperty(spectrum.get(), "IsScanned", Variant(true));
    com::callMethod(viewer.get(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
    com::callMethod(viewer.get(), "HookupSpec");
    putProperty(com::getProperty(spectrum.get(), "ObjectRef").pdispVal, "Visible", Variant(true));
    return spectrum;
  }
  // A label of the spectrum: its anchor and its text box, bound as the loader binds it.
  void addLabel(IDispatch* spectrum, double be, LONG counts, double labelBe, LONG labelCounts) const {
    using com::putProperty;
    using com::Variant;
    auto annotation = com::createObject<IDispatch>("Spectrel.Annotation");
    putProperty(annotation.get(), "BeCoord", Variant(be));
    putProperty(annotation.get(), "YCoord", Variant(counts));
    putProperty(annotation.get(), "XOffset", Variant(labelBe));
    putProperty(annotation.get(), "YOffset", Variant(labelCounts));
    putProperty(annotation.get(), "FontName", Variant("Arial"));
    putProperty(annotation.get(), "FontSize", Variant(8L));
    putProperty(annotation.get(), "Visible", Variant(true));
    com::callMethod(objectOf(com::getProperty(spectrum, "Annotations")).get(), "Add", {Variant(annotation.get())});
    com::callMethod(viewer.get(), "Tovi_addAnnotExt",
                    {Variant(annotation.get()), Variant(spectrum), Variant(spectrum)});
  }

  testing::TempMachineRoot root;
  com::ComPtr<IDispatch> viewer;
};

}  // namespace viewer::bench
