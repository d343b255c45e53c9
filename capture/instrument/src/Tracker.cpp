/*
 * Follows the pointer or the key steps over the current spectrum and draws a marker after each
 * chart drawing. All paths start at drawnSpectrum, which pairs the viewer's spectrum with its
 * series, and share hidx_, the dataset index of the tracked point. The drawing listener moves
 * hidx_ to the pointer unless Right or Left has just stepped it.
 */
#include "vorninstrument/Tracker.h"

#include <cmath>

#include "chart/Chart.h"
#include "com/Com.h"
#include "com/Dispatch.h"
#include "vorncore/ViewerControlPort.h"

namespace vorninstrument {

// The current spectrum with the chart series that draws it.
struct Tracker::Drawn {
  com::ComPtr<ISpectrumDataset> spectrum;
  const chart::Series* series = nullptr;
  long npts = 0;

  // The series point of a dataset index, or -1 when the series has none.
  long seriesPoint(long index) const {
    // The series runs opposite to the dataset: with 101 points, index 0 is series point 100 and
    // index 100 is point 0.
    const long point = npts - 1 - index;
    return point >= 0 && static_cast<std::size_t>(point) < series->count() ? point : -1;
  }
  double shiftedEnergy(long index) const {
    double energy = 0;
    COM_CHECK(spectrum->TBEofIndex(index, &energy));
    return energy;
  }
};

Tracker::Tracker(std::shared_ptr<chart::Chart> GSControl, vorncore::ViewerControlPort& trackedViewer)
    : chart_(std::move(GSControl)), viewer_(trackedViewer) {
  listener_ = chart_->afterDraw.add([this](chart::ChartCanvas& canvas) {
    // An exception must not escape into the chart's drawing, so a failed marker is just left out.
    try {
      afterDraw(canvas);
    } catch (const std::exception&) {}
    // Reset even after a failure: a step holds for one drawing, and the next one follows the
    // pointer again.
    steppingMode_ = false;
  });
}

// The listener captures this and the shared chart may live longer, so it has to be removed here.
Tracker::~Tracker() { chart_->afterDraw.remove(listener_); }

std::unique_ptr<Tracker::Drawn> Tracker::drawnSpectrum() const {
  auto spectrum = viewer_.currentSpectrum();
  if (!spectrum) return nullptr;
  com::ComPtr<IDispatch> binding;
  COM_CHECK(spectrum->get_ObjectRef(binding.out()));
  if (!binding) return nullptr;
  // The spectrum's bound object holds the number of its series. A number the chart does not have
  // counts as no drawn spectrum.
  const long seriesIndex = com::getProperty(binding.get(), "grapharray").toLong();
  if (seriesIndex < 0 || static_cast<std::size_t>(seriesIndex) >= chart_->seriesCount()) return nullptr;
  auto drawn = std::make_unique<Drawn>();
  drawn->spectrum = spectrum;
  drawn->series = &chart_->series(static_cast<std::size_t>(seriesIndex));
  LONG npts = 0;
  COM_CHECK(spectrum->get_Npts(&npts));
  drawn->npts = npts;
  return drawn;
}

void Tracker::afterDraw(chart::ChartCanvas& canvas) {
  auto drawn = drawnSpectrum();
  if (!drawn) return;
  if (!steppingMode_) {
    LONG index = 0;
    COM_CHECK(
        drawn->spectrum->TIndexofBE(drawn->series->xScreenToValue(std::round(chart_->mousePosition().x)), &index));
    hidx_ = index;
  }
  const long point = drawn->seriesPoint(hidx_);
  if (point < 0) return;
  const double counts = drawn->series->y(static_cast<std::size_t>(point));
  const double x = std::round(drawn->series->calcXPos(drawn->shiftedEnergy(hidx_)));
  // The marker reaches 5% of the axis maximum to either side of the point: with a maximum of 2000
  // and 500 counts it runs from 600 to 400.
  const double margin = 0.05 * chart_->leftAxis().maximum();
  canvas.clipToAxes();
  canvas.setPen(chart::Pen{chart::clBlack});
  canvas.lineWithZ(x, std::round(drawn->series->calcYPos(counts + margin)), x,
                   std::round(drawn->series->calcYPos(counts - margin)), 14.0 * drawn->series->zOrder() + 8);
  canvas.unclip();
  report(*drawn);
}

void Tracker::report(const Drawn& drawn) {
  const long point = drawn.seriesPoint(hidx_);
  if (point < 0) return;
  LONG nearest = 0;
  double energy = 0;
  // The shifted energy is looked up on the unshifted scale, so the energy reported is that of a
  // real unshifted point and can differ from the one GetPos returns.
  COM_CHECK(drawn.spectrum->IndexofBE(drawn.shiftedEnergy(hidx_), &nearest));
  COM_CHECK(drawn.spectrum->BEofIndex(nearest, &energy));
  Track.fire(energy, drawn.series->y(static_cast<std::size_t>(point)), true);
}

void Tracker::GetPos(double& x, double& y) const {
  try {
    auto drawn = drawnSpectrum();
    if (!drawn) return;
    const long point = drawn->seriesPoint(hidx_);
    if (point < 0) return;
    x = drawn->shiftedEnergy(hidx_);
    y = drawn->series->y(static_cast<std::size_t>(point));
  } catch (const std::exception&) {}
}

void Tracker::Right() {
  try {
    auto drawn = drawnSpectrum();
    if (!drawn) return;
    // A higher index means lower energy. At the last point the index stays, but the step still
    // counts and is reported.
    if (hidx_ + 1 <= drawn->npts - 1) ++hidx_;
    steppingMode_ = true;
    report(*drawn);
  } catch (const std::exception&) {}
}

void Tracker::Left() {
  try {
    if (!drawnSpectrum()) return;
    if (hidx_ - 1 >= 0) --hidx_;
    // Keeps the coming drawing from moving hidx_ back to the pointer; that drawing also does the
    // reporting.
    steppingMode_ = true;
  } catch (const std::exception&) {}
}

}  // namespace vorninstrument
