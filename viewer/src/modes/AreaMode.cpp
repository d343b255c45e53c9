/*
 * Runs the area marking mode, passing most of its work to a shared chart interaction. Entering
 * takes the document from the viewer, opens the element list on the current spectrum and links the
 * marks; leaving takes the markers and links down again. In between, the interaction reports
 * pressed and released peaks through the hooks, which set the current peak or update the list. The
 * mode, the list and an open depth view are tied together by handing each form this object as its
 * launcher.
 */
#include "AreaMode.h"

#include "Access.h"
#include "ToolWindow.h"
#include "DepthViewForm.h"
#include "ElementListForm.h"
#include "ElementMarks.h"
#include "ViewCtlObject.h"
#include "chart/Automation.h"
#include "ui/SlotGuard.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

// Each peak of the document gets an "AtomMarkers" entry; a set of element-line marks held
// there draws nothing more.
void detachAtomMarkers(IEDoc* doc) {
  forEachDataset(doc, [](const com::ComPtr<ISpectrumDataset>& dataset) {
    const auto groups = getObject(dataset.get(), &ISpectrumDataset::get_CompositionGroups);
    // The collections count from 1, so the loops run up to and including the count.
    for (LONG g = 1, groupCount = countOf(groups.get()); g <= groupCount; ++g) {
      const auto peaks = getObject(itemOf<ICompositionGroup>(groups.get(), g).get(), &ICompositionGroup::get_Peaks);
      for (LONG p = 1, peakCount = countOf(peaks.get()); p <= peakCount; ++p)
        skipFailure([&] {
          const auto list = getObject(itemOf<IPeak>(peaks.get(), p).get(), &IPeak::get_Properties);
          com::Variant held;
          // A peak without the entry gets one holding no object. On a later pass the entry is
          // found and there is nothing in it to detach.
          if (!TryGetProperty(list.get(), "AtomMarkers", held)) {
            SetProperty(list.get(), com::Variant("AtomMarkers"), com::Variant(static_cast<IDispatch*>(nullptr)));
            return;
          }
          if (IUnknown* marks = objectIn(&held)) {
            auto set = com::ComPtr<IUnknown>(marks).query<_DataMark>();
            // An object that is not a set of data marks is left alone; a set has its control,
            // document and mark collection references cleared.
            if (!set) return;
            COM_CHECK(set->put_GSControl(com::Variant(static_cast<IDispatch*>(nullptr))));
            COM_CHECK(set->putref_cdoc(nullptr));
            COM_CHECK(set->putref_MarkCol(nullptr));
          }
        });
    }
  });
}

}  // namespace

ChartInteraction::Hooks AreaMode::hooks() {
  ChartInteraction::Hooks hooks;
  // Goes through setCurrentPeak so that the peak is both remembered and selected.
  hooks.peakPressed = [this](IPeak* peak) { setCurrentPeak(peak); };
  hooks.nothingPressed = [this] {
    removeEndMarks(false);
    interaction_.resetElementList();
  };
  hooks.labelReleased = [this](IPeak* peak) { interaction_.showPeakInList(peak); };
  return hooks;
}

// hooks() runs before the other members exist, which works because it only captures this. The list
// follower likewise asks for the viewer when called, so it gets the one set by then.
AreaMode::AreaMode() : interaction_({}, hooks()), list_([this] { return interaction_.viewer(); }) {
  interaction_.setLauncher(static_cast<_AreaMode*>(this));
}

com::ComPtr<IDispatch> AreaMode::markerCol() { return markerCol_; }
void AreaMode::setMarkerCol(IDispatch* value) { markerCol_ = value; }
void AreaMode::setChartObj(IDispatch* value) { interaction_.setChart(value); }
void AreaMode::setViewctl(_ViewCtl* value) { interaction_.setViewer(value); }
void AreaMode::setActiveBar(IDispatch*) {}
com::ComPtr<IEDoc> AreaMode::specDoc() { return interaction_.document(); }
void AreaMode::setSpecDoc(IEDoc* value) { interaction_.setDocument(value); }
void AreaMode::setMmode(std::string_view value) { mmode_ = value; }
com::Bstr AreaMode::mmode() { return com::Bstr(mmode_); }

// Both arguments are ignored, and the result is true even when setArea stops for want of a
// document.
bool AreaMode::enter(SHORT, bool) {
  setArea();
  return true;
}

void AreaMode::leave() { unSetArea(); }

void AreaMode::setArea() {
  const auto viewer = interaction_.viewer();
  // The document is fetched anew on each entry, so the mode follows the one the viewer shows now.
  interaction_.setDocument(getObject(viewer.get(), &_ViewCtl::get_cdoc).get());
  if (!interaction_.document()) return;
  ElementListForm& list = ElementListForm::showFor(viewer.get());
  list_.follow(list);
  placeAtToolPlace(list, viewer.get());
  list.setLauchObj(static_cast<_AreaMode*>(this));
  list.Spectrum(getObject(viewer.get(), &_ViewCtl::get_CSpectrum).get(), viewer.get(), "Area");
  // The depth view is only brought up to date when it is already loaded; this mode does not open
  // it.
  if (DepthViewForm* depth = DepthViewForm::loaded()) {
    depth->setLauchObj(static_cast<_AreaMode*>(this));
    depth->setGSControl(interaction_.chart());
    depth->setViewerCtl(viewerOf(linkOf(viewer.get())));
  }
  interaction_.markLink();
}

// Each step has its own skipFailure, so that one failing does not keep the later ones from
// running.
void AreaMode::unSetArea() {
  skipFailure([&] {
    if (!markerCol_) return;
    // Counts down because a removal moves the later items up. With three markers it removes 3, 2,
    // 1; counting up, removing 1 would turn 2 into 1 and the loop would pass it by. Each marker
    // loses its control before it is removed.
    for (LONG m = com::getProperty(markerCol_.get(), "Count").toLong(); m >= 1; --m) {
      const com::Variant marker = com::callMethod(markerCol_.get(), "Item", {com::Variant(m)});
      if (IUnknown* held = objectIn(&marker))
        com::putProperty(com::ComPtr<IUnknown>(held).query<IDispatch>().get(), "GSControl",
                         com::Variant(static_cast<IDispatch*>(nullptr)));
      com::callMethod(markerCol_.get(), "Remove", {com::Variant(m)});
    }
  });
  skipFailure([&] { detachAtomMarkers(interaction_.document().get()); });
  skipFailure([&] { interaction_.resetMarkLink(); });
  skipFailure([&] { removeEndMarks(false); });
}

com::ComPtr<IPeak> AreaMode::currentPeak() { return currentPeak_; }

void AreaMode::setCurrentPeak(IPeak* value) {
  // Null is ignored, so the current peak cannot be cleared this way.
  if (!value) return;
  currentPeak_ = value;
  interaction_.selectPeak(value);
}

com::Variant AreaMode::resetElementList() {
  interaction_.resetElementList();
  return {};
}

// Makes the same link as setArea, but hands the linked object to the caller, where setArea drops
// it.
com::Variant AreaMode::markLink() { return com::Variant(static_cast<IDispatch*>(interaction_.markLink().get())); }

com::Variant AreaMode::keydown(SHORT* keycode, SHORT* Shift) {
  interaction_.keyDown(*keycode, *Shift);
  return {};
}

com::Variant AreaMode::keyUp(SHORT* keycode, SHORT* Shift) {
  interaction_.keyUp(*keycode, *Shift);
  return {};
}

}  // namespace viewer
