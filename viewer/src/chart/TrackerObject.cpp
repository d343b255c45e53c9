/*
 * Hooks a listener to the chart's after-draw event; each drawing finds the current spectrum's
 * curve, picks a dataset index, draws a tick there and reports the point. The index lives in
 * hidx_: the pointer sets it unless right() or left() has just moved it, and getPos() reads it.
 * follow() has to run first, since it supplies the chart and the viewer.
 */
#include "TrackerObject.h"

#include "Access.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"

namespace viewer {

namespace {

// The chart index of the spectrum's curve; -1 without a spectrum or a binding.
long curveIndexOf(ISpectrumDataset* spectrum) {
  if (!spectrum) return -1;
  com::ComPtr<IDispatch> binding;
  // The index is read by name from the object in ObjectRef, where SpectrumObject::bind() puts the
  // binding.
  COM_CHECK(spectrum->get_ObjectRef(binding.out()));
  return binding ? com::getProperty(binding.get(), "grapharray").toLong() : -1;
}

}  // namespace

TrackerObject::TrackerObject() : events_(&addConnectionPoint(DIID___Tracker)) {}

TrackerObject::~TrackerObject() {
  // The listener captures this, and the shared chart may outlive the tracker, so it has to be
  // taken off here.
  if (chart_) chart_->afterDraw.remove(listener_);
}

void TrackerObject::follow(std::shared_ptr<chart::Chart> chart, ViewerLink viewer,
                           std::function<void(double, double)> report) {
  // Dropping the old listener first lets follow() be called again without tracking twice. The new
  // chart must not be null.
  if (chart_) chart_->afterDraw.remove(listener_);
  chart_ = std::move(chart);
  viewer_ = std::move(viewer);
  report_ = std::move(report);
  listener_ = chart_->afterDraw.add([this](chart::ChartCanvas& canvas) {
    // An exception ends here rather than in the chart's drawing code, and the thread's COM error
    // information is cleared with it.
    try {
      afterDraw(canvas);
    } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
  });
}

com::ComPtr<ISpectrumDataset> TrackerObject::currentSpectrum() const {
  ViewCtlObject* viewer = viewerOf(viewer_);
  return viewer ? viewer->cSpectrum() : nullptr;
}

void TrackerObject::afterDraw(chart::ChartCanvas& canvas) {
  const double mouseX = chart_->mousePosition().x;
  auto spectrum = currentSpectrum();
  const long seriesIndex = curveIndexOf(spectrum.get());
  if (seriesIndex < 0 || static_cast<std::size_t>(seriesIndex) >= chart_->seriesCount()) return;
  const chart::Series& series = chart_->series(static_cast<std::size_t>(seriesIndex));
  LONG index = hidx_;
  // After a key move the chosen index is used as it stands; otherwise the pointer's screen
  // position is turned into an energy and then an index.
  if (!keyMoved_) {
    COM_CHECK(spectrum->TIndexofBE(series.xScreenToValue(mouseX), &index));
    hidx_ = index;
  }
  const LONG npts = get(spectrum.get(), &ISpectrumDataset::get_Npts);
  // Series points run opposite to dataset indices: with npts = 100, index 0 is point 99. The
  // series may hold fewer points than the dataset, hence the last test.
  if (index < 0 || index >= npts || static_cast<std::size_t>(npts - index - 1) >= series.count()) return;
  const double counts = series.y(static_cast<std::size_t>(npts - index - 1));
  double energy = 0;
  COM_CHECK(spectrum->TBEofIndex(index, &energy));
  const double tickX = series.calcXPos(energy);
  const double tickY = series.calcYPos(counts);
  canvas.clipToAxes();
  canvas.setPen(chart::Pen{chart::clBlack});
  // The tick reaches 20 units above and below the point; its depth grows with the series order, 36
  // for zOrder 2.
  canvas.lineWithZ(tickX, tickY - 20, tickX, tickY + 20, 14.0 * series.zOrder() + 8);
  canvas.unclip();
  LONG nearest = 0;
  double reported = 0;
  // The tick stands at the TBEofIndex energy, but listeners receive that energy looked up again
  // through IndexofBE and BEofIndex.
  COM_CHECK(spectrum->IndexofBE(energy, &nearest));
  COM_CHECK(spectrum->BEofIndex(nearest, &reported));
  __TrackerFire::Track(*events_, reported, counts, VARIANT_TRUE);
  if (report_) report_(reported, counts);
  // Reached only by a drawing that got this far, after which the pointer takes over again.
  keyMoved_ = false;
}

void TrackerObject::getPos(double* x, double* y) {
  auto spectrum = currentSpectrum();
  const long seriesIndex = curveIndexOf(spectrum.get());
  // Without a spectrum or a binding, x and y keep the caller's values.
  if (seriesIndex < 0) return;
  const LONG npts = get(spectrum.get(), &ISpectrumDataset::get_Npts);
  COM_CHECK(spectrum->TBEofIndex(hidx_, x));
  *y = chart_->series(static_cast<std::size_t>(seriesIndex)).y(static_cast<std::size_t>(npts - hidx_ - 1));
}

void TrackerObject::right() {
  keyMoved_ = true;
  auto spectrum = currentSpectrum();
  // Stops at the last index, npts - 1. The flag above is set even then, so the tick stays put
  // instead of jumping to the pointer.
  if (spectrum && hidx_ + 1 <= get(spectrum.get(), &ISpectrumDataset::get_Npts) - 1) ++hidx_;
}

void TrackerObject::left() {
  keyMoved_ = true;
  if (hidx_ - 1 >= 0) --hidx_;
}

}  // namespace viewer
