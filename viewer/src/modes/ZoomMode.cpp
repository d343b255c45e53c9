/*
 * Runs the chart mode that adds text labels, keyboard marks and toolbar commands to the chart's
 * own zooming. The document, chart, viewer, marks and key strokes all pass to one
 * ChartInteraction, which holds the state they share; the mode itself keeps just the toolbar and
 * its click connection. A toolbar click goes from the connected signal through zoomProcess to
 * addText, which puts a label in the middle of the shown data and repaints. The bar must be set
 * before the mode is entered, because entering without one leaves the menus as they are.
 */
#include "ZoomMode.h"

#include <algorithm>
#include <limits>

#include "Access.h"
#include "ViewCtlObject.h"
#include "ToolWindow.h"
#include "ViewerPrivate.h"
#include "chart/Chart.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "ui/ToolBandsAutomation.h"
#include "vb/Conversions.h"

namespace viewer {
namespace {

// Labels only; the arrows step as they point; only the keys that act repaint.
ChartInteraction::Style zoomStyle() {
  ChartInteraction::Style style;
  style.marks = false;
  style.firstStepToHigherEnergy = false;
  style.repaintEveryKey = false;
  return style;
}

// The smallest and largest X and Y of the chart's shown data.
struct Extent {
  double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
  double minY = std::numeric_limits<double>::max(), maxY = std::numeric_limits<double>::lowest();
};

// Inactive series are passed over. The limits start reversed, minimum at the largest double and
// maximum at the lowest, so the first value read replaces both.
Extent dataExtent(const chart::Chart& chart) {
  Extent extent;
  for (std::size_t s = 0; s < chart.seriesCount(); ++s) {
    const chart::Series& series = chart.series(s);
    if (!series.style->active) continue;
    for (double x : series.xValues()) extent.minX = std::min(extent.minX, x), extent.maxX = std::max(extent.maxX, x);
    for (double y : series.yValues()) extent.minY = std::min(extent.minY, y), extent.maxY = std::max(extent.maxY, y);
  }
  // With no active X value the limits are still reversed; zeros keep the caller's midpoint from
  // being worked out from the extreme doubles.
  if (extent.minX > extent.maxX) extent = {0, 0, 0, 0};
  return extent;
}

}  // namespace

ZoomMode::ZoomMode() : interaction_(zoomStyle(), {}) { interaction_.setLauncher(static_cast<_ZoomMode*>(this)); }

// The click handler captures this object, so the connection must end before the object does.
ZoomMode::~ZoomMode() { QObject::disconnect(clicks_); }

com::ComPtr<IEDoc> ZoomMode::specDoc() { return interaction_.document(); }
void ZoomMode::setSpecDoc(IEDoc* value) { interaction_.setDocument(value); }
void ZoomMode::setChartObj(IDispatch* value) { interaction_.setChart(value); }
void ZoomMode::setViewCtl(_ViewCtl* value) { interaction_.setViewer(value); }

void ZoomMode::setActiveBar(IDispatch* value) {
  // The old connection goes first; otherwise setting the bar twice would run each click twice and
  // add two labels.
  QObject::disconnect(clicks_);
  docBar_ = value ? com::ComPtr<IDispatch>(value).query<IActiveBar>() : nullptr;
  if (ui::ToolBands* bar = ui::toolBandsOf(value))
    clicks_ = QObject::connect(bar, &ui::ToolBands::click, [this](ui::Tool* tool) {
      ui::runGuarded([&] { zoomProcess(ui::toolAutomation(tool).get()); });
    });
}

bool ZoomMode::enter(SHORT, bool) {
  setZoom_();
  return true;
}

void ZoomMode::leave() { unSetZoom_(); }

// The other modes' forms are unloaded even when there is no bar; only the menu changes depend on
// one.
void ZoomMode::setZoom_() {
  for (const char* form : {"frmElementList", "frmResample", "frmToolParameters"}) unloadForAnotherMode(form);
  if (!docBar_) return;
  com::ComPtr<IBand> tools, band;
  COM_CHECK(docBar_->get_Bands(com::Bstr("mnuTools").get(), tools.out()));
  COM_CHECK(tools->put_Visible(VARIANT_FALSE));
  COM_CHECK(docBar_->get_Bands(com::Bstr("mnuGBand").get(), band.out()));
  com::ComPtr<ITool> toolkit;
  COM_CHECK(band->get_Tools(com::Bstr("mnuToolM").get(), toolkit.out()));
  COM_CHECK(toolkit->put_Checked(VARIANT_FALSE));
  // One layout pass after both changes, so the hidden band and the unchecked tool take effect
  // together.
  COM_CHECK(docBar_->RecalcLayout());
}

// Nothing is undone here: the band that setZoom_ hid stays hidden until other code shows it.
void ZoomMode::unSetZoom_() {}

void ZoomMode::zoomProcess(IDispatch* Tool) {
  // The text commands act only while the chart is this mode's.
  if (!Tool || !interaction_.chart()) return;
  const com::Variant name = com::getProperty(Tool, "Name");
  const std::string tool = name.changedTo(VT_BSTR).toString();
  if (ui::equalNoCase(tool, "mnuTxtSpec"))
    addText(true);
  else if (ui::equalNoCase(tool, "mnuTxtGraph"))
    addText(false);
}

void ZoomMode::addText(bool toSpectrum) {
  const auto viewer = interaction_.viewer();
  const auto current = getObject(viewer.get(), &_ViewCtl::get_CSpectrum);
  const auto doc = interaction_.document();
  // A spectrum label needs a current spectrum and a document label needs a document; without its
  // owner the command does nothing.
  if (toSpectrum ? !current : !doc) return;
  const Extent extent = dataExtent(*interaction_.chart());
  const double x = (extent.maxX - extent.minX) / 2 + extent.minX;
  const double y = (extent.maxY - extent.minY) / 2 + extent.minY;
  // The second Y lies above the middle by a tenth of the largest Y, not of the span. With X from 0
  // to 100 and Y from 200 to 1000 the middle is (50, 600) and y2 is 100 + 600 = 700, so the place
  // is 50, 600, 50, 700. Both Y values are rounded to whole numbers.
  const double y2 = extent.maxY * 0.1 + y;
  const AnnotationPlace place{x, static_cast<double>(vb::CLng(y)), x, static_cast<double>(vb::CLng(y2))};
  if (toSpectrum) {
    const auto label = CreateAnnotation(current.get(), com::Variant(static_cast<IDispatch*>(current.get())), 1,
                                        interaction_.chart(), place, viewer.get(), com::Variant::missing(), true);
    com::putProperty(bindingOf(label.get()).get(), "LowerMovable", true);
    COM_CHECK(getObject(current.get(), &ISpectrumDataset::get_Annotations)->Add(label.get()));
  } else {
    const auto label = CreateAnnotation(nullptr, com::Variant(static_cast<IDispatch*>(doc.get())), 0,
                                        interaction_.chart(), place, viewer.get(), com::Variant::missing(), false);
    COM_CHECK(label->put_Caption(com::Bstr("Text")));
    COM_CHECK(getObject(doc.get(), &IEDoc::get_Annotations)->Add(label.get()));
  }
  // The chart is repainted only after the label has joined its owner's annotations.
  interaction_.chart()->repaint();
}

com::Variant ZoomMode::markLink() { return com::Variant(static_cast<IDispatch*>(interaction_.markLink().get())); }

com::Variant ZoomMode::keydown(SHORT* keycode, SHORT* Shift) {
  interaction_.keyDown(*keycode, *Shift);
  return {};
}

com::Variant ZoomMode::keyUp(SHORT* keycode, SHORT* Shift) {
  interaction_.keyUp(*keycode, *Shift);
  return {};
}

}  // namespace viewer
