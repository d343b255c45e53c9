/*
 * Turns a chart's pointer events, and the keys a mode passes in, into drags of labels, moves of
 * one data mark and selections of peaks. Moves without a drag refresh the flags for what lies
 * under the pointer; a press reads those flags to choose what is dragged, and the release clears
 * the drag. Pointer drags switch zooming off and the release switches it on again, so the chart
 * does not zoom on the same gesture. The mark is made on first need and kept, and a loaded element
 * list is reset or filled along with it.
 */
#include "ChartInteraction.h"

#include <cmath>
#include <cstdlib>

#include "Access.h"
#include "Defaults.h"
#include "DlinkObject.h"
#include "ElementListForm.h"
#include "ElementMarks.h"
#include "OverlaySeries.h"
#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewerPeers.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "interfaces/TeeChart.h"
#include "ui/Twips.h"
#include "ui/SlotGuard.h"
#include "vb/Errors.h"
#include "vb/Format.h"

namespace viewer {
namespace {

constexpr int kHand = -21;
constexpr int kDefaultCursor = 0;
// Ends and the nib are hit within 7 pixels; the curve within 4.
constexpr int kEndReach = 8;
constexpr int kCurveReach = 5;
constexpr SHORT kEscape = 27, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kShiftKey = 16;

// The comparison is strict: with a reach of 8, a computed distance of 7.9 is a hit and 8 is not.
bool within(int reach, double a, double b) { return std::abs(a - b) < reach; }

// The curve is looked up by name on the dataset's binding. A binding that holds no curve object
// raises an error, so callers use the result without testing it.
com::ComPtr<ISeries> seriesOf(ISpectrumDataset* ds) {
  const com::Variant curve = com::getProperty(bindingOf(ds).get(), "lseries");
  IUnknown* held = objectIn(&curve);
  if (!held) vb::raise(vb::kObjectNotSet);
  return com::ComPtr<IUnknown>(held).query<ISeries>();
}

double xAt(ISeries* series, LONG position) {
  double x = 0;
  COM_CHECK(series->get_XValue(position, &x));
  return x;
}

double yAt(ISeries* series, LONG position) {
  double y = 0;
  COM_CHECK(series->get_YValue(position, &y));
  return y;
}

// The series positions of a group's two ends: its high-energy end first.
std::pair<LONG, LONG> endsOf(ICompositionGroup* group) {
  // The series runs opposite to the dataset's indexes, so index i sits at npts - 1 - i. With 100
  // points, a HighBEIndex of 80 gives position 19 and a LowBEIndex of 20 gives position 79.
  const LONG npts = get(getObject(group, &ICompositionGroup::get_Parent).get(), &ISpectrumDataset::get_Npts);
  return {npts - 1 - get(group, &ICompositionGroup::get_HighBEIndex),
          npts - 1 - get(group, &ICompositionGroup::get_LowBEIndex)};
}

// A peak's group while it is still on its spectrum; null once the group was removed.
com::ComPtr<ICompositionGroup> standingGroupOf(IPeak* peak) {
  auto group = getObject(peak, &IPeak::get_Parent);
  // A peak can still hold its group after the removal, so it is the group's own missing parent
  // that tells the two cases apart.
  if (!group || !getObject(group.get(), &ICompositionGroup::get_Parent)) return nullptr;
  return group;
}

}  // namespace

ChartInteraction::ChartInteraction(Style style, Hooks hooks) : style_(style), hooks_(std::move(hooks)) {}

// The listeners capture this object, so they have to be off the chart before it goes away.
ChartInteraction::~ChartInteraction() { setChart(nullptr); }

void ChartInteraction::setChart(IDispatch* chart) {
  if (chart_) {
    chart_->mouseMoveEvent.remove(listeners_[0]);
    chart_->mouseDownEvent.remove(listeners_[1]);
    chart_->mouseUpEvent.remove(listeners_[2]);
    chart_->clickSeries.remove(listeners_[3]);
  }
  // Kept beside the chart itself because markLink gives this object to the mark when no viewer is
  // set.
  chartObject_ = chart;
  chart_ = chart::chartOf(chart);
  if (!chart_) return;
  listeners_[0] = chart_->mouseMoveEvent.add([this](int, int x, int y) { ui::runGuarded([&] { mouseMove(x, y); }); });
  listeners_[1] = chart_->mouseDownEvent.add(
      [this](int button, int, int x, int y) { ui::runGuarded([&] { mouseDown(button, x, y); }); });
  listeners_[2] = chart_->mouseUpEvent.add(
      [this](int button, int, int x, int y) { ui::runGuarded([&] { mouseUp(button, x, y); }); });
  if (style_.seriesClicks)
    listeners_[3] = chart_->clickSeries.add([this](std::size_t, std::size_t, int button, int, int, int) {
      ui::runGuarded([&] { seriesClicked(button); });
    });
}

void ChartInteraction::setViewer(_ViewCtl* viewer) { viewer_ = linkOf(viewer); }
com::ComPtr<_ViewCtl> ChartInteraction::viewer() const { return controlOf(viewer_); }

com::ComPtr<ISpectrumDataset> ChartInteraction::currentSpectrum() const {
  const auto control = viewer();
  return control ? getObject(control.get(), &_ViewCtl::get_CSpectrum) : nullptr;
}

com::ComPtr<IDispatch> ChartInteraction::tracker() const { return getObject(viewer().get(), &_ViewCtl::get_Tracker); }

ElementListForm* ChartInteraction::elementList() const { return ElementListForm::loaded(); }

// The link keeps the viewer and chart it was made with: a later setViewer or setChart does not
// update it. After dropMarkLink the next call makes a fresh one.
com::ComPtr<_Dlink> ChartInteraction::markLink() {
  if (link_) return link_;
  const auto control = viewer();
  auto made = com::make<DlinkObject>();
  made->setCdoc(control.get());
  made->setGSControl(control ? chartObjectOf(control.get()) : com::Variant(chartObject_.get()));
  if (control) made->setCSpectrum(currentSpectrum().get());
  if (ElementListForm* list = elementList()) made->setBgtype(static_cast<SHORT>(list->SetBkGrnd()));
  link_ = static_cast<_Dlink*>(made.get());
  return link_;
}

void ChartInteraction::resetMarkLink() {
  if (link_) COM_CHECK(link_->Reset());
}

void ChartInteraction::setZoom(bool on) {
  if (chart_) chart_->interaction.change([on](chart::Interaction& how) { how.zoomEnabled = on; });
}

void ChartInteraction::setScroll(int mode) {
  if (chart_) chart_->interaction.change([mode](chart::Interaction& how) { how.panning = mode; });
}

void ChartInteraction::setCursor(int cursor) {
  if (chart_) chart_->interaction.change([cursor](chart::Interaction& how) { how.cursor = cursor; });
}

void ChartInteraction::repaint() {
  if (chart_) chart_->repaint();
}

// Pointer moves.

void ChartInteraction::mouseMove(int x, int y) {
  const double energy = chart_->bottomAxis().calcPosPoint(x);
  const double counts = chart_->leftAxis().calcPosPoint(y);
  // A hook that answers true keeps the move from hover and drag, but the repaint below still
  // follows.
  if (!(hooks_.takeMove && hooks_.takeMove(x, y, energy, counts))) {
    // The hover flags stand still during a drag, so the label or mark being dragged stays the
    // target even when the pointer runs ahead of it.
    if (!dragging_) hover(x, y);
    drag(x, y, energy, counts);
  }
  repaint();
}

void ChartInteraction::hover(int x, int y) {
  skipFailure([&] {
    // The search works on a copy, so when it fails the former label and part both stay as they
    // were.
    SHORT part = hotPart_;
    // The labels of the document the viewer shows now.
    const auto doc = getObject(viewer().get(), &_ViewCtl::get_cdoc);
    com::ComPtr<IDispatch> found = FindAnnotationAt(doc.get(), static_cast<SHORT>(x), static_cast<SHORT>(y), part);
    // Cleared before the parent is read: a label without a parent object, or one whose parent
    // cannot be read, does not count as hit.
    hotObject_ = nullptr;
    if (found) {
      const com::Variant parent = com::getProperty(found.get(), "parent");
      if (objectIn(&parent)) hotObject_ = found;
    }
    hotPart_ = part;
  });
  // A label wins over the mark. This way out leaves overEnd_ and overNib_ with their former
  // values, so code that reads them has to test overAnnotation_ first, as mouseDown does.
  if (hotObject_) {
    setCursor(kHand);
    overAnnotation_ = true;
    return;
  }
  setCursor(kDefaultCursor);
  overAnnotation_ = false;
  if (!style_.marks) return;
  overNib_ = false;
  skipFailure([&] {
    const auto link = markLink();
    if (!flag(get(link.get(), &_Dlink::get_Visible))) return;
    // Where both ends are within reach the first one is taken, because the loop stops at its first
    // hit. SelectEnd records the choice, which moveSelectedEnd reads as well.
    for (const bool first : {true, false}) {
      const SHORT endX = get(link.get(), first ? &_Dlink::get_X1 : &_Dlink::get_X2);
      const SHORT endY = get(link.get(), first ? &_Dlink::get_Y1 : &_Dlink::get_Y2);
      if (within(kEndReach, x, endX) && within(kEndReach, y, endY)) {
        setCursor(kHand);
        overEnd_ = true;
        COM_CHECK(link->put_SelectEnd(first ? VARIANT_TRUE : VARIANT_FALSE));
        return;
      }
      setCursor(kDefaultCursor);
      overEnd_ = false;
    }
    // Where the link draws the nib: on the current spectrum as it is shown.
    const auto current = currentSpectrum();
    if (!current) return;
    // NibX is held without the spectrum's shifts, so they are added before the pixel is computed:
    // a NibX of 284 with shifts of 0.5 and 1 is looked for at 285.5.
    const double shift =
        get(current.get(), &ISpectrumDataset::get_XShift) + get(current.get(), &ISpectrumDataset::get_BEShift);
    const chart::Series& first = chart_->series(0);
    const double px = first.calcXPos(get(link.get(), &_Dlink::get_NibX) + shift);
    const double py = first.calcYPos(CountScale::of(*current)(get(link.get(), &_Dlink::get_NibY)));
    overNib_ = within(kEndReach, x, px) && within(kEndReach, y, py);
    setCursor(overNib_ ? kHand : kDefaultCursor);
  });
}

void ChartInteraction::drag(int x, int y, double energy, double counts) {
  if (dragging_ && overAnnotation_) {
    // Stays false when NewXY fails, so a failure ends the drag just as a refusal by the label
    // does.
    bool moved = false;
    skipFailure([&] {
      SHORT px = static_cast<SHORT>(x), py = static_cast<SHORT>(y);
      VARIANT_BOOL part = hotPart_ ? VARIANT_TRUE : VARIANT_FALSE;
      VARIANT_BOOL answer = VARIANT_FALSE;
      COM_CHECK(hotObject_.query<_Gtext>()->NewXY(&px, &py, &part, &answer));
      moved = flag(answer);
    });
    if (!moved) {
      hotObject_ = nullptr;
      dragging_ = false;
      overAnnotation_ = false;
    }
    return;
  }
  if (!style_.marks || !(dragging_ || nibDrag_)) return;
  dragMarkTo(energy, counts);
}

// With shown false the link's Visible is left untouched, which lets a press place the mark without
// making it appear. nibDrag_ decides whether the nib or an end takes the point.
void ChartInteraction::dragMarkTo(double energy, double counts, bool shown) {
  skipFailure([&] {
    const auto link = markLink();
    if (shown) COM_CHECK(link->put_Visible(VARIANT_TRUE));
    com::Variant nx(energy), ny(counts), result;
    COM_CHECK(nibDrag_ ? link->NewNibx(&nx, &ny, &result) : link->NewX(&nx, &ny, &result));
  });
}

// Presses and releases.

void ChartInteraction::mouseDown(int button, int x, int y) {
  // Where labels have no properties, a right press belongs wholly to the hook: neither the press
  // position nor a drag flag changes.
  if (button == 2 && !style_.labelProperties) {
    if (hooks_.rightPressed) hooks_.rightPressed(x, y);
    return;
  }
  if (button == 1 && hooks_.takePress && hooks_.takePress(button)) return;
  // mouseUp compares the release with this point to tell a click from a drag, and seriesClicked
  // starts its mark here.
  pressX_ = x;
  pressY_ = y;
  if (button == 1 && !style_.leftPresses) return;
  if (overAnnotation_) {
    if (button == 2) {
      // Panning is off while the label's properties are open; mouseUp turns it on again.
      setScroll(chart::pmNone);
      skipFailure([&] { COM_CHECK(hotObject_.query<_Gtext>()->Properties()); });
      setScroll(chart::pmNone);
    } else {
      setZoom(false);
      dragging_ = true;
    }
    return;
  }
  if (!style_.marks) {
    dragging_ = false;
    return;
  }
  // An end wins over the nib when both are within reach, since nibDrag_ is set only if no end was
  // hit.
  if (overEnd_ || overNib_) {
    setZoom(false);
    dragging_ = true;
    pressedOnMark_ = button == 1;
    nibDrag_ = !overEnd_;
    return;
  }
  // A right press is the series' pop-up menu's: it leaves the mark alone.
  if (button == 1)
    skipFailure([&] { pressOnData(y, chart_->bottomAxis().calcPosPoint(x), chart_->leftAxis().calcPosPoint(y)); });
}

void ChartInteraction::pressOnData(int y, double energy, double counts) {
  const auto current = currentSpectrum();
  if (!current) return;
  LONG index = 0;
  COM_CHECK(current->IndexofBE(energy, &index));
  // An index of 0 or less ends the press here: no mark, no selection and no hook call.
  if (index <= 0) return;
  // The curve as it is shown.
  LONG shown = 0;
  COM_CHECK(current->get_TDPoint(index, &shown));
  LONG pixel = 0;
  COM_CHECK(seriesOf(current.get())->CalcYPos(shown, &pixel));
  // Only the vertical distance at the data point of the pressed energy counts, so on a steep flank
  // a press a few pixels beside the curve can miss. This test comes before the search of the
  // groups: a press on the curve inside a measured range starts a new mark and does not select the
  // peak.
  if (within(kCurveReach, y, pixel)) {
    setZoom(false);
    dragging_ = true;
    pressedOnMark_ = true;
    startMark(true);
    // The mark starts where the press is, however far the first move goes; it shows once it is dragged.
    dragMarkTo(energy, counts, false);
    return;
  }
  const auto series = seriesOf(current.get());
  const auto groups = getObject(current.get(), &ISpectrumDataset::get_CompositionGroups);
  // The collections count from 1. Both bounds of a range are included, and where ranges overlap
  // the first group that has a peak is selected.
  for (LONG g = 1, count = countOf(groups.get()); g <= count; ++g) {
    const auto group = itemOf<ICompositionGroup>(groups.get(), g);
    const auto [high, low] = endsOf(group.get());
    if (energy < xAt(series.get(), low) || energy > xAt(series.get(), high)) continue;
    const auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
    // A group without peaks is passed over, so a later group covering the same energy can still be
    // found.
    if (countOf(peaks.get()) == 0) continue;
    const auto peak = itemOf<IPeak>(peaks.get(), 1);
    if (hooks_.peakPressed) hooks_.peakPressed(peak.get());
    if (style_.elementLineMarks)
      markPeakLines(viewer().get(), current.get(), peak.get(), get(peak.get(), &IPeak::get_Be));
    // No drag starts on this path, so zooming has to be on again when it returns.
    setZoom(false);
    repaint();
    setZoom(true);
    return;
  }
  // Also reached when the press falls in a range whose group has no peaks.
  if (hooks_.nothingPressed) hooks_.nothingPressed();
  repaint();
}

void ChartInteraction::startMark(bool byPress) {
  resetMarkLink();
  // resetMarkLink does nothing without a link, so one is made here; the calls on link_ below
  // depend on it.
  if (!link_) markLink();
  ElementListForm* list = elementList();
  if (!list) return;
  list->ClearIDs();
  list->setWindowTitle("Element List");
  list->setPk(nullptr);
  list->setGsw(viewer().get());
  if (launcher_) list->setLauchObj(launcher_);
  // A mark started from seriesClicked stops here: the list's check box, the nib's visibility and
  // the link's background type are set only for a press on the curve.
  if (!byPress) return;
  list->AddThird().setChecked(false);
  COM_CHECK(link_->put_NibVisible(VARIANT_FALSE));
  COM_CHECK(link_->put_bgtype(static_cast<SHORT>(list->SetBkGrnd())));
}

void ChartInteraction::mouseUp(int button, int x, int y) {
  // A release taken by the hook leaves the drag flags and the zoom state untouched.
  if (hooks_.takeRelease && hooks_.takeRelease(button)) return;
  if (!style_.marks) {
    if (button == 1 && dragging_) {
      setZoom(true);
      dragging_ = false;
      COM_CHECK(viewer()->Extrescale());
    } else if (button == 2) {
      setScroll(chart::pmBoth);
    }
    return;
  }
  // The closing move has to come before the flags are cleared below, because dragMarkTo still
  // reads nibDrag_ to know what it moves.
  if (button == 1 && dragging_) {
    // A drag ends where it is released, whatever moves came before; a click leaves an end where it was.
    if (pressedOnMark_ && (x != pressX_ || y != pressY_))
      dragMarkTo(chart_->bottomAxis().calcPosPoint(x), chart_->leftAxis().calcPosPoint(y));
    setZoom(true);
    dragging_ = false;
  }
  // The parent of a label with parenttype 2 is used as a peak by labelRelease. This return also
  // skips the rescale at the end.
  if (overAnnotation_ && button == 1 && hotObject_ && com::getProperty(hotObject_.get(), "parenttype").toDouble() == 2)
    return labelRelease();
  dragging_ = false;
  pressedOnMark_ = false;
  nibDrag_ = false;
  setZoom(true);
  setScroll(chart::pmBoth);
  if (const auto control = viewer()) COM_CHECK(control->Extrescale());
}

void ChartInteraction::labelRelease() {
  const com::Variant parent = com::getProperty(hotObject_.get(), "parent");
  const auto peak = com::ComPtr<IUnknown>(objectIn(&parent)).query<IPeak>();
  const auto group = standingGroupOf(peak.get());
  // The peak's group may have been removed while its label was still at hand; list and mark are
  // then emptied, as there is no range to show.
  if (!group) return resetElementList();
  showRange(group.get(), getObject(group.get(), &ICompositionGroup::get_Parent).get());
  if (hooks_.labelReleased) hooks_.labelReleased(peak.get());
  if (style_.elementLineMarks)
    markPeakLines(viewer().get(), currentSpectrum().get(), peak.get(), get(peak.get(), &IPeak::get_Be));
  setZoom(false);
  repaint();
  setZoom(true);
}

void ChartInteraction::showRange(ICompositionGroup* group, ISpectrumDataset* drawn) {
  // A link made just now needs no reset, one already in use does. Either way link_ is set
  // afterwards, which selectPeak relies on.
  if (link_)
    resetMarkLink();
  else
    markLink();
  // The end positions come from the group's own spectrum, the coordinates from the curve of the
  // one passed in: labelRelease passes the group's spectrum, selectPeak the current one.
  const auto series = seriesOf(drawn);
  const auto [high, low] = endsOf(group);
  COM_CHECK(link_->put_DataX(xAt(series.get(), high)));
  COM_CHECK(link_->put_datay(yAt(series.get(), high)));
  COM_CHECK(link_->put_DataDX(xAt(series.get(), low)));
  COM_CHECK(link_->put_DataDy(yAt(series.get(), low)));
  COM_CHECK(link_->putref_CSpectrum(currentSpectrum().get()));
  COM_CHECK(link_->put_Visible(VARIANT_TRUE));
}

void ChartInteraction::selectPeak(IPeak* peak) {
  const auto group = standingGroupOf(peak);
  if (!group) return resetElementList();
  showRange(group.get(), currentSpectrum().get());
  // The nib goes halfway between the ends at zero counts: ends at 290 and 280 put it at 285.
  com::Variant middle((get(link_.get(), &_Dlink::get_DataX) + get(link_.get(), &_Dlink::get_DataDX)) / 2), bottom(0.0),
      ignored;
  COM_CHECK(link_->NewNibx(&middle, &bottom, &ignored));
  showPeakInList(peak);
}

// The link is used below without being made here, so a mark has to exist already; selectPeak sees
// to that through showRange.
void ChartInteraction::showPeakInList(IPeak* peak) {
  const auto control = viewer();
  const auto group = standingGroupOf(peak);
  if (!group) return resetElementList();
  const auto dataset = getObject(group.get(), &ICompositionGroup::get_Parent);
  ElementListForm* list = elementList();
  if (!list) list = &ElementListForm::showFor(control.get());
  if (launcher_) list->setLauchObj(launcher_);
  const SHORT type = static_cast<SHORT>(get(group.get(), &ICompositionGroup::get_BackgroundType));
  list->SetMtype(type);
  list->ClearIDs();
  com::Variant table;
  COM_CHECK(control->get_scofield(&table));
  // The list is filled for the energy with the spectrum's shift added: a Be of 284.5 with a
  // BEShift of 0.3 looks up 284.8.
  list->FillElBtn(get(peak, &IPeak::get_Be) + get(dataset.get(), &ISpectrumDataset::get_BEShift), table);
  list->setPk(peak);
  const auto labels = getObject(peak, &IPeak::get_Annotations);
  // The first label gives the window title. If its caption is empty the peak's energy stands in,
  // with up to three decimals; a peak without labels leaves the title alone.
  if (countOf(labels.get()) > 0) {
    const auto label = itemOf<IAnnotation>(labels.get(), 1);
    // The caption's string belongs to the caller, so attach takes it over and frees it.
    list->setWindowTitle(QString::fromStdString(com::Bstr::attach(get(label.get(), &IAnnotation::get_Caption)).str()));
    list->setAnot(label.get());
    if (list->windowTitle().isEmpty())
      list->setWindowTitle(QString::fromStdString(vb::Format(get(peak, &IPeak::get_Be), "#######.###")));
  }
  list->setGsw(control.get());
  list->AddThird().setChecked(false);
  COM_CHECK(link_->put_NibVisible(VARIANT_FALSE));
  COM_CHECK(link_->put_bgtype(type));
  list->SetMtype(type);
}

void ChartInteraction::resetElementList() {
  ElementListForm* list = elementList();
  // Without a loaded list nothing is reset at all, the mark included.
  if (!list) return;
  list->ClearIDs();
  list->setWindowTitle("Element List");
  list->setPk(nullptr);
  list->AddThird().setChecked(false);
  globals().ActiveDataMark.reset();
  if (launcher_) list->setLauchObj(launcher_);
  resetMarkLink();
}

void ChartInteraction::seriesClicked(int button) {
  // A nib or label under the press already has the gesture, so neither the menu nor a new mark may
  // come on top of it.
  if (nibDrag_ || overAnnotation_) return;
  if (button == 2) return showChartMenu();
  // The press has started the mark or the drag of an end already.
  if (overEnd_ || pressedOnMark_) return;
  // Reached when the chart reports a hit on a series but the press itself took hold of nothing.
  // The mark starts at the stored press position, so mouseDown must have run before the click
  // arrives.
  setZoom(false);
  dragging_ = true;
  pressedOnMark_ = true;
  startMark(false);
  dragMarkTo(chart_->bottomAxis().calcPosPoint(pressX_), chart_->leftAxis().calcPosPoint(pressY_), false);
}

void ChartInteraction::showChartMenu() {
  ViewCtlObject* control = viewerOf(viewer_);
  if (!control) return;
  const chart::PointF at = chart_->mousePosition();
  // The pointer's position is relative to the chart, so the height of the band above it is added:
  // a band of 30 pixels and a pointer at y 100 open the menu at 130 pixels, converted to twips.
  // Without a surface the band counts as 0.
  const int bandHeight = control->surface() ? control->surface()->toolbar().band("mnuGBand")->pixelHeight() : 0;
  com::callMethod(getObject(static_cast<_ViewCtl*>(control), &_ViewCtl::get_Popx1).get(), "PopUp",
                  {com::Variant(ui::kTwipsPerPixel * at.x), com::Variant(ui::kTwipsPerPixel * (bandHeight + at.y))});
  setScroll(chart::pmNone);
}

// Keys.

void ChartInteraction::keyDown(SHORT keycode, SHORT shift) {
  bool acted = false;
  if (keycode == kEscape && link_) {
    resetMarkLink();
    acted = true;
  }
  // The shift state is compared as a whole, so Shift and Ctrl together (3) match none of the arrow
  // branches.
  if ((keycode == kLeft || keycode == kRight) && shift == 0) {
    stepTracker(keycode == kLeft);
    acted = true;
  } else if ((keycode == kLeft || keycode == kRight) && shift == 1) {
    keyboardMark(keycode == kLeft);
    acted = true;
  } else if ((keycode == kUp || keycode == kDown) && (shift == 1 || shift == 2)) {
    // The scan list gets the key through copies whose addresses it is given. acted stays false, so
    // this branch asks for no repaint of its own.
    if (auto* documentControl = dynamic_cast<_DocCtl*>(documentControls().current())) {
      SHORT key = keycode, state = shift;
      COM_CHECK(documentControl->Scanlist_KeyDown(&key, &state));
    }
  }
  if (acted || style_.repaintEveryKey) repaint();
}

void ChartInteraction::keyUp(SHORT keycode, SHORT shift) {
  // Letting go of Shift ends the run begun by keyboardMark, provided no other modifier is still
  // down; the next Shift+arrow then chooses its end afresh.
  if (keycode == kShiftKey && shift == 0) dragging_ = false;
}

void ChartInteraction::stepTracker(bool left) { com::callMethod(tracker().get(), left ? "Left" : "Right"); }

void ChartInteraction::moveSelectedEnd() {
  double x = 0, y = 0;
  COM_CHECK(tracker().query<_Tracker>()->GetPos(&x, &y));
  // SelectEnd true stands for the first end, DataX and datay; false for the second, DataDX and
  // DataDy. link_ must be set before the call.
  if (flag(get(link_.get(), &_Dlink::get_SelectEnd))) {
    COM_CHECK(link_->put_DataX(x));
    COM_CHECK(link_->put_datay(y));
  } else {
    COM_CHECK(link_->put_DataDX(x));
    COM_CHECK(link_->put_DataDy(y));
  }
}

void ChartInteraction::keyboardMark(bool left) {
  // dragging_ marks a run of Shift+arrows under way: each further key only steps the tracker and
  // takes the selected end along.
  if (dragging_) {
    stepTracker(left);
    if (link_) moveSelectedEnd();
    return;
  }
  const auto link = markLink();
  const auto tracked = tracker().query<_Tracker>();
  double x = 0, y = 0;
  // A first end at exactly 0, 0 is taken to mean that the mark is still empty.
  if (get(link.get(), &_Dlink::get_DataX) == 0 && get(link.get(), &_Dlink::get_datay) == 0) {
    COM_CHECK(link->Reset());
    if (ElementListForm* list = elementList()) {
      list->ClearIDs();
      list->setWindowTitle("Element List");
      list->setPk(nullptr);
      list->setGsw(viewer().get());
    }
    dragging_ = true;
    COM_CHECK(link->put_Visible(VARIANT_TRUE));
    COM_CHECK(tracked->GetPos(&x, &y));
    COM_CHECK(link->put_DataX(x));
    COM_CHECK(link->put_datay(y));
    // The step has to follow the storing of the first end, which keeps the old tracker position;
    // the selected end then goes to the new one.
    stepTracker(left);
    moveSelectedEnd();
    return;
  }
  dragging_ = true;
  COM_CHECK(link->put_Visible(VARIANT_TRUE));
  ElementListForm* list = elementList();
  COM_CHECK(tracked->GetPos(&x, &y));
  // With no peak in the list, the first end just jumps to the tracker and nothing steps yet; the
  // next arrow key moves on from there.
  if (!list || !list->pk()) {
    COM_CHECK(link->put_DataX(x));
    COM_CHECK(link->put_datay(y));
    return;
  }
  LONG toFirst = 0, toSecond = 0;
  const auto control = viewer();
  // The end nearer to the tracker is the one to move: distances of 3 and 8 select the first end,
  // and equal distances the second.
  COM_CHECK(control->dist(com::Variant(x), com::Variant(get(link.get(), &_Dlink::get_DataX)), &toFirst));
  COM_CHECK(control->dist(com::Variant(x), com::Variant(get(link.get(), &_Dlink::get_DataDX)), &toSecond));
  COM_CHECK(link->put_SelectEnd(toFirst < toSecond ? VARIANT_TRUE : VARIANT_FALSE));
  stepTracker(style_.firstStepToHigherEnergy || left);
  moveSelectedEnd();
}

}  // namespace viewer
