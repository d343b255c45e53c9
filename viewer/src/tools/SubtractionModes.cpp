/*
 * Supplies the satellite mode, a ToolMode with a peak selection added, and the background mode,
 * which runs its own tool kit and chart interaction on similar lines. setSubBkgrnd needs a viewer
 * with a current spectrum; it wires up a kit, sets the peak and turns zoom off, and unSetSubBkgrnd
 * lets go of these and turns zoom and scrolling on again. The background hooks pass pointer events
 * to the kit only while there is one.
 */
#include "SubtractionModes.h"

#include "Access.h"
#include "ElementListForm.h"
#include "ErrorBox.h"
#include "ToolWindow.h"
#include "chart/Chart.h"

namespace viewer {
namespace {

// With these flags the mode gets left presses and peak selection, but no right-press menu and no
// element-line marks.
constexpr ToolModeKind kSatellite{"ST", "SetSubSatellite", "UnSetSubSatellite", false, false, true};

ChartInteraction::Style backgroundStyle() {
  ChartInteraction::Style style;
  style.labelProperties = false;
  style.seriesClicks = false;
  style.elementLineMarks = false;
  return style;
}

}  // namespace

SubSatelliteMode::SubSatelliteMode()
    : ToolMode(kSatellite), selection_(interaction(), static_cast<_SubSatelliteMode*>(this)) {}

// selection_ takes interaction_, so interaction_ has to be built first. hooks() only captures this
// and reads no member yet.
SubBkgrndMode::SubBkgrndMode()
    : interaction_(backgroundStyle(), hooks()), selection_(interaction_, static_cast<_SubBkgrndMode*>(this)) {}

// The tool kit sees every pointer event first, but the mode's own steps always follow.
ChartInteraction::Hooks SubBkgrndMode::hooks() {
  ChartInteraction::Hooks hooks;
  hooks.takeMove = [this](int x, int y, double energy, double counts) {
    if (kit_) kit_->UpdateMarkers(x, y, energy, counts);
    return false;
  };
  hooks.takePress = [this](int button) {
    if (kit_) kit_->CheckForDrag(button);
    return false;
  };
  hooks.takeRelease = [this](int button) {
    if (kit_) kit_->ResetMarkers(button);
    return false;
  };
  hooks.rightPressed = [this](int x, int y) { showSpectrumMenu(interaction_, x, y); };
  hooks.nothingPressed = [this] {
    resetElementList();
    if (interaction_.chart()) interaction_.chart()->repaint();
  };
  hooks.peakPressed = [this](IPeak* peak) { setCurrentPeak(peak); };
  hooks.labelReleased = [this](IPeak* peak) { interaction_.showPeakInList(peak); };
  return hooks;
}

bool SubBkgrndMode::setSubBkgrnd() {
  try {
    const auto viewer = interaction_.viewer();
    if (!viewer || !getObject(viewer.get(), &_ViewCtl::get_CSpectrum)) return false;
    kit_ = std::make_unique<ToolKit>();
    kit_->setChartObj(interaction_.chart());
    kit_->setViewctl(viewer.get());
    kit_->setPopDualMode(popDualMode_.get());
    kit_->setSpecDoc(interaction_.document().get());
    kit_->setGmode("SB");
    selection_.SetPeak();
    // Comes after SetPeak, so the kit gets the mark link as it stands once the peak is set.
    kit_->setDatalink(interaction_.markLink().get());
    setToolZoom(interaction_.chart().get(), false);
    return true;
  } catch (...) {
    showErrorBox("SetSubBkgrnd");
    return false;
  }
}

void SubBkgrndMode::unSetSubBkgrnd() {
  try {
    selection_.UnSetPeak();
    unloadForAnotherMode(ElementListForm::kName);
    setToolZoom(interaction_.chart().get(), true);
    scrollBoth(interaction_.chart().get());
    selection_.dropPeak();
    interaction_.dropMarkLink();
    // The kit goes last, once the selection, zoom and mark link are dealt with; from here on the
    // hooks and keydown find no kit and pass nothing on.
    kit_.reset();
  } catch (...) { showErrorBox("UnSetSubBkgrnd"); }
}

com::Variant SubBkgrndMode::keydown(SHORT* keycode, SHORT* Shift) {
  if (kit_) kit_->Keydown(*keycode, *Shift);
  return {};
}

}  // namespace viewer
