/*
 * Keeps a range with two ends and a nib, and paints it whenever the followed chart has been drawn.
 * Input arrives through newX, which orders the ends and snaps them to the viewer's current
 * spectrum; afterDraw turns them into pixels and picks a straight line or drawCurve by bgtype_.
 * drawCurve leaves its result in kept_, and moveNib can place the nib only on that kept curve, so
 * it does nothing before a first curve exists. An energy of 0 stands for "not yet set", both for
 * the first end and for the nib.
 */
#include "DlinkObject.h"

#include <cmath>

#include "Access.h"
#include "EndMarkObject.h"
#include "OverlaySeries.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

constexpr double kNibHalfLength = 10;

// What the working copy was taken from: the counts, the grid and the shifts.
std::vector<double> stateOf(ISpectrumDataset& dataset) {
  com::Variant data;
  COM_CHECK(dataset.get_Data(&data));
  std::vector<double> state{get(&dataset, &ISpectrumDataset::get_LowBe), get(&dataset, &ISpectrumDataset::get_DBe),
                            get(&dataset, &ISpectrumDataset::get_XShift),
                            get(&dataset, &ISpectrumDataset::get_BEShift)};
  const std::vector<double> counts = numbersOf(data);
  state.insert(state.end(), counts.begin(), counts.end());
  return state;
}

LONG indexOf(ISpectrumDataset& dataset, double energy) {
  LONG index = 0;
  COM_CHECK(dataset.TIndexofBE(energy, &index));
  return index;
}

// A pixel position as a 16-bit whole number.
SHORT pixelOf(double position) { return vb::CInt(position); }

}  // namespace

void DlinkObject::follow(std::shared_ptr<chart::Chart> chart) {
  drawing_.follow(std::move(chart), [this](chart::ChartCanvas& canvas) { afterDraw(canvas); });
}

// Needs spectrum_ to be set. The copy is judged by values alone: if the grid, a shift or a single
// count differs from copiedFrom_, a new clone is taken, otherwise the old one serves the next
// repaint too.
ISpectrumDataset& DlinkObject::workingCopy() {
  std::vector<double> state = stateOf(*spectrum_);
  if (!copy_ || state != copiedFrom_) {
    copy_ = getObject(spectrum_.get(), &ISpectrumDataset::Clone);
    // Recorded only once the clone is there, so a failed Clone is tried again on the next call.
    copiedFrom_ = std::move(state);
  }
  return *copy_;
}

void DlinkObject::afterDraw(chart::ChartCanvas& canvas) {
  // With type 0 the end marks stand in for the range. This comes before the visible_ test, so they
  // are drawn even while the range itself is hidden.
  if (bgtype_ == 0 && globals().ActiveEndMark) {
    if (auto* endMarks = com::implementationOf<EndMarkObject>(globals().ActiveEndMark.get()))
      skipFailure([&] { endMarks->draw(canvas); });
    return;
  }
  if (!visible_) return;
  // Covers a nib still unplaced although a curve is already kept. On the very first drawing
  // moveNib returns at once, and drawCurve places the nib after computing the curve.
  if (nibX_ == 0) skipFailure([&] { moveNib((dataX_ + dataDX_) / 2); });
  const chart::Series& first = drawing_.chart()->series(0);
  // Without a spectrum the default scale is used, so a straight line can still be drawn.
  CountScale scale;
  skipFailure([&] {
    if (spectrum_) scale = CountScale::of(*spectrum_);
  });
  x1_ = pixelOf(first.calcXPos(dataX_));
  y1_ = pixelOf(first.calcYPos(scale(datay_)));
  x2_ = pixelOf(first.calcXPos(dataDX_));
  y2_ = pixelOf(first.calcYPos(scale(dataDy_)));
  // The straight line needs neither the working copy nor the nib; no tick is drawn for it.
  if (bgtype_ == 1) return canvas.line(x1_, y1_, x2_, y2_);
  skipFailure([&] { drawCurve(canvas); });
}

void DlinkObject::drawCurve(chart::ChartCanvas& canvas) {
  if (!spectrum_) vb::raise(vb::kObjectNotSet);
  ISpectrumDataset& copy = workingCopy();
  LONG i1 = indexOf(*spectrum_, dataX_);
  LONG i2 = indexOf(*spectrum_, dataDX_);
  // Without a visible nib the middle argument falls on one of the two ends. It is looked up before
  // the swap below, so it is always the index of dataDX_.
  const LONG middle = nibVisible_ ? indexOf(*spectrum_, nibX_) : i2;
  // AddAreaPeak is handed the larger index first, whichever way the ends lie: indices 40 and 90 go
  // in as 90, middle, 40.
  if (i1 > i2) std::swap(i1, i2);
  com::ComPtr<IPeak> area;
  if (SUCCEEDED(
          copy.AddAreaPeak(i2, middle, i1, 1, static_cast<EnumBackgroundType>(bgtype_), VARIANT_FALSE, area.out()))) {
    kept_ = getObject(area.get(), &IPeak::get_Parent);
    // The group is taken out of the copy again, so repeated repaints do not pile up groups there.
    // kept_ holds its own reference, which lets the background values still be read afterwards.
    COM_CHECK(getObject(&copy, &ISpectrumDataset::get_CompositionGroups)->Remove(kept_.get()));
    // The first curve gives the nib its place in the middle.
    if (nibX_ == 0) moveNib((dataX_ + dataDX_) / 2);
  } else {
    // A refused area is not an error here: the pending COM error information is cleared, and a
    // curve kept from an earlier drawing goes on being drawn.
    SetErrorInfo(0, nullptr);
  }
  const chart::Series& first = drawing_.chart()->series(0);
  const CountScale scale = CountScale::of(*spectrum_);
  // nibX_ holds a plain value from the group's background energies, so the shifts are added only
  // for drawing: 284.5 with shifts of 0.3 and 0.2 is drawn at 285.0.
  const double shift =
      get(spectrum_.get(), &ISpectrumDataset::get_XShift) + get(spectrum_.get(), &ISpectrumDataset::get_BEShift);
  if (kept_) {
    const GroupCurve curve = backgroundCurve(*kept_, *spectrum_);
    std::vector<chart::PointF> points;
    points.reserve(curve.energies.size());
    for (std::size_t i = 0; i < curve.energies.size(); ++i)
      points.push_back({first.calcXPos(curve.energies[i]), first.calcYPos(curve.counts[i])});
    if (!points.empty()) {
      canvas.canvas().polyline(points);
      // The pixel ends now follow the curve's first and last point instead of the two data points
      // set in afterDraw.
      x1_ = pixelOf(points.front().x);
      y1_ = pixelOf(points.front().y);
      x2_ = pixelOf(points.back().x);
      y2_ = pixelOf(points.back().y);
    }
  }
  const double nibX = first.calcXPos(shift + nibX_);
  const double nibY = first.calcYPos(scale(nibY_));
  canvas.line(nibX, nibY - kNibHalfLength, nibX, nibY + kNibHalfLength);
}

// Puts the nib on the kept curve's point nearest in index to nx, taking energy and height from the
// curve itself. Whenever no such point exists, the nib stays where it was.
void DlinkObject::moveNib(double nx) {
  if (!kept_ || !spectrum_) return;
  const std::vector<double> energies = numbersOf([&] {
    com::Variant values;
    COM_CHECK(kept_->get_BackgroundXValues(&values));
    return values;
  }());
  if (energies.empty()) return;
  // Spectrum indices become positions within the curve: with nx at index 120 and the curve
  // starting at index 100, k is 20.
  const LONG k = indexOf(*spectrum_, nx) - indexOf(*spectrum_, energies[0]);
  const LONG npts = get(kept_.get(), &ICompositionGroup::get_Npts);
  // The first point, k = 0, is refused as well as anything outside the curve. The group's point
  // count and the array's length are checked separately because they come from different calls.
  if (k <= 0 || k >= npts || static_cast<std::size_t>(k) >= energies.size()) return;
  com::Variant counts;
  COM_CHECK(kept_->get_BackgroundYValues(&counts));
  nibX_ = energies[static_cast<std::size_t>(k)];
  nibY_ = numbersOf(counts).at(static_cast<std::size_t>(k));
}

// Moves the end chosen by selectEnd_, then re-snaps both ends. Without a current spectrum the
// values stay as passed in.
com::Variant DlinkObject::newX(VARIANT* nx, VARIANT* newY) {
  const double x = com::Variant(*nx).toDouble();
  const double y = com::Variant(*newY).toDouble();
  // The first call fills both ends: with selectEnd_ false, 290 goes to dataX_ here and to dataDX_
  // just below.
  if (dataX_ == 0) {
    dataX_ = x;
    datay_ = y;
  }
  (selectEnd_ ? dataX_ : dataDX_) = x;
  (selectEnd_ ? datay_ : dataDy_) = y;
  // dataX_ is kept as the higher energy. With ends 290 and 295 they swap to 295 and 290, and
  // selectEnd_ flips so that the next call goes on moving the same end.
  if (dataX_ > 0 && dataDX_ > 0 && dataX_ < dataDX_) {
    std::swap(dataX_, dataDX_);
    std::swap(datay_, dataDy_);
    selectEnd_ = !selectEnd_;
  }
  ViewCtlObject* control = viewerOf(cdoc_);
  if (!control) vb::raise(vb::kObjectNotSet);
  spectrum_ = control->cSpectrum();
  if (spectrum_) {
    // The pairs point at the members, so the loop overwrites them: the counts passed in give way
    // to the raw counts of the data point, and the energy to that point's exact energy.
    for (auto [energy, counts] : {std::pair{&dataX_, &datay_}, std::pair{&dataDX_, &dataDy_}}) {
      const LONG index = vb::CInt(static_cast<double>(indexOf(*spectrum_, *energy)));
      LONG raw = 0;
      COM_CHECK(spectrum_->get_DPoint(index, &raw));
      *counts = raw;
      COM_CHECK(spectrum_->TBEofIndex(index, energy));
    }
  }
  // A visible nib keeps its energy and a hidden one goes to the middle. Both are looked up on the
  // curve of the last drawing, since a new one is computed only in drawCurve.
  moveNib(nibVisible_ ? nibX_ : (dataX_ + dataDX_) / 2);
  return {};
}

// The second argument is ignored, as the nib's height always comes from the background curve.
com::Variant DlinkObject::newNibx(VARIANT* nx, VARIANT*) {
  moveNib(com::Variant(*nx).toDouble());
  return {};
}

// The nib's position and the kept curve are left alone; the next newX, with the nib hidden, asks
// for the middle again. Type 2 sends later drawings to drawCurve.
void DlinkObject::reset() {
  dataX_ = dataDX_ = datay_ = dataDy_ = 0;
  selectEnd_ = visible_ = nibVisible_ = false;
  bgtype_ = 2;
}

bool DlinkObject::nibVisible() { return nibVisible_; }

void DlinkObject::setNibVisible(bool value) {
  nibVisible_ = value;
  // A nib that already has a place is not moved by being shown.
  if (value && nibX_ == 0) moveNib((dataDX_ + dataX_) / 2);
}

double DlinkObject::dataX() { return dataX_; }
void DlinkObject::setDataX(double value) { dataX_ = value; }
double DlinkObject::datay() { return datay_; }
void DlinkObject::setDatay(double value) { datay_ = value; }
double DlinkObject::dataDX() { return dataDX_; }
void DlinkObject::setDataDX(double value) { dataDX_ = value; }
double DlinkObject::dataDy() { return dataDy_; }
void DlinkObject::setDataDy(double value) { dataDy_ = value; }
double DlinkObject::nibX() { return nibX_; }
void DlinkObject::setNibX(double value) { nibX_ = value; }
double DlinkObject::nibY() { return nibY_; }
void DlinkObject::setNibY(double value) { nibY_ = value; }
// Values set through these pixel properties last only until the next drawing of a visible range,
// which computes them anew.
SHORT DlinkObject::x1() { return x1_; }
void DlinkObject::setX1(SHORT value) { x1_ = value; }
SHORT DlinkObject::y1() { return y1_; }
void DlinkObject::setY1(SHORT value) { y1_ = value; }
SHORT DlinkObject::x2() { return x2_; }
void DlinkObject::setX2(SHORT value) { x2_ = value; }
SHORT DlinkObject::y2() { return y2_; }
void DlinkObject::setY2(SHORT value) { y2_ = value; }
bool DlinkObject::visible() { return visible_; }
void DlinkObject::setVisible(bool value) { visible_ = value; }
com::ComPtr<ISpectrumDataset> DlinkObject::cSpectrum() { return spectrum_; }
void DlinkObject::setCSpectrum(ISpectrumDataset* value) { spectrum_ = value; }
SHORT DlinkObject::bgtype() { return bgtype_; }
void DlinkObject::setBgtype(SHORT value) { bgtype_ = value; }
com::ComPtr<_ViewCtl> DlinkObject::cdoc() { return controlOf(cdoc_); }
void DlinkObject::setCdoc(_ViewCtl* value) { cdoc_ = linkOf(value); }
com::Variant DlinkObject::gsControl() { return chartObjectOf(drawing_.chart()); }
void DlinkObject::setGSControl(const VARIANT& value) { follow(chartIn(value)); }
bool DlinkObject::selectEnd() { return selectEnd_; }
void DlinkObject::setSelectEnd(bool value) { selectEnd_ = value; }

}  // namespace viewer
