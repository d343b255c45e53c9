#pragma once
// The fixture of the view modes' tests: a shown viewer with the delivered program database (its
// line table is Xsecta's), spectra on its chart, and its modes and element list at hand.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "AreaMode.h"
#include "DepthViewForm.h"
#include "ElementListForm.h"
#include "OverlayTest.h"
#include "PeakMode.h"
#include "Surface.h"
#include "ZoomMode.h"
#include "fs/MachineRoot.h"
#include "ui/Forms.h"
#include "schema/InstalledWorkgroup.h"
#include "schema/ProgramDatabases.h"
#include "serializetesting/TestWorkgroup.h"

namespace viewer::test {

// The captions of the list's element buttons that show, in their order.
inline std::vector<std::string> shownButtons(ElementListForm& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < ElementListForm::kButtons; ++i)
    if (list.elementButton(i).isVisibleTo(&list)) captions.push_back(list.elementButton(i).text().toStdString());
  return captions;
}

class ModesTest : public OverlayTest {
 protected:
  ModesTest() {
    serialize::installProgramDatabases(TARNEX_DATABASES);
    serialize::test::installTestWorkgroup("viewer", "pw");
    object().readProperties([](std::string_view, const Variant& fallback) { return fallback; });
    surface().resize(900, 700);
    surface().show();
    QApplication::processEvents();
  }
  ~ModesTest() override {
    for (const char* form : {"frmElementList", "frmDepthView"})
      if (ui::isFormLoaded(form)) ui::forms().unload(form);
    QApplication::processEvents();
  }

  Surface& surface() { return *object().surface(); }
  ui::Tool& tool(const char* band, const char* name) { return *surface().toolbar().band(band)->tool(name); }
  std::string mode() { return object().viewModeLogic().mode(); }
  void switchTo(std::string code) { object().viewModeLogic().switchTo(code); }
  template <class M>
  M& modeObject(const char* code) {
    return dynamic_cast<M&>(*object().viewModeLogic().modeObject(code));
  }
  AreaMode& areaMode() { return modeObject<AreaMode>("A"); }
  PeakMode& peakMode() { return modeObject<PeakMode>("P"); }
  ZoomMode& zoom() { return modeObject<ZoomMode>("Z"); }
  ElementListForm* list() { return ElementListForm::loaded(); }
  Variant table() { return getProperty(control(), "scofield"); }
  // Marks the range of shown energies with the mode's link.
  static void mark(ChartInteraction& interaction, double from, double to) {
    const auto link = interaction.markLink();
    link->put_DataX(from);
    link->put_DataDX(to);
    link->put_Visible(VARIANT_TRUE);
  }
  // Measures the marked range through the element list; answers the new peak.
  com::ComPtr<IDispatch> measured() {
    QTest::mouseClick(&list()->button("MeasureBtn"), Qt::LeftButton);
    return com::ComPtr<IDispatch>(static_cast<IDispatch*>(list()->pk().get()));
  }

  // A spectrum of two peaks made current and drawn, the chart laid out.
  com::ComPtr<IDispatch> currentSpectrum() {
    auto spectrum = shown(twoPeaks());
    putProperty(control(), "CSpectrum", Variant(spectrum.get()));
    laidOut();
    return spectrum;
  }
  void laidOut() {
    chart().repaint();
    QApplication::processEvents();
  }
  // The chart's pixel of a shown energy and counts.
  QPoint pixelOf(double energy, double counts) {
    return {static_cast<int>(std::lround(chart().series(0).calcXPos(energy))),
            static_cast<int>(std::lround(chart().series(0).calcYPos(counts)))};
  }
  QWidget& chartWidget() { return surface().graph1(); }
  // A label "peak" of the peak at its energy, bound to the chart as a peak's label; answers its
  // pixel.
  QPoint labelOf(IDispatch* spectrum, IDispatch* peak) {
    auto annotation = com::createObject<IDispatch>("Spectrel.Annotation");
    const double be = getProperty(peak, "Be").toDouble();
    for (auto [name, value] : {std::pair{"BeCoord", be}, std::pair{"XOffset", be + 1}})
      putProperty(annotation.get(), name, Variant(value));
    putProperty(annotation.get(), "YCoord", Variant(LONG{500}));
    putProperty(annotation.get(), "YOffset", Variant(LONG{2500}));
    putProperty(annotation.get(), "Caption", Variant("peak"));
    putProperty(annotation.get(), "Visible", Variant(true));
    callMethod(objectOf(peak, "Annotations").get(), "Add", {Variant(annotation.get())});
    callMethod(control(), "Tovi_addAnnotExt", {Variant(annotation.get()), Variant(peak), Variant(spectrum)});
    auto text = binding(annotation.get());
    putProperty(text.get(), "parenttype", Variant(SHORT{2}));
    laidOut();
    return {static_cast<int>(getProperty(text.get(), "SDX").toDouble()),
            static_cast<int>(getProperty(text.get(), "SDY").toDouble())};
  }
  void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(&chartWidget(), button, {}, at); }
  // Sent, not synthesised: a pointer that already stands there still moves.
  void move(QPoint at) {
    QMouseEvent event(QEvent::MouseMove, at, chartWidget().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chartWidget(), &event);
  }
  void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(&chartWidget(), button, {}, at);
  }
  void drag(QPoint from, QPoint to) {
    press(from);
    move(from);
    move(to);
    release(to);
  }
  void key(int keycode, int shift) {
    Variant code{static_cast<SHORT>(keycode)}, state{static_cast<SHORT>(shift)};
    callMethod(logicObject().get(), "Keydown", {Variant::byRef(&code), Variant::byRef(&state)});
  }
  void keyUp(int keycode, int shift) {
    Variant code{static_cast<SHORT>(keycode)}, state{static_cast<SHORT>(shift)};
    callMethod(logicObject().get(), "KeyUp", {Variant::byRef(&code), Variant::byRef(&state)});
  }
  com::ComPtr<IDispatch> logicObject() {
    return com::ComPtr<IDispatch>(static_cast<_ViewModeLogic*>(&object().viewModeLogic()));
  }
};

// A mode entered by its tool with a spectrum of two peaks current.
template <class M>
class EnteredModeTest : public ModesTest {
 protected:
  EnteredModeTest(const char* modeTool, const char* code) : code_(code) {
    spectrum = currentSpectrum();
    tool("mnuGBand", modeTool).trigger();
    laidOut();
  }

  ChartInteraction& interaction() { return this->template modeObject<M>(code_).interaction(); }
  com::ComPtr<_Dlink> link() { return interaction().markLink(); }
  ElementListForm& el() { return *list(); }
  // A second cycle of two peaks shown: it and the spectrum are the C 1s spectra of depth profile
  // `group`.
  com::ComPtr<IDispatch> secondCycle(LONG group) {
    auto cycle = shown(twoPeaks());
    for (IDispatch* dataset : {spectrum.get(), cycle.get()}) {
      putProperty(dataset, "Method", Variant("Depth Profile"));
      putProperty(dataset, "GroupID", Variant(group));
      putProperty(dataset, "Name", Variant("C 1s"));
    }
    return cycle;
  }

  com::ComPtr<IDispatch> spectrum;

 private:
  const char* code_;
};

}  // namespace viewer::test
