/*
 * Runs peak marking on top of a ChartInteraction, which holds the viewer, document and mark link,
 * while the code here adds the element list and a toolbar band. Entering takes the document from
 * the viewer and stops early when there is none. Leaving resets the mark link, ends the following
 * of the list and gives back its background option. Chart presses return through the hooks, so a
 * pressed peak takes the same path as one set from outside.
 */
#include "PeakMode.h"

#include "Access.h"
#include "ToolWindow.h"
#include "ElementListForm.h"
#include "interfaces/ActiveBar.h"

namespace viewer {

ChartInteraction::Hooks PeakMode::hooks() {
  ChartInteraction::Hooks hooks;
  hooks.peakPressed = [this](IPeak* peak) { setCurrentPeak(peak); };
  hooks.nothingPressed = [this] { interaction_.resetElementList(); };
  hooks.labelReleased = [this](IPeak* peak) { interaction_.showPeakInList(peak); };
  return hooks;
}

// hooks() runs before the later members are built, which works because its lambdas only capture
// this and are not called there.
PeakMode::PeakMode() : interaction_({}, hooks()), list_([this] { return interaction_.viewer(); }) {
  interaction_.setLauncher(static_cast<_PeakMode*>(this));
}

void PeakMode::setChartObj(IDispatch* value) { interaction_.setChart(value); }
void PeakMode::setActiveBar(IDispatch* value) {
  activeBar_ = value ? com::ComPtr<IDispatch>(value).query<IActiveBar>() : nullptr;
}
void PeakMode::setMmode(std::string_view value) { mmode_ = value; }
void PeakMode::setViewCtl(_ViewCtl* value) { interaction_.setViewer(value); }
com::Bstr PeakMode::mmode() { return com::Bstr(mmode_); }
com::ComPtr<IEDoc> PeakMode::specDoc() { return interaction_.document(); }
void PeakMode::setSpecDoc(IEDoc* value) { interaction_.setDocument(value); }

bool PeakMode::enter(SHORT, bool) {
  setPeak();
  return true;
}

void PeakMode::leave() { unSetPeak(); }

void PeakMode::setPeak() {
  const auto viewer = interaction_.viewer();
  interaction_.setDocument(getObject(viewer.get(), &_ViewCtl::get_cdoc).get());
  if (!interaction_.document()) return;
  ElementListForm& list = ElementListForm::showFor(viewer.get());
  // An Undo in the list reaches the viewer, whose composition table then drops the undone rows.
  list_.follow(list);
  list.BGck(0).setEnabled(false);
  list.setLauchObj(static_cast<_PeakMode*>(this));
  list.setGsw(viewer.get());
  list.Spectrum(getObject(viewer.get(), &_ViewCtl::get_CSpectrum).get(), viewer.get(), "Peak");
  placeAtToolPlace(list, viewer.get());
  interaction_.markLink();
}

void PeakMode::unSetPeak() {
  // The band and the mark link have separate skipFailure calls, so a failed call on the band ends
  // only its own step.
  skipFailure([&] {
    com::ComPtr<IBand> band;
    COM_CHECK(activeBar_->get_Bands(com::Bstr("mnuPeakPopUp").get(), band.out()));
    COM_CHECK(band->put_Visible(VARIANT_FALSE));
  });
  skipFailure([&] { interaction_.resetMarkLink(); });
  list_.stop();
  // Reverses the disabling done in setPeak(); with no list loaded there is nothing to restore.
  if (ElementListForm* list = ElementListForm::loaded()) list->BGck(0).setEnabled(true);
}

com::ComPtr<IPeak> PeakMode::currentPeak() { return currentPeak_; }

void PeakMode::setCurrentPeak(IPeak* value) {
  // Null is ignored, so the last peak stays current.
  if (!value) return;
  currentPeak_ = value;
  interaction_.selectPeak(value);
}

com::Variant PeakMode::resetElementList() {
  interaction_.resetElementList();
  return {};
}

com::Variant PeakMode::markLink() { return com::Variant(static_cast<IDispatch*>(interaction_.markLink().get())); }

com::Variant PeakMode::keydown(SHORT* keycode, SHORT* Shift) {
  interaction_.keyDown(*keycode, *Shift);
  return {};
}

com::Variant PeakMode::keyUp(SHORT* keycode, SHORT* Shift) {
  interaction_.keyUp(*keycode, *Shift);
  return {};
}

}  // namespace viewer
