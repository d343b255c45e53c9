// Choosing the primary and the secondary spectrum, and the alignment markers on the chart.
#include <QPushButton>
#include <cmath>

#include "Access.h"
#include "ErrorBox.h"
#include "SpectrumPoints.h"
#include "ToolKit.h"
#include "ToolParametersForm.h"
#include "chart/Chart.h"
#include "chart/ChartCanvas.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

constexpr LONG kPrimaryColour = 255;
constexpr LONG kSecondaryColour = 65280;
constexpr LONG kYMarkerColour = 0;
// Added to the arrow's starting y only, so the arrow ends on the data point: a point at y 200 gets
// an arrow from 185 to 200.
constexpr double kArrowLength = -15;
// Widens the hit area on each side, because a marker has no width of its own: x0 and X1 are equal.
constexpr double kTolerance = 3;

// A binding value counts only when it was set True.
bool bindingFlag(IDispatch* binding, const char* name) {
  // Empty and null are sorted out before the conversion, so a flag that was never set reads as
  // false.
  const com::Variant value = com::getProperty(binding, name);
  return !value.isEmpty() && !value.isNull() && value.toBool();
}

double pixel(double value) { return std::nearbyint(value); }

bool within(double value, double low, double high) { return low <= value && value <= high; }

}  // namespace

void ToolKit::setChartObj(std::shared_ptr<chart::Chart> chart) {
  // The handler is removed from the old chart while the kit still holds it; otherwise that chart
  // would go on calling drawMarkers here.
  if (chart_) chart_->afterDraw.remove(afterDraw_);
  chart_ = std::move(chart);
  afterDraw_ = chart_ ? chart_->afterDraw.add([this](chart::ChartCanvas& canvas) { drawMarkers(canvas); }) : 0;
}

// Scans the first numSpecs datasets by their binding flags. SVisible marks the ticked one, and a
// second ticked one ends the search with false before any role is given.
bool ToolKit::EstablishPriSec(SHORT numSpecs) {
  if (numSpecs == 0) return false;
  auto datasets = getObject(specDoc_.get(), &IEDoc::get_Datasets);
  SHORT primary = 0, secondary = 0;
  for (SHORT i = 1; i <= numSpecs; ++i) {
    const auto binding = bindingOf(itemOf<ISpectrumDataset>(datasets.get(), i).get());
    const bool ticked = bindingFlag(binding.get(), "SVisible");
    if (ticked) {
      if (primary != 0) return false;
      primary = i;
    }
    // If several unticked spectra are visible the last one wins, but the position only proves that
    // a candidate exists: SetSecondary ignores it and takes the viewer's current spectrum.
    if (bindingFlag(binding.get(), "Visible") && !ticked) secondary = i;
  }
  if (primary == 0 || secondary == 0 || primary == secondary) return false;
  SetPrimary(primary);
  // Without a secondary there is nothing to align: the mode says so.
  return SetSecondary(secondary);
}

// The spectrum drawn in its role's colour, ticked and shown.
static void colourAndShow(ISpectrumDataset* spec, LONG colour, chart::Chart* chart) {
  // The colour goes into the dataset's properties and, below, into the live series as well, so the
  // chart shows it without the series being rebuilt.
  SetProperty(getObject(spec, &ISpectrumDataset::get_Properties).get(), com::Variant("Color"), com::Variant(colour));
  const auto binding = bindingOf(spec);
  const SHORT series = com::getProperty(binding.get(), "grapharray").toShort();
  // A spectrum without a series in this chart has an index outside the range; it still gets its
  // colour property and its flags.
  if (chart && series >= 0 && static_cast<std::size_t>(series) < chart->seriesCount())
    chart->series(static_cast<std::size_t>(series)).style.change([colour](chart::SeriesStyle& style) {
      style.colour = static_cast<chart::Colour>(colour);
    });
  COM_CHECK(spec->put_IsTemp(VARIANT_FALSE));
  com::putProperty(binding.get(), "SVisible", com::Variant(true));
  COM_CHECK(spec->put_Visible(VARIANT_TRUE));
}

bool ToolKit::SetPrimary(SHORT index) {
  try {
    // A role is given once. The primary has to be cleared through setPrimarySpec before another
    // can be chosen, and a refusal shows no message.
    if (primarySpec_) return false;
    primarySpec_ = itemOf<ISpectrumDataset>(getObject(specDoc_.get(), &IEDoc::get_Datasets).get(), index);
    priMarker_->Spec = primarySpec_;
    colourAndShow(primarySpec_.get(), kPrimaryColour, chart_.get());
    priMarker_->Visible = true;
    priMarker_->Moving = false;
    inAlignment_ = true;
    return true;
  } catch (...) {
    showErrorBox("SetPrimary");
    return false;
  }
}

// The secondary and the Y marker both follow the current spectrum, but each keeps its own energy,
// so they can be dragged apart.
bool ToolKit::SetSecondary(SHORT) {
  try {
    if (secondarySpec_) return false;
    com::ComPtr<ISpectrumDataset> current = currentSpectrum();
    if (!current) return false;
    secondarySpec_ = current;
    secMarker_->Spec = current;
    yMarker_->Spec = current;
    colourAndShow(current.get(), kSecondaryColour, chart_.get());
    for (AlignMarker* marker : {secMarker_.get(), yMarker_.get()}) {
      marker->Visible = true;
      marker->Moving = false;
    }
    inAlignment_ = true;
    // The list and the chart are refreshed only here, after SetPrimary has done its part, so one
    // refresh shows both roles.
    COM_CHECK(viewer()->UpdateDocList());
    repaint();
    bindPanelButtons();
    return true;
  } catch (...) {
    showErrorBox("SetSecondary");
    return false;
  }
}

void ToolKit::bindPanelButtons() {
  ToolParametersForm& panel = toolParameters();
  auto bind = [&](const char* name, int shiftType) {
    // A button that the panel lacks is skipped. The connections are kept because the lambda holds
    // this kit, and the destructor has to break them.
    if (auto* button = panel.findChild<QPushButton*>(name))
      connections_.push_back(
          QObject::connect(button, &QPushButton::clicked, [this, shiftType] { grossAlignCommand(shiftType); }));
  };
  // Both shift buttons run the same alignment command.
  bind("cmdShift", 6);
  bind("cmdShiftAdd", 6);
  bind("cmdScale", 8);
}

void ToolKit::drawMarkers(chart::ChartCanvas& canvas) {
  DrawMarker(*priMarker_, kPrimaryColour, kArrowLength, 0, canvas);
  DrawMarker(*secMarker_, kSecondaryColour, kArrowLength, 0, canvas);
  DrawMarker(*yMarker_, kYMarkerColour, 0, 0, canvas);
}

// The place is worked out again at each draw, so the marker follows a zoom, a resize or changed
// data. A hidden marker is neither placed nor drawn.
bool ToolKit::DrawMarker(AlignMarker& marker, LONG colour, double upper, double lower, chart::ChartCanvas& canvas) {
  try {
    if (!marker.Visible) return false;
    placeOnSeries(marker, upper, lower);
    canvas.clipToAxes();
    // The marker's address decides its shape: the Y marker is a line, the other two are arrows.
    if (&marker == yMarker_.get()) {
      canvas.setPen({.colour = static_cast<chart::Colour>(colour), .visible = true});
      canvas.line(pixel(marker.x0), pixel(marker.y0), pixel(marker.X1), pixel(marker.Y1));
    } else {
      canvas.setBrush({.colour = static_cast<chart::Colour>(colour)});
      canvas.arrow({pixel(marker.x0), pixel(marker.y0)}, {pixel(marker.X1), pixel(marker.Y1)}, 7, 7, 10);
    }
    canvas.unclip();
    return true;
  } catch (...) {
    showErrorBox("DrawMarker", ErrorText::DescriptionOnly);
    return false;
  }
}

void ToolKit::placeOnSeries(AlignMarker& marker, double upper, double lower) {
  if (!marker.Spec) return;
  const auto binding = bindingOf(marker.Spec.get());
  // Without a binding the index becomes -1 and the marker keeps its last place.
  const SHORT series = binding ? com::getProperty(binding.get(), "grapharray").toShort() : SHORT(-1);
  if (series >= 0) SetMarkerPos(marker, upper, lower, series);
}

// Finds the marker's energy, snaps it to a data point and turns it into pixels. A marker that is
// not moving starts in the middle the first time and later keeps its energy; a moving one follows
// TrackDataX.
bool ToolKit::SetMarkerPos(AlignMarker& marker, double upper, double lower, SHORT seriesIndex) {
  try {
    ISpectrumDataset* spec = marker.Spec.get();
    if (!spec || !chart_ || static_cast<std::size_t>(seriesIndex) >= chart_->seriesCount()) return false;
    const chart::Series& series = chart_->series(static_cast<std::size_t>(seriesIndex));
    const LONG npts = get(spec, &ISpectrumDataset::get_Npts);
    auto indexOf = [spec](double be) { return tIndexOf(spec, be); };
    auto energyOf = [spec](LONG index) { return tEnergyOf(spec, index); };
    if (!marker.Moving && !marker.AlreadyInit) {
      // With 101 points the start is index 50.
      marker.Be = energyOf(static_cast<LONG>(std::nearbyint((npts - 1) / 2.0)));
      marker.AlreadyInit = true;
    } else if (!marker.Moving) {
      marker.Be = energyOf(indexOf(marker.Be));
    } else {
      const LONG i = indexOf(marker.TrackDataX);
      // The first index and those past the end are refused, so a drag beyond the data leaves the
      // marker at its last valid point.
      if (i >= npts || i <= 0) return false;
      marker.Be = energyOf(i);
    }
    // The series holds the points in the reverse order of the dataset: with 101 points, dataset
    // index 0 is series value 100 and index 100 is value 0.
    const LONG k = npts - 1 - indexOf(marker.Be);
    if (k < 0) return true;
    // The series may hold fewer values than the dataset has points, so the index is checked before
    // it is used.
    if (static_cast<std::size_t>(k) >= series.yValues().size()) return false;
    marker.cnts = series.yValues()[static_cast<std::size_t>(k)];
    marker.Be = energyOf(indexOf(marker.Be));
    marker.x0 = marker.X1 = series.calcXPos(marker.Be);
    // The Y marker spans the whole left axis, while the arrows sit at the height of the counts
    // under them.
    if (&marker == yMarker_.get()) {
      marker.y0 = chart_->leftAxis().iStartPos();
      marker.Y1 = chart_->leftAxis().iEndPos();
    } else {
      marker.y0 = series.calcYPos(marker.cnts) + upper;
      marker.Y1 = series.calcYPos(marker.cnts) - lower;
    }
    return true;
  } catch (...) {
    showErrorBox("SetMarkerPos", ErrorText::DescriptionOnly);
    return false;
  }
}

// The Y marker's line is hit along the height it was drawn over.
AlignMarker* ToolKit::IsOverMarker(int x, int y) {
  // This test relies on y0 being above Y1, which the negative arrow length ensures: an arrow from
  // 185 to 200 is hit from 182 to 203. The axis ends of the Y line carry no such promise, hence
  // the min and max below.
  auto overArrow = [&](const AlignMarker& m) {
    return within(x, m.x0 - kTolerance, m.X1 + kTolerance) && within(y, m.y0 - kTolerance, m.Y1 + kTolerance);
  };
  if (overArrow(*priMarker_)) return priMarker_.get();
  if (overArrow(*secMarker_)) return secMarker_.get();
  const AlignMarker& line = *yMarker_;
  if (within(x, line.x0 - kTolerance, line.x0 + kTolerance) &&
      within(y, std::min(line.y0, line.Y1) - kTolerance, std::max(line.y0, line.Y1) + kTolerance))
    return yMarker_.get();
  return nullptr;
}

bool ToolKit::SetMarkerState(const std::string& state) {
  // The string needs at least three characters; at() throws on a shorter one.
  overPri_ = state.at(0) == '1';
  overSec_ = state.at(1) == '1';
  overY_ = state.at(2) == '1';
  return true;
}

bool ToolKit::SetMarkerMoveState(const std::string& state) {
  priMarker_->Moving = state.at(0) == '1';
  secMarker_->Moving = state.at(1) == '1';
  yMarker_->Moving = state.at(2) == '1';
  return true;
}

// With the button up, this finds the marker under the pointer and sets the over flags; with it
// down, it drags the marker those flags name. During alignment the event counts as taken even
// after a failure.
bool ToolKit::UpdateMarkers(int x, int y, double xVal, double) {
  if (!inAlignment_) return false;
  try {
    // The flags stay frozen while the button is down, so a fast drag keeps its marker even when
    // the pointer runs ahead of it.
    if (!mouseBttnDown_) {
      const AlignMarker* over = IsOverMarker(x, y);
      if (chart_) chart_->interaction.change([over](chart::Interaction& how) { how.cursor = over ? -21 : 0; });
      SetMarkerState(over == priMarker_.get()   ? "100"
                     : over == secMarker_.get() ? "010"
                     : over == yMarker_.get()   ? "001"
                                                : "000");
    } else if (overPri_ || overSec_ || overY_) {
      setZoom(false);
      SetMarkerMoveState(overPri_ ? "100" : overSec_ ? "010" : "001");
      AlignMarker& moving = overPri_ ? *priMarker_ : overSec_ ? *secMarker_ : *yMarker_;
      // SetMarkerPos reads this position only while Moving is set, so the move state has to be set
      // first.
      moving.TrackDataX = xVal;
      // Placed now as well as at the next draw, which may come after the release.
      placeOnSeries(moving, &moving == yMarker_.get() ? 0 : kArrowLength, 0);
    }
  } catch (...) { showErrorBox("UpdateMarkers", ErrorText::DescriptionOnly); }
  return true;
}

bool ToolKit::CheckForDrag(int button) {
  if (!inAlignment_) return false;
  // A drag starts only if an earlier UpdateMarkers found a marker under the pointer. Zooming is
  // switched off so that the same drag does not also zoom the chart.
  if (button == 1 && (overPri_ || overSec_ || overY_)) {
    mouseBttnDown_ = true;
    setZoom(false);
  }
  return true;
}

bool ToolKit::ResetMarkers(int button) {
  if (!inAlignment_) return false;
  // Releasing another button does not end the drag.
  if (button != 1) return true;
  mouseBttnDown_ = false;
  // Once Moving is cleared, the next draw keeps the energy that the drag left in the marker. The
  // over flags are cleared too, and the next pointer move finds them anew.
  SetMarkerMoveState("000");
  SetMarkerState("000");
  setZoom(true);
  return true;
}

void ToolKit::setZoom(bool on) {
  if (chart_) chart_->interaction.change([on](chart::Interaction& how) { how.zoomEnabled = on; });
}

void ToolKit::repaint() {
  if (chart_) chart_->repaint();
}

}  // namespace viewer
