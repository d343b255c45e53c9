// The element list's measurement: Measure, Undo, Apply and the background options.
#include <algorithm>

#include "Access.h"
#include "Defaults.h"
#include "ElementListForm.h"
#include "ElementMarks.h"
#include "OverlaySeries.h"
#include "StartupSettings.h"
#include "ViewCtlObject.h"
#include "ViewerPrivate.h"
#include "chart/Chart.h"
#include "interfaces/TeeChart.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

constexpr const char* kNoArea = "You must select an area before using this function.";
constexpr const char* kProfileQuestion =
    "Measuring this area replaces the areas and fits of every cycle of this depth profile.  Do you want to "
    "continue?";
constexpr const char* kTooSmall = "The area is too small to be measured.";
constexpr LONG kMeasuredColour = 65535;
constexpr int kFewestPoints = 3;

// The member pointer chooses between the dataset's two lookups, TIndexofBE and IndexofBE. The
// result is narrowed because the measurement carries its indexes as SHORT.
SHORT indexOf(ISpectrumDataset* ds, HRESULT (ISpectrumDataset::*lookup)(double, LONG*), double energy) {
  LONG index = 0;
  COM_CHECK((ds->*lookup)(energy, &index));
  return vb::CInt(index);
}

// The middle index of a range: the pinned position when there is one, else the low end; a
// position outside the range takes its middle.
SHORT middleOf(ISpectrumDataset* ds, _Dlink* link, bool pinned, SHORT lo, SHORT hi) {
  // The link is read just when the middle is pinned, so it must not be null then. Unpinned, mid is
  // hi and already in range.
  SHORT mid = pinned ? indexOf(ds, &ISpectrumDataset::IndexofBE, get(link, &_Dlink::get_NibX)) : hi;
  // CInt rounds halves to the even number: a pinned position outside 10 to 23 gives CInt(16.5) =
  // 16.
  if (mid < lo || mid > hi) mid = vb::CInt((lo + hi) / 2.0);
  return mid;
}

bool sameText(BSTR a, BSTR b) { return ui::equalNoCase(com::view(a), com::view(b)); }

// The datasets of the depth profile the dataset belongs to: same name, same group.
std::vector<com::ComPtr<ISpectrumDataset>> cyclesOf(_ViewCtl* viewer, ISpectrumDataset* shown) {
  std::vector<com::ComPtr<ISpectrumDataset>> cycles;
  const com::Bstr name = com::Bstr::attach(get(shown, &ISpectrumDataset::get_Name));
  const LONG groupId = get(shown, &ISpectrumDataset::get_GroupID);
  forEachDataset(getObject(viewer, &_ViewCtl::get_cdoc).get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    // The shown dataset matches itself, so it is among the cycles whenever the document holds it.
    if (sameText(com::Bstr::attach(get(dataset.get(), &ISpectrumDataset::get_Name)), name) &&
        get(dataset.get(), &ISpectrumDataset::get_GroupID) == groupId)
      cycles.push_back(dataset);
  });
  return cycles;
}

bool isDepthProfile(ISpectrumDataset* ds) {
  return ui::equalNoCase(com::Bstr::attach(get(ds, &ISpectrumDataset::get_Method)).view(), "Depth Profile");
}

LONG groupCount(ISpectrumDataset* ds) { return countOf(getObject(ds, &ISpectrumDataset::get_CompositionGroups).get()); }

// Takes a peak or a dataset: the owner is asked for IPeak first and treated as a dataset
// otherwise. An entry that cannot be set is a failure here, so callers that can do without it wrap
// the call in skipFailure().
void setEntry(IUnknown* owner, const char* name, const com::Variant& value) {
  com::ComPtr<IPropertyList> list;
  if (auto peak = com::ComPtr<IUnknown>(owner).query<IPeak>())
    list = getObject(peak.get(), &IPeak::get_Properties);
  else
    list = getObject(com::ComPtr<IUnknown>(owner).query<ISpectrumDataset>().get(), &ISpectrumDataset::get_Properties);
  if (!SetProperty(list.get(), com::Variant(name), value)) com::fail(std::string("\"") + name + "\" cannot be set.");
}

void showSeries(ISpectrumDataset* ds) { com::putProperty(bindingOf(ds).get(), "Visible", true); }

// A peak's label at its energy, 5 % above the counts there.
com::ComPtr<IAnnotation> labelOf(ISpectrumDataset* ds, IPeak* peak, double counts, _ViewCtl* viewer) {
  const double be = get(peak, &IPeak::get_Be);
  // The four numbers are two points at the same energy, so the label stands upright: with 1000
  // counts it spans 1000 to 1050.
  return CreateAnnotation(ds, com::Variant(static_cast<IDispatch*>(peak)), 2, chartIn(chartObjectOf(viewer)),
                          {be, counts, be, counts + counts * 0.05}, viewer, com::Variant::missing(), true);
}

}  // namespace

// Modes 2 and 3 need a peak whose group was fitted; no peak, no group or a plain area all give 1.
// Between 2 and 3 the dataset decides, by whether it answers for the extended interface.
int FitMode(IPeak* peak, ISpectrumDataset* ds) {
  if (!peak) return 1;
  const auto group = getObject(peak, &IPeak::get_Parent);
  if (!group || !flag(get(group.get(), &ICompositionGroup::get_WasFitted))) return 1;
  return GetSpec2(ds) ? 2 : 3;
}

com::ComPtr<ISpectrumDataset2> GetSpec2(ISpectrumDataset* ds) {
  return ds ? com::ComPtr<ISpectrumDataset>(ds).query<ISpectrumDataset2>() : nullptr;
}

// Checks the viewer, the visible marks, the width of the range and the user's consent before
// anything is changed, so each early return up to there leaves the data alone. Then the old group
// is detached, peakFit() or areaMeasurement() does the work and leaves the new peak in pk_, and
// the buttons are filled from that peak.
void ElementListForm::measure() {
  const auto viewer = gsw();
  if (!viewer) {
    ui::msgBox("You must mark an area before using this function.");
    return;
  }
  const auto current = getObject(viewer.get(), &_ViewCtl::get_CSpectrum);
  const auto link = launcherLink();
  bool visible = false;
  // If the link cannot be read, visible stays false and the user is asked to select an area.
  skipFailure([&] { visible = link && flag(get(link.get(), &_Dlink::get_Visible)); });
  if (!current || !visible) {
    ui::msgBox(kNoArea);
    return;
  }
  SHORT lo = indexOf(current.get(), &ISpectrumDataset::TIndexofBE, get(link.get(), &_Dlink::get_DataX));
  SHORT hi = indexOf(current.get(), &ISpectrumDataset::TIndexofBE, get(link.get(), &_Dlink::get_DataDX));
  // The marks may have been set in either direction; everything below relies on lo <= hi.
  if (hi < lo) std::swap(lo, hi);
  // Two ends and a point between them at the least: a narrower range has no area to measure.
  if (hi - lo < kFewestPoints - 1) {
    ui::msgBox(kTooSmall);
    return;
  }
  const SHORT average = readEndPointAvg();
  // Asks just once for the whole profile, and just when some cycle already has a group that would
  // be replaced.
  if (modeType_ != "Peak" && isDepthProfile(current.get())) {
    const auto cycles = cyclesOf(viewer.get(), current.get());
    const bool measured =
        std::any_of(cycles.begin(), cycles.end(), [](const auto& ds) { return groupCount(ds.get()); });
    if (measured && ui::msgBox(kProfileQuestion, ui::vbYesNo | ui::vbQuestion) != ui::vbYes) return;
  }
  if (pk_) {
    const auto group = getObject(pk_.get(), &IPeak::get_Parent);
    // A fitted group is kept in "Peak" mode because peakFit() still needs it: FitMode() looks at
    // it, EditPeakFit() edits it, and it is the fallback when a refit yields nothing.
    const bool refit = modeType_ == "Peak" && flag(get(group.get(), &ICompositionGroup::get_WasFitted));
    if (!refit) skipFailure([&] { DetachCompositionGroup(group.get(), 0); });
  }
  const com::Variant rows = table();
  const SHORT mid = middleOf(current.get(), link.get(), addThird_->isChecked(), lo, hi);
  skipFailure([&] {
    // End marks belong to background 0, None; with Linear or Shirley they are taken away. A
    // failure here does not stop the measurement.
    if (SetBkGrnd() != 0)
      removeEndMarks(true);
    else
      addEndMarks(viewer.get(), link.get(), kMeasuredColour, true);
  });
  bool closed = true;
  if (modeType_ == "Peak") {
    const auto fitted = peakFit(current.get(), lo, hi);
    // No group came out of the fit, so the call ends before the document is marked as changed. A
    // false result is different: the group exists, but one of the closing steps failed.
    if (!fitted) return;
    closed = *fitted;
  } else {
    closed = areaMeasurement(current.get(), lo, mid, hi, average);
  }
  // The data changed either way: the document keeps it.
  skipFailure([&] { COM_CHECK(viewer->put_DocDirty(VARIANT_TRUE)); });
  if (!closed) {
    ui::msgBox(kTooSmall);
    return;
  }
  // Must come before FillElBtn(), which shows buttons but never hides old ones, and before Undo is
  // enabled, which ClearIDs() turns off.
  ClearIDs();
  // The table is searched at the shifted energy: a peak at 284.1 with a shift of 0.5 is looked up
  // at 284.6.
  skipFailure([&] { FillElBtn(get(pk_.get(), &IPeak::get_Be) + BeShift(), rows); });
  button("UndoBtn").setEnabled(true);
  repaintChart();
  calcOffset();
}

// Measures spec_ alone, or the same index range in every cycle of a depth profile, then makes the
// result visible and tells the viewer. Its result is false just when that notification fails;
// errors in the measuring itself are reported by measureArea().
bool ElementListForm::areaMeasurement(ISpectrumDataset* current, SHORT lo, SHORT mid, SHORT hi, SHORT average) {
  const auto viewer = gsw();
  if (!isDepthProfile(current)) {
    skipFailure([&] { COM_CHECK(spec_->put_IsTemp(VARIANT_FALSE)); });
    measureArea(spec_.get(), lo, mid, hi, average);
  } else {
    for (const auto& cycle : cyclesOf(viewer.get(), current)) {
      skipFailure([&] { COM_CHECK(cycle->put_IsTemp(VARIANT_FALSE)); });
      // The graphics of the cycle's earlier groups leave the chart before the new area is added.
      skipFailure([&] { DetachCompositionGraphics(chartIn(chartObjectOf(viewer.get())), cycle.get()); });
      // Each call moves pk_ and anot_ on to the area it has made, so after the loop they no longer
      // point at the first cycle of several.
      measureArea(cycle.get(), lo, mid, hi, average);
    }
  }
  skipFailure([&] {
    const auto groups = getObject(spec_.get(), &ISpectrumDataset::get_CompositionGroups);
    const auto peaks = getObject(itemOf<ICompositionGroup>(groups.get(), 1).get(), &ICompositionGroup::get_Peaks);
    COM_CHECK(itemOf<IPeak>(peaks.get(), 1)->put_Visible(VARIANT_TRUE));
  });
  skipFailure([&] { showSeries(spec_.get()); });
  skipFailure([&] { setEntry(current, "isDirty", true); });
  skipFailure([&] { COM_CHECK(current->put_IsTemp(VARIANT_FALSE)); });
  try {
    // The event takes the address of a dataset pointer, so a local is passed and the caller's own
    // pointer cannot be changed.
    ISpectrumDataset* changed = current;
    COM_CHECK(viewer->el_spectrumChange(&changed));
  } catch (const std::exception&) { return false; }
  return true;
}

// Catches its own failures and shows them, so in a depth profile one cycle that fails does not
// keep the remaining ones from being measured.
void ElementListForm::measureArea(ISpectrumDataset* ds, SHORT lo, SHORT mid, SHORT hi, SHORT average) {
  try {
    const auto viewer = gsw();
    const int type = SetBkGrnd();
    com::ComPtr<IPeak> peak;
    // The indexes go in from hi down to lo, the reverse of this method's own parameters.
    COM_CHECK(ds->AddAreaPeak(hi, mid, lo, average, static_cast<EnumBackgroundType>(type), VARIANT_FALSE, peak.out()));
    // Held straight away, so that undo() can still detach the area if one of the later steps
    // fails.
    pk_ = peak;
    IPeak* added = peak.get();
    COM_CHECK(viewer->AddPKExt(&added));
    COM_CHECK(peak->put_IsIncluded(VARIANT_FALSE));
    // Stands until a line is assigned; step 9 of assignTo() then writes the cross section of that
    // line.
    COM_CHECK(peak->put_SensitivityFactor(999));
    // Background None leaves no background to register with the viewer.
    if (type != 0) {
      ICompositionGroup* group = getObject(peak.get(), &IPeak::get_Parent).get();
      COM_CHECK(viewer->AddBGExt(&group));
    }
    LONG counts = 0;
    COM_CHECK(ds->get_TDPoint(indexOf(ds, &ISpectrumDataset::IndexofBE, get(peak.get(), &IPeak::get_Be)), &counts));
    anot_ = labelOf(ds, peak.get(), counts, viewer.get());
    repaintChart();
    setEntry(peak.get(), "DataBEIdx", lo);
    // Makes this the peak's first annotation when it has no others, which is the one
    // firstLabelOf() and applyMark() look for.
    COM_CHECK(getObject(peak.get(), &IPeak::get_Annotations)->Add(anot_.get()));
    // The area takes its name from the label's caption; labelFittedPeak() goes the other way and
    // captions the label with the peak's name.
    COM_CHECK(peak->put_DisplayName(com::Bstr::attach(get(anot_.get(), &IAnnotation::get_Caption))));
    // Marks the area as unidentified in the usual atom:energy form: calcOffset() reads energy 0
    // and shows "0" until assignTo() writes a real id.
    setEntry(peak.get(), "AtomID", "-1:0");
  } catch (const std::exception& error) { ui::msgBox(error.what(), ui::vbExclamation, "MeasureArea()"); }
}

// Fits the marked range, or edits or refits the group of the held peak, then labels every peak of
// the resulting group. It returns nothing when there is no group, and otherwise whether all the
// closing steps succeeded.
std::optional<bool> ElementListForm::peakFit(ISpectrumDataset* current, SHORT lo, SHORT hi) {
  const auto viewer = gsw();
  const chart::Axis& bottom = chartIn(chartObjectOf(viewer.get()))->bottomAxis();
  // The fit's window follows the visible axis but reaches at most 5 points beyond the range on
  // either side. With lo 40, hi 90 and axis ends at indexes 10 and 200, dHigh is max(10, 35) = 35
  // and dLow is min(200, 95) = 95. The first max() keeps dHigh from going below 0 when lo is under
  // 5.
  LONG dHigh = std::max<LONG>(indexOf(current, &ISpectrumDataset::TIndexofBE, bottom.maximum()), 0);
  dHigh = std::max<LONG>(dHigh, lo - 5);
  LONG dLow = std::min<LONG>(indexOf(current, &ISpectrumDataset::TIndexofBE, bottom.minimum()), hi + 5);
  // Start values that the first point replaces: counts from 0 up raise or equal high, and the
  // large number gives way to any ordinary count.
  double high = 0, low = 999999999;
  for (LONG i = lo; i <= hi; ++i) {
    LONG counts = 0;
    COM_CHECK(current->get_DPoint(i, &counts));
    high = std::max<double>(high, counts);
    low = std::min<double>(low, counts);
  }
  // Leaves a tenth of room above and below the counts: a range from 200 to 1000 gives 180 to 1100.
  const LONG cMax = vb::CLng(high + high * 0.1), cMin = vb::CLng(low - low * 0.1);
  const SHORT mid = middleOf(current, launcherLink().get(), addThird_->isChecked(), lo, hi);
  // The edit takes the group it edits in the slot of its result.
  const auto fit = [&](auto* target, auto method, ICompositionGroup* edited) {
    ICompositionGroup* slot = edited;
    // The slot is passed in and out, so it needs a reference of its own: the call may replace the
    // pointer, and attach() below takes over whatever the slot then holds.
    if (slot) slot->AddRef();
    // The fit uses background type 2, the Shirley option, whatever is chosen in the window.
    const HRESULT hr = (target->*method)(hi, mid, lo, 2, static_cast<EnumBackgroundType>(2), VARIANT_FALSE, dLow, dHigh,
                                         cMin, cMax, &slot);
    // Taken over before the result is checked, so the reference is released even when COM_CHECK()
    // fails.
    auto made = com::ComPtr<ICompositionGroup>::attach(slot);
    COM_CHECK(hr);
    return made;
  };
  com::ComPtr<ICompositionGroup> group;
  const int mode = FitMode(pk_.get(), current);
  if (mode == 1) {
    group = fit(current, &ISpectrumDataset::PerformPeakFit, nullptr);
  } else {
    const auto old = getObject(pk_.get(), &IPeak::get_Parent);
    // old keeps the group alive after it is detached, since the edit and the fallback below still
    // use it.
    DetachCompositionGroup(old.get(), 1);
    group = mode == 2 ? fit(GetSpec2(current).get(), &ISpectrumDataset2::EditPeakFit, old.get())
                      : fit(current, &ISpectrumDataset::PerformPeakFit, nullptr);
    // When the edit or refit yields nothing the old group carries on, so the empty return below is
    // left to a new fit. A successful refit made a group of its own, and the old one is detached
    // for good; an edit was handed the old group and skips that.
    if (!group)
      group = old;
    else if (mode == 3)
      DetachCompositionGroup(old.get(), 0);
  }
  if (!group) return std::nullopt;
  ICompositionGroup* bound = group.get();
  COM_CHECK(viewer->AddBGExt(&bound));
  const auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
  // Each call sets pk_, so the loop ends with the last peak held; the first one is chosen further
  // down once everything has closed well.
  for (LONG p = 1, count = countOf(peaks.get()); p <= count; ++p)
    labelFittedPeak(current, itemOf<IPeak>(peaks.get(), p));
  skipFailure([&] { setEntry(current, "isDirty", true); });
  bool closed = true;
  // Runs each step even if an earlier one failed, and remembers any failure in closed.
  const auto closing = [&](auto&& step) {
    try {
      step();
    } catch (const std::exception&) { closed = false; }
  };
  closing([&] { COM_CHECK(current->put_IsTemp(VARIANT_FALSE)); });
  closing([&] {
    ISpectrumDataset* changed = current;
    COM_CHECK(viewer->el_spectrumChange(&changed));
  });
  closing([&] { showSeries(getObject(group.get(), &ICompositionGroup::get_Parent).get()); });
  if (closed && countOf(peaks.get()) > 0) pk_ = itemOf<IPeak>(peaks.get(), 1);
  return closed;
}

// Each step stands alone, so one that fails costs the peak that single detail and not the rest of
// its set-up. Until a line is assigned the peak is not included and carries the id "-1:0".
void ElementListForm::labelFittedPeak(ISpectrumDataset* current, const com::ComPtr<IPeak>& peak) {
  const auto viewer = gsw();
  pk_ = peak;
  IPeak* bound = peak.get();
  skipFailure([&] { COM_CHECK(viewer->AddPKExt(&bound)); });
  skipFailure([&] { COM_CHECK(peak->put_IsIncluded(VARIANT_FALSE)); });
  skipFailure([&] { COM_CHECK(peak->put_Visible(VARIANT_TRUE)); });
  SHORT index = 0;
  LONG counts = 0;
  skipFailure([&] { index = indexOf(current, &ISpectrumDataset::IndexofBE, get(peak.get(), &IPeak::get_Be)); });
  skipFailure([&] { COM_CHECK(current->get_DPoint(index, &counts)); });
  skipFailure([&] { anot_ = labelOf(current, peak.get(), counts, viewer.get()); });
  skipFailure([&] { COM_CHECK(getObject(peak.get(), &IPeak::get_Annotations)->Add(anot_.get())); });
  skipFailure([&] { setEntry(peak.get(), "DataBEIdx", index); });
  skipFailure([&] { COM_CHECK(anot_->put_Visible(VARIANT_TRUE)); });
  skipFailure([&] { setEntry(peak.get(), "AtomID", "-1:0"); });
  // Replaces the caption that the label was created with by the name the peak already has.
  skipFailure([&] { COM_CHECK(anot_->put_Caption(com::Bstr::attach(get(peak.get(), &IPeak::get_DisplayName)))); });
}

void ElementListForm::undo() {
  if (!pk_) return;
  skipFailure([&] { DetachCompositionGroup(getObject(pk_.get(), &IPeak::get_Parent).get(), 0); });
  // Dropped before ClearIDs(), so that the offset is blanked and not worked out again for the
  // detached peak.
  pk_ = nullptr;
  ClearIDs();
  button("UndoBtn").setEnabled(false);
  const auto link = launcherLink();
  // End marks are cleared just for background None, the choice that draws them, and just while
  // some are active.
  if (link && get(link.get(), &_Dlink::get_bgtype) == 0 && globals().ActiveEndMark) {
    removeEndMarks(true);
    removeEndMarks(false);
    repaintChart();
  }
  // Fired last, when the group is detached and pk_ is already empty, so listeners see the finished
  // state.
  if (spec_) spectrumChange.fire(spec_.get());
}

// Stores the choice in the launching mode's link, where undo() reads it back, and shows or removes
// the end marks at once. Without a launcher the choice stays in the window, where SetBkGrnd()
// still finds it for the next measurement.
void ElementListForm::backgroundChosen(int index) {
  const auto link = launcherLink();
  if (!link) return;
  COM_CHECK(link->put_bgtype(static_cast<SHORT>(index)));
  if (index == 0)
    addEndMarks(gsw().get(), link.get(), 0, false);
  else
    removeEndMarks(false);
  repaintChart();
}

void ElementListForm::apply() {
  if (!spec_ || !globals().ActiveDataMark) return;
  const auto viewer = gsw();
  const auto current = getObject(viewer.get(), &_ViewCtl::get_CSpectrum);
  const auto marks = getObject(globals().ActiveDataMark.query<_DataMark>().get(), &_DataMark::get_MarkCol);
  // Marks are handled one by one, so a mark that fails does not keep the others from being
  // applied.
  for (LONG m = 1, count = countOf(marks.get()); m <= count; ++m)
    skipFailure([&] { applyMark(itemOf<_MarkDef>(marks.get(), m).get(), current.get()); });
  chart::Chart& shown = *chartIn(chartObjectOf(viewer.get()));
  // Zooming is off while the chart repaints and is on afterwards, whatever it was before.
  shown.interaction.change([](chart::Interaction& interaction) { interaction.zoomEnabled = false; });
  shown.repaint();
  shown.interaction.change([](chart::Interaction& interaction) { interaction.zoomEnabled = true; });
  COM_CHECK(viewer->putref_CSpectrum(current.get()));
}

// Turns one element mark into label text. In each group whose range holds the mark's energy, the
// nearest peak gets the line added to its caption, unless it is already identified as that atom;
// if no group takes the mark, a free label is put on the dataset.
void ElementListForm::applyMark(_MarkDef* mark, ISpectrumDataset* current) {
  const double be = get(mark, &_MarkDef::get_Be);
  const SHORT atom = get(mark, &_MarkDef::get_Atom);
  const std::string line = com::Bstr::attach(get(mark, &_MarkDef::get_Chemid)).str();
  const double shift = get(spec_.get(), &ISpectrumDataset::get_BEShift);
  const com::Variant curve = com::getProperty(bindingOf(spec_.get()).get(), "lseries");
  const auto series = com::ComPtr<IUnknown>(objectIn(&curve)).query<ISeries>();
  const auto xAt = [&](LONG position) {
    double x = 0;
    COM_CHECK(series->get_XValue(position, &x));
    return x;
  };
  bool found = false;
  const auto groups = getObject(current, &ISpectrumDataset::get_CompositionGroups);
  for (LONG g = 1, count = countOf(groups.get()); g <= count; ++g) {
    const auto group = itemOf<ICompositionGroup>(groups.get(), g);
    const LONG npts = get(getObject(group.get(), &ICompositionGroup::get_Parent).get(), &ISpectrumDataset::get_Npts);
    // The series runs in the opposite order to the dataset's indexes: with 101 points, index 0 is
    // at position 100 and index 100 at position 0.
    const double low = xAt(npts - 1 - get(group.get(), &ICompositionGroup::get_LowBEIndex));
    const double high = xAt(npts - 1 - get(group.get(), &ICompositionGroup::get_HighBEIndex));
    if (be < low || be > high) continue;
    const auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
    const LONG peakCount = countOf(peaks.get());
    // An empty group does not count as found, so the mark can still get a free label.
    if (peakCount == 0) continue;
    com::ComPtr<IPeak> nearest = itemOf<IPeak>(peaks.get(), 1);
    for (LONG p = 2; p <= peakCount; ++p) {
      const auto peak = itemOf<IPeak>(peaks.get(), p);
      // The mark's energy includes the shift, so it is added to the peak's before comparing. On a
      // tie the earlier peak stays, because the comparison is strict.
      if (std::abs(get(peak.get(), &IPeak::get_Be) + shift - be) <
          std::abs(get(nearest.get(), &IPeak::get_Be) + shift - be))
        nearest = peak;
    }
    const std::string atomId =
        GetPropertyOr(getObject(nearest.get(), &IPeak::get_Properties).get(), "AtomID", com::Variant(""))
            .changedTo(VT_BSTR)
            .toString();
    const auto colon = atomId.find(':');
    // Compares the part before the colon, 6 in "6:284.6". The same atom means the mark is already
    // accounted for, and the search ends without looking at the remaining groups.
    if (colon != std::string::npos && vb::Val(atomId.substr(0, colon)) == atom) {
      found = true;
      break;
    }
    const auto labels = getObject(nearest.get(), &IPeak::get_Annotations);
    if (countOf(labels.get()) > 0) {
      const auto label = itemOf<IAnnotation>(labels.get(), 1);
      const std::string caption = com::Bstr::attach(get(label.get(), &IAnnotation::get_Caption)).str();
      // Lines are collected with commas: a caption "C1s" and a mark "O1s" give "C1s,O1s".
      COM_CHECK(label->put_Caption(com::Bstr(caption.empty() ? line : caption + "," + line)));
    }
    // Set even when the peak has no label to extend, so no free label is added beside it. The loop
    // goes on, and an overlapping group may take the line as well.
    found = true;
  }
  if (found) return;
  // The dataset's own energies are unshifted, so the shift comes off again: a mark at 285.1 with a
  // shift of 0.5 is placed at 284.6.
  const double energy = be - shift;
  LONG counts = 0;
  COM_CHECK(spec_->get_DPoint(indexOf(spec_.get(), &ISpectrumDataset::IndexofBE, energy), &counts));
  const auto viewer = gsw();
  const auto label = CreateAnnotation(
      spec_.get(), com::Variant(static_cast<IDispatch*>(spec_.get())), 1, chartIn(chartObjectOf(viewer.get())),
      {energy, static_cast<double>(counts), energy, counts + counts * 0.05}, viewer.get(), com::Variant(line), false);
  com::putProperty(bindingOf(label.get()).get(), "evtrack", true);
  COM_CHECK(getObject(spec_.get(), &ISpectrumDataset::get_Annotations)->Add(label.get()));
}

}  // namespace viewer
