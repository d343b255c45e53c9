/*
 * Gives the tests a document control linked to a viewer, with a sink listening to its status
 * events. A test calls `document` with a list of specs, which makes a new document, adds a dataset
 * for each spec and refills the scan list; it then works the sheet through the small helpers and
 * reads the results. The datasets come back in the order of the specs, so a test can tell which
 * one a row acts on.
 */
#pragma once
// The document control's tests: a control linked to a real viewer, as a host links them.
#include <QTest>
#include <string>

#include "DocCtlObject.h"
#include "ScanListUtils.h"
#include "ViewerPeers.h"
#include "ViewerTest.h"
#include "ui/Twips.h"

namespace viewer::test {

// A host's sink of the control's DocStatus events.
class DocStatusSink : public com::Object<com::Dual<__DocCtl>> {
 public:
  // The text is copied into a string of the sink's own, since the BSTR belongs to the caller.
  HRESULT DocStatus(BSTR* msg) override {
    texts.emplace_back(com::view(*msg));
    return S_OK;
  }
  // Finds the control's connection point for its status events and registers this sink there;
  // events raised before this call are not recorded.
  void follow(IUnknown* control) {
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(com::ComPtr<IUnknown>(control).query<IConnectionPointContainer>()->FindConnectionPoint(DIID___DocCtl,
                                                                                                     point.out()));
    DWORD cookie = 0;
    COM_CHECK(point->Advise(static_cast<__DocCtl*>(this), &cookie));
  }
  std::vector<std::string> texts;
};

struct Spec {
  Spec(LONG group, std::string name, LONG cycle = 1, std::string region = {}, LONG line = 0)
      : group(group), name(std::move(name)), cycle(cycle), region(std::move(region)), line(line) {}
  LONG group;
  std::string name;
  LONG cycle;
  std::string region;
  LONG line;
};

class DocCtlTest : public ViewerTest {
 protected:
  DocCtlTest() : viewer(makeViewer()), control(com::createObject<_DocCtl>("VornViewer.DocCtl")) {
    com::invokeByName(control.get(), "miPlotwise", DISPATCH_PROPERTYPUTREF, {Variant(viewer.get())});
    status->follow(control.get());
  }

  // Clears the unsaved marks on the document first and then on the viewer, while both can still be
  // reached, so that neither counts as changed when the fixture goes.
  ~DocCtlTest() override {
    if (!viewer) return;
    if (auto doc = objectOf(viewer.get(), "cdoc")) putProperty(doc.get(), "IsDirty", Variant(false));
    putProperty(viewer.get(), "DocDirty", Variant(false));
  }

  // The cast holds only because the object is created in this process and is a DocCtlObject; it is
  // not checked at run time.
  DocCtlObject& object() { return *static_cast<DocCtlObject*>(control.get()); }
  ui::grid::Sheet& sheet() { return object().scanlist(); }
  DocCtlWindow& window() { return *object().window(); }
  com::ComPtr<IDispatch> doc() { return objectOf(viewer.get(), "cdoc"); }

  // A new document of the viewer holding these spectra, each bound to the chart, listed.
  std::vector<com::ComPtr<IDispatch>> document(const std::vector<Spec>& specs) {
    callMethod(viewer.get(), "NewDocObj", {Variant(""), Variant("P"), Variant("E"), Variant("")});
    std::vector<com::ComPtr<IDispatch>> made;
    // The end times rise by 0.001 of a day, 86.4 seconds, so no two datasets share one and they
    // follow the order of the specs.
    double end = 45000;
    for (const Spec& spec : specs) {
      auto dataset = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
      putProperty(dataset.get(), "Data", countsOf({10, 20, 30, 40}));
      putProperty(dataset.get(), "LowBe", Variant(280.0));
      putProperty(dataset.get(), "DBe", Variant(0.5));
      putProperty(dataset.get(), "GroupID", Variant(spec.group));
      putProperty(dataset.get(), "Name", Variant(spec.name));
      putProperty(dataset.get(), "Cycle", Variant(spec.cycle));
      putProperty(dataset.get(), "Region", Variant(spec.region));
      putProperty(dataset.get(), "ScriptLineNumber", Variant(spec.line));
      putProperty(dataset.get(), "EndTime", Variant::fromDate(end += 0.001));
      // These names differ from the "P" and "E" of the document, so a test can tell where a name
      // shown came from.
      putProperty(dataset.get(), "ProjectName", Variant("Steel"));
      putProperty(dataset.get(), "ExperimentName", Variant("Run 1"));
      callMethod(objectOf(dataset.get(), "Properties").get(), "Add", {Variant("Color"), Variant(LONG{255})});
      callMethod(viewer.get(), "AddSpecObj", {Variant(dataset.get()), Variant("P")});
      made.push_back(dataset);
    }
    callMethod(viewer.get(), "HookupSpec");
    callMethod(viewer.get(), "UpdateDocList");
    return made;
  }

  std::string cell(long col, long row) { return cellText(sheet(), col, row); }
  std::string caption(long row) { return sheet().styleAt(0, row).buttonText; }
  long yellowRows() {
    long yellow = 0;
    for (long row = 1; row <= sheet().MaxRows(); ++row)
      if (sheet().styleAt(0, row).buttonColour == static_cast<vb::Colour>(kYellow)) ++yellow;
    return yellow;
  }
  // The control's key handling as a host calls it, by reference; the key code it leaves.
  SHORT key(SHORT code, SHORT shift) {
    // Both values go by reference, so the handler can change the key code in place; 0 afterwards
    // means that it used the key.
    Variant keycode(code), state(shift);
    callMethod(control.get(), "Scanlist_KeyDown", {Variant::byRef(&keycode), Variant::byRef(&state)});
    return keycode.iVal;
  }
  void activate(long col, long row) {
    // The action works on the cell that Col and Row point to, so both are set before it.
    sheet().Col(col);
    sheet().Row(row);
    sheet().Action(ui::grid::ActionActiveCell);
  }
  static com::ComPtr<IDispatch> binding(IDispatch* dataset) { return objectOf(dataset, "ObjectRef"); }

  // Members are destroyed in reverse order, so the sink and the control let go before the viewer
  // does.
  com::ComPtr<_ViewCtl> viewer;
  com::ComPtr<_DocCtl> control;
  com::ComPtr<DocStatusSink> status = com::make<DocStatusSink>();
};

}  // namespace viewer::test
