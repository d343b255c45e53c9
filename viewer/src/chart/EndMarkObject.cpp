#include "EndMarkObject.h"

#include <algorithm>

#include "Access.h"
#include "OverlaySeries.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "ui/DialogService.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

// Pixels of a mark whose end lies at the bottom of the plot.
constexpr double kLeastHeight = 12;

// Runs a member that reports its failure in a box titled with its name; false after one.
template <class Body>
bool reported(const char* title, Body&& body) {
  try {
    body();
    return true;
  } catch (const std::exception& error) {
    SetErrorInfo(0, nullptr);
    ui::msgBox(error.what(), ui::vbExclamation, title);
    return false;
  }
}

long seriesIndexOf(ISpectrumDataset* dataset) {
  if (!dataset) return 0;
  const auto binding = getObject(dataset, &ISpectrumDataset::get_ObjectRef);
  return binding ? com::getProperty(binding.get(), "grapharray").toLong() : 0;
}

}  // namespace

void EndMarkObject::follow(std::shared_ptr<chart::Chart> chart) {
  drawing_.follow(std::move(chart), [this](chart::ChartCanvas& canvas) { draw(canvas); });
}

void EndMarkObject::draw(chart::ChartCanvas& canvas) {
  ViewCtlObject* control = viewerOf(cdoc_);
  if (!control || !drawing_.chart()) return;
  const auto current = control->cSpectrum();
  const chart::Axis& left = control->spectrumChart().leftAxis();
  const double bottom = left.calcPosValue(left.minimum());
  canvas.clipToAxes();
  for (const auto& mark : marks_) {
    ISpectrumDataset* spectrum = mark->spec().get();
    mark->setVisible(spectrum && spectrum == current.get());
    // A mark whose spectrum is not on the chart is passed over.
    long index = 0;
    skipFailure([&] { index = seriesIndexOf(spectrum); });
    if (index <= 0 || static_cast<std::size_t>(index) >= drawing_.chart()->seriesCount()) continue;
    const chart::Series& series = drawing_.chart()->series(static_cast<std::size_t>(index));
    canvas.setPen(chart::Pen{static_cast<chart::Colour>(mark->color())});
    const double x = series.calcXPos(mark->be());
    // The mark keeps the raw counts of its end; it stands on the curve as the spectrum is drawn,
    // and shows where the curve runs along the bottom of the plot too.
    const double top = std::min(series.calcYPos(CountScale::of(*spectrum)(mark->idx())), bottom - kLeastHeight);
    if (mark->visible()) canvas.line(x, bottom, x, top);
  }
  canvas.unclip();
  canvas.setPen(chart::Pen{chart::clBlack});
}

// Called by name outside a drawing: the marks are drawn by the repaint it asks for.
void EndMarkObject::gscontrol_OnAfterDraw_() {
  if (drawing_.chart()) drawing_.chart()->repaint();
}

std::vector<com::ComPtr<EndmarkdefObject>> EndMarkObject::endsOfLink(LONG colour, bool measured) {
  if (!markLink_) vb::raise(vb::kObjectNotSet);
  ViewCtlObject* control = viewerOf(cdoc_);
  const auto current = control ? control->cSpectrum() : nullptr;
  std::vector<com::ComPtr<EndmarkdefObject>> ends;
  for (auto [energy, counts] :
       {std::pair{&_Dlink::get_DataX, &_Dlink::get_datay}, std::pair{&_Dlink::get_DataDX, &_Dlink::get_DataDy}}) {
    auto mark = com::make<EndmarkdefObject>();
    mark->setBe(get(markLink_.get(), energy));
    mark->setIdx(get(markLink_.get(), counts));
    mark->setColor(colour);
    mark->setMeasured(measured);
    mark->setVisible(true);
    mark->setSpec(current.get());
    ends.push_back(mark);
  }
  return ends;
}

bool EndMarkObject::inCollection(EndmarkdefObject& mark) {
  bool found = false;
  reported("InCollection()", [&] {
    for (const auto& held : marks_)
      if (held->be() == mark.be() && held->idx() == mark.idx() && held->measured()) found = true;
  });
  return found;
}

bool EndMarkObject::add(LONG color, bool measured) {
  return reported("Add()", [&] {
    for (const auto& mark : endsOfLink(color, measured))
      if (!inCollection(*mark)) marks_.push_back(mark);
  });
}

bool EndMarkObject::remove(bool measured) {
  bool removed = false;
  if (marks_.empty() || !markLink_) return false;
  reported("Remove()", [&] {
    for (const auto& end : endsOfLink(0, measured)) {
      const auto found = std::find_if(marks_.begin(), marks_.end(), [&](const com::ComPtr<EndmarkdefObject>& mark) {
        return mark->be() == end->be() && mark->idx() == end->idx() && mark->measured() == measured;
      });
      if (found == marks_.end()) continue;
      marks_.erase(found);
      removed = true;
    }
  });
  return removed;
}

com::ComPtr<_Dlink> EndMarkObject::markLink() { return markLink_; }
void EndMarkObject::setMarkLink(_Dlink* value) { markLink_ = value; }
com::ComPtr<_ViewCtl> EndMarkObject::cdoc() { return controlOf(cdoc_); }
void EndMarkObject::setCdoc(_ViewCtl* value) { cdoc_ = linkOf(value); }
com::ComPtr<ISpectrumDataset> EndMarkObject::spectrum() { return spectrum_; }
void EndMarkObject::setSpectrum(ISpectrumDataset* value) { spectrum_ = value; }
com::Variant EndMarkObject::gsControl() { return chartObjectOf(drawing_.chart()); }
void EndMarkObject::setGSControl(const VARIANT& value) { follow(chartIn(value)); }

}  // namespace viewer
