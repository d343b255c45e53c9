/*
 * Runs the tool modes that share one outline and are told apart by a ToolModeKind. enter builds a
 * tool kit, ties it to the chart, viewer and document held by the chart interaction, and switches
 * the chart's zoom off; leave switches it on again and destroys the kit. In between, the hooks
 * offer pointer moves, presses and releases to the kit, and the panel's execute event reaches it
 * through a subscription. There is no kit before the first entry, so the hooks that use it test
 * for it.
 */
#include "SingleSpectrumModes.h"

#include "Access.h"
#include "ToolWindow.h"
#include "MarkDef.h"
#include "ErrorBox.h"
#include "Surface.h"
#include "ToolParametersForm.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "ui/Twips.h"

namespace viewer {
namespace {

constexpr ToolModeKind kIntegrate{"IS", "SetIntegrate", "UnSetIntegrate", false, true, false};
constexpr ToolModeKind kDifferentiate{"DS", "SetDifferentiate", "UnSetDifferentiate", false, true, false};
constexpr ToolModeKind kSmooth{"S", "SetSmooth", "UnSetSmooth", true, false, false};

// For "S" leftPresses is false and elementLineMarks true; "IS" and "DS" get both true, and a kind
// that selects peaks gets no element-line marks.
ChartInteraction::Style styleOf(const ToolModeKind& kind) {
  ChartInteraction::Style style;
  style.labelProperties = false;
  style.seriesClicks = false;
  style.leftPresses = !kind.reducedChart;
  style.elementLineMarks = !kind.selectsPeaks;
  return style;
}

}  // namespace

void setToolZoom(chart::Chart* chart, bool on) {
  if (chart) chart->interaction.change([on](chart::Interaction& how) { how.zoomEnabled = on; });
}

void scrollBoth(chart::Chart* chart) {
  if (chart) chart->interaction.change([](chart::Interaction& how) { how.panning = chart::pmBoth; });
}

// kind_ must be set before interaction_, as hooks() reads it while the interaction is being built;
// the order in which the class declares the two members ensures this.
ToolMode::ToolMode(const ToolModeKind& kind) : kind_(kind), interaction_(styleOf(kind), hooks()) {}

ToolMode::~ToolMode() { dropExecute(); }

ChartInteraction::Hooks ToolMode::hooks() {
  ChartInteraction::Hooks hooks;
  hooks.takeMove = [this](int x, int y, double energy, double counts) {
    return kit_ && kit_->UpdateMarkers(x, y, energy, counts);
  };
  hooks.takePress = [this](int button) { return kit_ && kit_->CheckForDrag(button); };
  hooks.takeRelease = [this](int button) { return kit_ && kit_->ResetMarkers(button); };
  if (kind_.rightMenu) hooks.rightPressed = [this](int x, int y) { showSpectrumMenu(interaction_, x, y); };
  if (!kind_.reducedChart)
    hooks.nothingPressed = [this] {
      resetElementList();
      if (interaction_.chart()) interaction_.chart()->repaint();
    };
  if (kind_.selectsPeaks) {
    hooks.peakPressed = [this](IPeak* peak) { setCurrentPeak(peak); };
    hooks.labelReleased = [this](IPeak* peak) { interaction_.showPeakInList(peak); };
  }
  return hooks;
}

// Made on first use and kept, so later calls return the same collection until setMarkerCol
// replaces it.
com::ComPtr<IDispatch> ToolMode::markerCol() {
  if (!markerCol_) markerCol_ = static_cast<_MarkCollection*>(com::make<MarkCollectionObject>().get());
  return markerCol_;
}

void showSpectrumMenu(ChartInteraction& interaction, int x, int y) {
  skipFailure([&] {
    const auto viewer = interaction.viewer();
    if (!viewer || !getObject(viewer.get(), &_ViewCtl::get_CSpectrum)) return;
    // The point is mapped from graph1 to the surface when a surface is found, then turned from
    // pixels to twips for PopUp.
    QPoint at(x, y);
    if (ViewCtlObject* control = viewerOf(linkOf(viewer.get())); control && control->surface())
      at = control->surface()->graph1().mapTo(control->surface(), at);
    com::callMethod(getObject(viewer.get(), &_ViewCtl::get_popSetSpecs).get(), "PopUp",
                    {com::Variant(LONG(ui::pixelsToTwips(at.x()))), com::Variant(LONG(ui::pixelsToTwips(at.y())))});
    if (interaction.chart())
      interaction.chart()->interaction.change([](chart::Interaction& how) { how.panning = chart::pmNone; });
  });
}

bool ToolMode::enter(SHORT shoFrm, bool newSetup) {
  try {
    const auto viewer = interaction_.viewer();
    if (!viewer || !getObject(viewer.get(), &_ViewCtl::get_CSpectrum)) return false;
    kit_ = std::make_unique<ToolKit>();
    kit_->setGmode(kind_.code);
    kit_->setChartObj(interaction_.chart());
    kit_->setViewctl(viewer.get());
    kit_->setSpecDoc(interaction_.document().get());
    if (!prepareKit(*kit_, shoFrm)) return false;
    setToolZoom(interaction_.chart().get(), false);
    if (newSetup) {
      ToolParametersForm& panel = toolParameters();
      panel.setViewerCtl(linkOf(viewer.get()));
      panel.SetFormMode(kind_.code);
    }
    // 0 hides the panel and runs the tool at once, 1 shows the panel and waits for its execute
    // event, 2 hides the panel without running the tool; other values leave the panel as it is.
    switch (shoFrm) {
      case 0:
        toolParameters().hide();
        kit_->Execute();
        break;
      case 1: {
        ToolParametersForm& panel = toolParameters();
        ViewCtlObject* control = viewerOf(linkOf(viewer.get()));
        panel.show(false, control ? control->surface() : nullptr);
        placeAtToolPlace(panel, viewer.get());
        // Without this a repeated entry would leave the earlier subscription in place, and one
        // execute event would run the tool twice.
        dropExecute();
        execute_ = panel.subscribeExecute([this] {
          if (kit_) kit_->executeCommand();
        });
        break;
      }
      case 2: toolParameters().hide(); break;
      default: break;
    }
    return true;
  } catch (...) {
    showErrorBox(kind_.setTitle);
    return false;
  }
}

void ToolMode::leave() {
  try {
    beforeLeaving();
    if (ToolParametersForm* panel = loadedToolParameters()) {
      // Set before unload because a tool form may read it while unloading, as
      // ResampleForm::formUnload does.
      panel->setEnteringAnotherToolMode(true);
      panel->unload();
    }
    setToolZoom(interaction_.chart().get(), true);
    // A right press while the kit took the releases left scrolling off.
    scrollBoth(interaction_.chart().get());
    dropExecute();
    kit_.reset();
  } catch (...) { showErrorBox(kind_.unSetTitle); }
}

void ToolMode::dropExecute() {
  // Looks the panel up without loading it; with no panel there is nothing to unsubscribe from, and
  // execute_ goes to 0, meaning no subscription, either way.
  if (ToolParametersForm* panel = loadedToolParameters(); panel && execute_) panel->unsubscribeExecute(execute_);
  execute_ = 0;
}

com::Variant ToolMode::keydown(SHORT* keycode, SHORT* Shift) {
  if (kit_) kit_->Keydown(*keycode, *Shift);
  return {};
}

com::Variant ToolMode::resetElementList() {
  interaction_.resetElementList();
  return {};
}

IntegrateMode::IntegrateMode() : ToolMode(kIntegrate) {}
DifferentiateMode::DifferentiateMode() : ToolMode(kDifferentiate) {}
SmoothMode::SmoothMode() : ToolMode(kSmooth) {}

}  // namespace viewer
