// The control's toolbar and menu commands.
#include <QApplication>
#include <filesystem>

#include "Access.h"
#include "ColorForm.h"
#include "PrefForm.h"
#include "View3DForm.h"
#include "Surface.h"
#include "ToolWindow.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "chart/Outputs.h"
#include "chart/Automation.h"
#include "ui/DialogService.h"
#include "ui/KeyPreview.h"
#include "ui/SlotGuard.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/ToolBandsAutomation.h"
#include "vb/Errors.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

// Ignores case, because the toolbar's table and the handlers spell some names differently.
bool named(const ui::Tool& tool, const char* name) { return ui::equalNoCase(tool.name().toStdString(), name); }

// The tools that hand their mode code to the view modes.
struct ModeTool {
  const char* tool;
  const char* code;
};
// toolClicked looks here before its own chain of names: a click on "mnuSmooth", for example, hands
// "S" to setViewMode and goes no further.
constexpr ModeTool kModeTools[] = {{"mnuAdd", "AS"},       {"mnuSubtract", "SS"},      {"mnuSubSat", "ST"},
                                   {"mnuIntegrate", "IS"}, {"mnuDifferentiate", "DS"}, {"mnuSmooth", "S"},
                                   {"mnuDoit", "DO"},      {"mnuShoSetUp", "SU"}};

const chart::DrawOptions kWhite{.background = chart::clWhite};
constexpr long kPathFileAccessError = 75;

// Turns an automation argument into the tool behind it. Null raises the object-not-set error and
// an object that is no tool a type mismatch, so callers can use the reference without a test.
ui::Tool& toolIn(IDispatch* value) {
  ui::Tool* tool = ui::toolOf(value);
  if (!tool) vb::raise(value ? vb::kTypeMismatch : vb::kObjectNotSet);
  return *tool;
}

}  // namespace

// Gives null when the surface, the band or the tool is missing; callers test the result unless an
// earlier check has proved the tool exists.
ui::Tool* ViewCtlObject::toolOf(const char* band, const char* name) const {
  if (!surface_) return nullptr;
  ui::Band* found = surface_->toolbar().band(band);
  return found ? found->tool(name) : nullptr;
}

// A missing tool counts as unchecked.
bool ViewCtlObject::toolChecked(const char* band, const char* name) const {
  const ui::Tool* tool = toolOf(band, name);
  return tool && tool->isChecked();
}

void ViewCtlObject::setViewMode(const std::string& code) {
  // The mode logic gets a local copy, so the caller's text stays as it is.
  std::string switched = code;
  viewModeLogic_->switchTo(switched);
}

// Creates the mode logic and hands it the bar, chart, pop-up menu and control before the first
// switch to "Z", since a mode may use them as soon as it is entered. setViewMode depends on the
// object made here. Without a surface there is no key preview.
void ViewCtlObject::startViewModes() {
  viewModeLogic_ = com::make<ViewModeLogic>(makeViewModes());
  const com::Variant bar = mDocBar();
  viewModeLogic_->setActiveBar(bar.type() == VT_DISPATCH ? bar.pdispVal : nullptr);
  viewModeLogic_->setChartObj(chart::chartAutomation(graph1_).get());
  viewModeLogic_->setPopDualMode(setSpecs_.get());
  viewModeLogic_->setViewobj(this);
  setViewMode("Z");
  if (!surface_) return;
  const auto forward = [this](auto member) {
    return [this, member](int& keyCode, int& shift) {
      // The mode logic takes pointers to SHORT, so the int values are copied into locals that live
      // through the call.
      SHORT key = static_cast<SHORT>(keyCode), state = static_cast<SHORT>(shift);
      ui::runGuarded([&] { (viewModeLogic_.get()->*member)(&key, &state); });
    };
  };
  keys_ = std::make_unique<ui::KeyPreview>(*surface_, forward(&ViewModeLogic::keydown), forward(&ViewModeLogic::keyUp));
}

// The toolbar is laid out first because the charts are placed in the room left below it.
void ViewCtlObject::relayOut() {
  if (!surface_) return;
  surface_->toolbar().recalcLayout();
  surface_->arrange();
}

// The automation way in; it checks the argument and then follows the same path as a click on the
// bar.
void ViewCtlObject::activeBar1_Click(IDispatch* tool) { toolClicked(toolIn(tool)); }

// Tries the toolkit button first, then the table of mode tools, then the single commands. The
// first two lay out the control themselves and return; most commands fall through to the common
// relayOut at the end.
void ViewCtlObject::toolClicked(ui::Tool& tool) {
  if (named(tool, "mnuToolM")) {
    toolkitClicked(tool);
    return;
  }
  for (const ModeTool& entry : kModeTools)
    if (named(tool, entry.tool)) {
      setViewMode(entry.code);
      relayOut();
      return;
    }
  if (named(tool, "mnuColor")) {
    openColourDialog();
  } else if (named(tool, "mnuCopy")) {
    copyPicture();
  } else if (named(tool, "mnuCToggle")) {
    toggleCharts();
  } else if (named(tool, "mnuMarkers")) {
    markersClicked();
  } else if (named(tool, "mnuPrint")) {
    printPicture();
  } else if (named(tool, "mnuEdit")) {
    show3DForm(gsControl_, surface_.get());
  } else if (named(tool, "mnuZoomMode")) {
    const auto& window = globals().zoomWindow;
    // Four zeros mean that no zoom has been stored yet, so with an unzoomed chart there is nothing
    // to go back to.
    if (!gsControl_->zoomed() && window == std::array<double, 4>{}) return;
    zoomToggle();
  } else if (named(tool, "mnuZoom")) {
    setViewMode("Z");
  } else if (named(tool, "mnuArea") || named(tool, "mnuPeak")) {
    // The toolkit and the Area and Peak modes exclude each other, so an open toolkit is closed
    // before the mode changes.
    if (toolChecked("mnuGBand", "mnuToolM")) closeToolkit();
    // The check mark tells whether the mode is already on: a click on an unchecked Area enters
    // "A", a second click goes back to "Z".
    if (!tool.isChecked())
      setViewMode(named(tool, "mnuArea") ? "A" : "P");
    else
      setViewMode("Z");
  } else if (named(tool, "mnuAutoFind")) {
    // 21 points are refused and 22 go on. With no current spectrum the test is passed over, and
    // autoFind then changes only the mode.
    if (current_ && get(current_.get(), &ISpectrumDataset::get_Npts) < 22) {
      ui::msgBox("The spectrum does not have enough points for this function.  Action aborted.");
      return;
    }
    autoFind();
  } else if (named(tool, "mnuPref")) {
    showPrefForm(link(), graph1_, surface_.get());
  } else if (gmode_ == "Z" || gmode_ == "A" || gmode_ == "P") {
    // A tool that none of the names above match enters the present mode again, provided it is "Z",
    // "A" or "P".
    setViewMode(gmode_);
  }
  relayOut();
}

// The check mark on the button holds the open state. Closing returns to "Z"; opening first unloads
// what belongs to another mode and then shows the band.
void ViewCtlObject::toolkitClicked(ui::Tool& tool) {
  if (tool.isChecked()) {
    closeToolkit();
    setViewMode("Z");
  } else {
    unloadForAnotherMode("frmElementList");
    tool.setChecked(true);
    surface_->toolbar().band("mnuTools")->show();
    // The two tools show one flag from opposite sides: with gShoIt_ false, mnuDoit is checked and
    // mnuShoSetUp is not.
    if (ui::Tool* doIt = toolOf("mnuTools", "mnuDoit")) doIt->setChecked(!gShoIt_);
    if (ui::Tool* setUp = toolOf("mnuTools", "mnuShoSetUp")) setUp->setChecked(gShoIt_);
  }
  relayOut();
}

// Hides the band and clears the button's mark together, because the mark is what the next click
// goes by. Needs a surface.
void ViewCtlObject::closeToolkit() {
  surface_->toolbar().band("mnuTools")->hide();
  if (ui::Tool* toolkit = toolOf("mnuGBand", "mnuToolM")) toolkit->setChecked(false);
  relayOut();
}

void ViewCtlObject::openColourDialog() { showColourForm(current_.get(), link(), surface_.get()); }

const std::shared_ptr<chart::Chart>& ViewCtlObject::shownChart() {
  // isHidden tells whether the chart itself was hidden, so the answer holds even while the
  // control's window is not on screen.
  return surface_ && !surface_->depthChart().isHidden() ? depthChart_ : graph1_;
}

QSize ViewCtlObject::pictureSize() const {
  // A chart 10 pixels wide or less has not been given a usable size, so the picture falls back to
  // 800 by 600.
  if (surface_ && surface_->graph1().width() > 10) return surface_->graph1().size();
  return {800, 600};
}

// The panel is not whitened and set back: each output draws on white of its own.
void ViewCtlObject::copyPicture() { chart::copyChart(*shownChart(), pictureSize(), kWhite); }

void ViewCtlObject::printPicture() {
  tp1_.setChart(shownChart());
  tp1_.show(pictureSize(), kWhite);
}

// Switches both charts and the toggle's mark together, since other methods read the mark as the
// state. The depth curves are rebuilt on each switch to depth, so they follow the data as it then
// is.
void ViewCtlObject::showDepth(bool depth) {
  if (surface_) {
    surface_->graph1().setVisible(!depth);
    surface_->depthChart().setVisible(depth);
  }
  if (ui::Tool* toggle = toolOf("mnuGBand", "mnuCToggle")) toggle->setChecked(depth);
  if (depth) recomputeDP();
}

void ViewCtlObject::toggleCharts() { showDepth(!toolChecked("mnuGBand", "mnuCToggle")); }

void ViewCtlObject::markersClicked() {
  ui::Tool* markers = toolOf("mnuGBand", "mnuMarkers");
  if (markers && markers->isChecked()) {
    // Switching the marks off also drops the active one, so it does not come back when they are
    // switched on again.
    globals().ActiveDataMark.reset();
    globals().elementMarks = false;
    markers->setChecked(false);
  } else {
    globals().elementMarks = true;
    if (markers) markers->setChecked(true);
  }
  gsControl_->repaint();
}

void ViewCtlObject::zoomToggle() {
  auto& window = globals().zoomWindow;
  chart::Chart& chart = *gsControl_;
  if (chart.zoomed()) {
    // Stored as x maximum, x minimum, y maximum, y minimum, and read before undoZoom changes the
    // axes. A view of x 280 to 290 and y 100 to 500 is kept as 290, 280, 500, 100.
    window = {chart.bottomAxis().maximum(), chart.bottomAxis().minimum(), chart.leftAxis().maximum(),
              chart.leftAxis().minimum()};
    chart.undoZoom();
    return;
  }
  // The stored axis values are turned into pixels on the present scale. normalised puts the edges
  // in order when an axis runs backwards and the x minimum lies on the right.
  const chart::RectF pixels{chart.bottomAxis().calcPosValue(window[1]), chart.leftAxis().calcPosValue(window[2]),
                            chart.bottomAxis().calcPosValue(window[0]), chart.leftAxis().calcPosValue(window[3])};
  chart.zoomRect(pixels.normalised());
}

void ViewCtlObject::autoFind() {
  if (current_) {
    const LONG points = get(current_.get(), &ISpectrumDataset::get_Npts);
    com::ComPtr<IPeakDescriptorCollection> found;
    COM_CHECK(current_->SearchForPeaks(points - 9, 9, VARIANT_TRUE, found.out()));
    // COM collections count from 1, so the last index is the count itself.
    for (LONG d = 1, count = countOf(found.get()); d <= count; ++d) {
      // A peak that cannot be measured was reported where it was measured; the rest go on.
      if (!foundArea_) break;
      const com::Variant made =
          foundArea_(itemOf<IPeakDescriptor>(found.get(), d).get(), current_.get(), 1, gsControlObject_.get());
      com::ComPtr<IPeak> peak;
      // A result that holds no object, or an object that is no peak, is passed over and the search
      // goes on with the next descriptor.
      if (IUnknown* object = objectIn(&made)) peak = com::ComPtr<IUnknown>(object).query<IPeak>();
      if (!peak) continue;
      PutElseAdd(getObject(peak.get(), &IPeak::get_Properties).get(), "AtomID", com::Variant("-1:0"));
      COM_CHECK(peak->put_SensitivityFactor(999));
    }
    COM_CHECK(current_->put_IsTemp(VARIANT_FALSE));
    raiseListChanged(current_.get(), ccycle_, true);
  }
  // Reached without a spectrum too. It acts like a click on Area: "A" when that tool is unchecked,
  // otherwise "Z".
  setViewMode(toolChecked("mnuGBand", "mnuArea") ? "Z" : "A");
}

void ViewCtlObject::docTextChanged(ui::Tool& tool) {
  if (!cdoc_) return;
  const std::string text = tool.text().toStdString();
  if (named(tool, "mnuDocName")) {
    // The search starts at the third character to pass over a drive's colon: "C:\a.x:B" splits
    // into the path "C:\a.x" and the name "B". Text without a later colon is all path and empties
    // the name.
    const std::size_t colon = text.size() > 2 ? text.find(':', 2) : std::string::npos;
    if (colon == std::string::npos) {
      COM_CHECK(cdoc_->put_DocPath(com::Bstr(text)));
      COM_CHECK(cdoc_->put_DocName(com::Bstr("")));
    } else {
      COM_CHECK(cdoc_->put_DocPath(com::Bstr(text.substr(0, colon))));
      COM_CHECK(cdoc_->put_DocName(com::Bstr(text.substr(colon + 1, 255))));
    }
  } else if (named(tool, "mnuDocDesc")) {
    COM_CHECK(cdoc_->put_DocDescription(com::Bstr(text)));
  }
}

com::Variant ViewCtlObject::mDocBar() {
  if (!surface_) return com::Variant(static_cast<IDispatch*>(nullptr));
  return com::Variant(static_cast<IDispatch*>(ui::toolBandsAutomation(&surface_->toolbar()).get()));
}

// Goes back to the spectrum through the ordinary click when the depth chart is shown. The check
// has already proved that the tool exists, so it can be dereferenced.
com::Variant ViewCtlObject::setPlotwiseMode() {
  if (toolChecked("mnuGBand", "mnuCToggle")) toolClicked(*toolOf("mnuGBand", "mnuCToggle"));
  return {};
}

// 1 shows the depth chart, any other value the spectrum.
void ViewCtlObject::showChart(SHORT vmode) { showDepth(vmode == 1); }

void ViewCtlObject::extrescale() {
  gsControl_->setAutoRepaint(true);
  gsControl_->interaction.change([](chart::Interaction& interaction) { interaction.zoomEnabled = true; });
}

com::Bstr ViewCtlObject::wmFile() {
  const std::filesystem::path path = std::filesystem::path(globals().appDir) / "mychart.wmf";
  std::error_code ignored;
  // An error here is ignored, as there may be no earlier file; the save below decides whether the
  // call succeeds.
  std::filesystem::remove(path, ignored);
  if (!chart::saveChartPicture(*graph1_, QString::fromStdString(path.string()), pictureSize(), kWhite))
    throw com::vbError(kPathFileAccessError, "Plotwise", "The chart picture could not be written to " + path.string());
  return com::Bstr(path.string());
}

// Kept on the surface; the view modes switch the modes.
void ViewCtlObject::setZoom_() {}
void ViewCtlObject::zoomProcess(IDispatch*) {}
void ViewCtlObject::unSetZoom_() {}
void ViewCtlObject::setArea() {}
void ViewCtlObject::unSetArea() {}
void ViewCtlObject::setPeak() {}
void ViewCtlObject::unSetPeak() {}

void ViewCtlObject::areaProcess(IDispatch* value) {
  ui::Tool& tool = toolIn(value);
  if (named(tool, "mnuDone") || named(tool, "close") || named(tool, "mnuUnKnown")) {
    if (ui::Band* band = surface_->toolbar().band("mnuElementList")) band->hide();
  } else if (named(tool, "mnucTPClose")) {
    // The text band has no text object to apply to: nothing changes.
  } else if (named(tool, "mnuTxtSpec") || named(tool, "mnuTxtGraph")) {
    zoomProcess(value);
  }
  // Reached by each branch above, so the Area mark stays set whichever tool was handed in.
  if (ui::Tool* area = toolOf("mnuGBand", "mnuArea")) area->setChecked(true);
}

void ViewCtlObject::peakProcess(IDispatch* value) {
  // Without a document the argument is not even checked, so a wrong object raises no error then.
  if (!cdoc_) return;
  ui::Tool& tool = toolIn(value);
  if (named(tool, "mnuProcess")) {
    ui::msgBox("You must select an area before using this function.");
    return;
  }
  if (named(tool, "mnuTxtSpec") || named(tool, "mnuTxtGraph")) zoomProcess(value);
  if (ui::Tool* peak = toolOf("mnuGBand", "mnuPeak")) peak->setChecked(true);
}

}  // namespace viewer
