// The control's handling of chart pointer events, coordinates and zoom.
#include <cmath>

#include "Access.h"
#include "CountLabels.h"
#include "StartupSettings.h"
#include "Surface.h"
#include "ViewCtlObject.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

// A listener that reaches the control only while it lives.
template <class... A, class F>
std::function<void(A...)> onControl(const ViewerLink& link, F handler) {
  // The link is captured, not the control, and resolved at every call. A listener that outlives
  // the control therefore does nothing.
  return [link, handler](A... args) {
    if (ViewCtlObject* control = viewerOf(link)) ui::runGuarded([&] { handler(*control, args...); });
  };
}

// Data to chart pixels along one axis, keeping the chart query's arithmetic: the scale
// from the axis ends, the offset from the pixel of the end the value range starts beyond.
double toPixels(const chart::Axis& axis, double value) {
  // With minimum 0 at pixel 50 and maximum 100 at pixel 250, length is -200 and scale is 2. The
  // offset comes from the maximum, 250 - 2 * 100 = 50, so the value 30 lands on pixel 110.
  const double s1 = axis.minimum(), s2 = axis.maximum();
  // Equal ends would divide by zero below, so each value maps to the start of the axis.
  if (s1 == s2) return axis.iStartPos();
  const double length = axis.calcPosValue(s1) - axis.calcPosValue(s2);
  const double scale = length / (s1 - s2);
  // A negative minimum supplies the offset, otherwise a positive maximum. The last branch is left
  // for ends such as minimum 5 and maximum 0, where the pixel of 0 is the offset itself.
  double offset;
  if (s1 < 0)
    offset = axis.calcPosValue(s1) - scale * s1;
  else if (s2 > 0)
    offset = axis.calcPosValue(s2) - scale * s2;
  else
    offset = axis.calcPosValue(0);
  return scale * value + offset;
}

// Follows nested variant references down to the innermost one. A reference to a double is written
// through, so the caller's variable gets the number.
void writeBack(VARIANT* target, double value) {
  while (target->vt == (VT_BYREF | VT_VARIANT)) target = target->pvarVal;
  if (target->vt == (VT_BYREF | VT_R8)) {
    *target->pdblVal = value;
    return;
  }
  // Frees the old content before it is overwritten. Detach then moves the new value in without
  // leaving a second owner.
  VariantClear(target);
  *target = com::Variant(value).Detach();
}

}  // namespace

com::ComPtr<IDispatch> ViewCtlObject::bindingOfCurrent() const {
  return current_ ? bindingOf(current_.get()) : nullptr;
}

// Connects the control's charts, menus and toolbar to its handlers. Handlers that need the control
// reach it through its link.
void ViewCtlObject::followOwnCharts() {
  graph1_->mouseUpEvent.add(onControl<int, int, int, int>(
      link(), [](ViewCtlObject& control, int button, int, int x, int y) { control.spectrumMouseUp(button, x, y); }));
  depthChart_->mouseMoveEvent.add(
      onControl<int, int, int>(link(), [](ViewCtlObject& control, int, int x, int) { control.trackDepth(x); }));
  depthChart_->afterDraw.add(onControl<chart::ChartCanvas&>(
      link(), [](ViewCtlObject& control, chart::ChartCanvas& canvas) { control.depthDrawn(canvas); }));
  depthChart_->clickSeries.add(onControl<std::size_t, std::size_t, int, int, int, int>(
      link(), [](ViewCtlObject& control, std::size_t series, std::size_t, int, int, int, int) {
        control.depthSeriesClicked(series);
      }));
  // Needs no control, so it is added without a link. Only labels with series -1 are changed: axis
  // 0 gets abbreviated counts, and axis 3 has its number written again in short form.
  depthChart_->axisLabel.add([](int axis, int series, int, std::string& text) {
    if (series != -1) return;
    if (axis == 0) abbreviateCount(text);
    if (axis == 3 && !text.empty()) {
      // Thousands separators would stop strtod early, so "1,250.50" is read as "1250.50".
      std::string digits = text;
      std::erase(digits, ',');
      char* end = nullptr;
      const double value = std::strtod(digits.c_str(), &end);
      // The label is replaced only if the whole text was a number; one with trailing words stays
      // as it was.
      if (end && *end == '\0') text = shortestNumber(value);
    }
  });
  depthChart_->mouseUpEvent.add(
      onControl<int, int, int, int>(link(), [](ViewCtlObject& control, int button, int, int x, int y) {
        if (button == chart::mbRight) control.showDepthPopup(x, y);
      }));
  // Without a surface there are no menus or toolbar, and the chart listeners above are all that is
  // connected.
  if (!surface_) return;
  // Does for Qt signals what onControl does for chart events, with argument types deduced so that
  // one helper fits each signal.
  const auto guarded = [viewer = link()](auto handler) {
    return [viewer, handler](auto... args) {
      if (ViewCtlObject* control = viewerOf(viewer)) ui::runGuarded([&] { handler(*control, args...); });
    };
  };
  // The surface is the context object of these connections, so Qt drops them when it is destroyed.
  QObject::connect(&surface_->dpPop(), &ui::PopupMenu::chosen, surface_.get(),
                   guarded([](ViewCtlObject& control, int index) { control.depthPopupChosen(index); }));
  QObject::connect(&surface_->pop1(), &ui::PopupMenu::chosen, surface_.get(),
                   guarded([](ViewCtlObject& control, int index) {
                     if (index == 0) control.openColourDialog();
                   }));
  ui::ToolBands& bar = surface_->toolbar();
  QObject::connect(&bar, &ui::ToolBands::click, surface_.get(),
                   guarded([](ViewCtlObject& control, ui::Tool* tool) { control.toolClicked(*tool); }));
  QObject::connect(&bar, &ui::ToolBands::textChange, surface_.get(),
                   guarded([](ViewCtlObject& control, ui::Tool* tool) { control.docTextChanged(*tool); }));
  QObject::connect(&bar, &ui::ToolBands::relaidOut, surface_.get(),
                   guarded([](ViewCtlObject& control) { control.surface()->arrange(); }));
}

void ViewCtlObject::popMenuChosen(int index) {
  if (index == 1) toggleCharts();
}

void ViewCtlObject::beforeDraw() {
  // Both grid steps are worked out again at each draw, so a changed grid setting shows at the next
  // one without any notice.
  gsControl_->bottomAxis().settings.change(
      [](chart::AxisSettings& axis) { axis.increment = axisIncrement(globals().bottomGrid); });
  gsControl_->leftAxis().settings.change(
      [](chart::AxisSettings& axis) { axis.increment = axisIncrement(globals().leftGrid); });
}

void ViewCtlObject::seriesClicked(std::size_t index) {
  if (!current_) return;
  LONG graphIndex = static_cast<LONG>(index);
  // Series 0 and 1 stand for the current dataset, so its binding's grapharray replaces the index.
  // A click on series 1 with grapharray 4 looks up 4; without a binding it looks up 0.
  if (graphIndex <= 1) {
    auto binding = bindingOfCurrent();
    graphIndex = binding ? com::getProperty(binding.get(), "grapharray").toLong() : 0;
  }
  auto dataset = getSpectrumFromGraphIdx(&graphIndex);
  if (!dataset) return;
  // A click on the current dataset skips the selection but still raises the event.
  if (dataset.get() != current_.get()) setCSpectrum(dataset.get());
  __ViewCtlFire::SpectrumSelected(*events_, dataset.get());
}

void ViewCtlObject::spectrumMouseUp(int button, int x, int y) {
  if (button != chart::mbRight || !surface_) return;
  // On this chart a missing or disabled toggle tool suppresses the menu entirely. The depth chart
  // calls showDepthPopup directly, where the same condition only disables the menu item.
  ui::Tool* toggle = toolOf("mnuGBand", "mnuCToggle");
  if (!toggle || !toggle->isEnabled()) return;
  showDepthPopup(x, y);
}

void ViewCtlObject::showDepthPopup(int x, int y) {
  if (!surface_) return;
  ui::Tool* toggle = toolOf("mnuGBand", "mnuCToggle");
  surface_->dpPop().item(1)->setEnabled(toggle && toggle->isEnabled());
  // The mouse position is relative to the chart, the popup's to the surface. The band's height is
  // added: y 40 under a 26 pixel band gives 66 before the change to twips.
  const int band = surface_->toolbar().band("mnuGBand")->pixelHeight();
  surface_->dpPop().showAt(surface_.get(), ui::pixelsToTwips(x), ui::pixelsToTwips(band + y));
}

com::Variant ViewCtlObject::getGCoord(const VARIANT& x, const VARIANT& y, VARIANT* ox, VARIANT* oy) {
  writeBack(ox, toPixels(gsControl_->bottomAxis(), com::Variant(x).toDouble()));
  writeBack(oy, toPixels(gsControl_->leftAxis(), com::Variant(y).toDouble()));
  return {};
}

// Shows the points x1 to x2, counted from 1, of one curve across the bottom axis, and optionally
// sets the left axis. Listeners are told only after the scales are set.
com::Variant ViewCtlObject::zoom(SHORT x1, SHORT x2, const VARIANT& xmin, const VARIANT& yMax) {
  if (!gsControl_) return {};
  chart::Chart& chart = *gsControl_;
  // The points of the current spectrum's curve, else of the last curve.
  std::size_t shown = chart.seriesCount() - 1;
  if (auto binding = bindingOfCurrent()) {
    // The current spectrum's curve is used only if its index is above 1 and still exists in the
    // chart; otherwise the last curve stays chosen.
    const LONG index = com::getProperty(binding.get(), "grapharray").toLong();
    if (index > 1 && static_cast<std::size_t>(index) < chart.seriesCount()) shown = static_cast<std::size_t>(index);
  }
  // Must come before the first use of the chosen index: with no series, the unsigned count minus
  // one has wrapped round.
  if (chart.seriesCount() < 3) vb::raise(vb::kInvalidCall);
  const chart::Series& points = chart.series(shown);
  const long count = static_cast<long>(points.count());
  // With 200 points, x1 = 0 and x2 = 500 become first 1 and last 200.
  long last = std::min<long>(x2, count), first = x1;
  if (last < 1) last = 1;
  if (first < 1) first = 1;
  if (count == 0) vb::raise(vb::kInvalidCall);
  const double high = points.x(static_cast<std::size_t>(last - 1)), low = points.x(static_cast<std::size_t>(first - 1));
  chart.bottomAxis().settings.change([&](chart::AxisSettings& axis) {
    axis.setAutomatic(false);
    // The x values may run in either direction, so the ends are sorted before use. A range from 0
    // to 600 then gets a step of 100.
    axis.maximum = std::max(high, low);
    axis.minimum = std::min(high, low);
    axis.increment = (axis.maximum - axis.minimum) / 6;
  });
  // The left axis changes only if both optional arguments are given. Of xmin only its presence
  // counts; the lower end is recordedYMin_.
  if (!com::Variant(xmin).isMissing() && !com::Variant(yMax).isMissing()) {
    const double top = com::Variant(yMax).toDouble();
    chart.leftAxis().settings.change([&](chart::AxisSettings& axis) {
      axis.setAutomatic(false);
      axis.minimum = recordedYMin_;
      axis.maximum = top;
      axis.increment = (top - recordedYMin_) / 6;
    });
  }
  __ViewCtlFire::ScaleChanged(*events_, com::Variant(static_cast<IDispatch*>(gsControlObject_.get())));
  return {};
}

com::Variant ViewCtlObject::clearTracker() { return {}; }

// Absolute difference rounded to a whole number. In the default rounding mode halves go to the
// even neighbour: 1 and 3.5 differ by 2.5 and give 2.
LONG ViewCtlObject::dist_(const VARIANT& a, const VARIANT& b) {
  const double first = com::Variant(a).toDouble(), second = com::Variant(b).toDouble();
  return static_cast<LONG>(std::nearbyint(first > second ? first - second : second - first));
}

}  // namespace viewer
